// Opens both windows at whatever scale the environment sets (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS), and reports, on descriptor 3, where each control of the window named
// by its argument stands and how much room its text needs and has. A scale is fixed when the
// application starts, so the layout test runs this once for each scale and window it checks.
//
//   window_layout_probe frmMain|frmSelectPath
//
// Lines, fields separated by one blank:
//   scale WINDOW DEVICE-PIXEL-RATIO
//   rect WINDOW CONTROL LEFT TOP WIDTH HEIGHT       in logical pixels; the window's own on the
//                                                  screen, a control's in the window
//   text WINDOW CONTROL NEED-W NEED-H ROOM-W ROOM-H TEXT   in logical pixels

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <cstdio>
#include <optional>
#include <string>

#include "app/frmMain.h"
#include "app/frmSelectPath.h"
#include "rotation/window_layout.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

struct Fit {
    QSizeF need;
    QSize room;
};

// Space that QLineEdit keeps on either side of its text, inside its contents (a private constant
// of Qt's).
constexpr int kLineEditMargin = 2;

QSizeF OneLine(const QWidget& control, const QString& text) {
    const QFontMetricsF metrics(control.font(), &control);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// The room is what the control's style leaves for the text once its frame, indicator, margins
// and gaps are taken: the rectangle the text is drawn in.
Fit FitOf(QLabel& label) {
    const int margin = label.margin();
    const QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    if (!label.wordWrap()) return {OneLine(label, label.text()), room.size()};
    const QFontMetricsF metrics(label.font(), &label);
    const QRectF wrapped =
        metrics.boundingRect(QRectF(0, 0, room.width(), 1e6), Qt::TextWordWrap, label.text());
    return {wrapped.size(), room.size()};
}

Fit FitOf(QAbstractButton& button, QStyle::SubElement contents) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    return {OneLine(button, button.text()), room.size()};
}

Fit FitOf(QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QRect room = contents.marginsRemoved(edit.textMargins())
                           .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    return {OneLine(edit, edit.text()), room.size()};
}

class Report {
public:
    Report() : m_out(fdopen(3, "w")) {}
    ~Report() {
        if (m_out != nullptr) std::fclose(m_out);
    }
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    bool open() const { return m_out != nullptr; }

    void Scale(const QWidget& window) {
        std::fprintf(m_out, "scale %s %.6f\n", Name(window).c_str(), window.devicePixelRatioF());
    }

    void Rect(const QWidget& window, const QWidget& control) {
        const QRect place = control.geometry();
        std::fprintf(m_out, "rect %s %s %d %d %d %d\n", Name(window).c_str(), Name(control).c_str(),
                     place.x(), place.y(), place.width(), place.height());
    }

    // Every text that the control shows, as it stands now.
    void Text(const QWidget& window, QWidget& control) {
        std::optional<Fit> fit;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(&control)) {
            fit = FitOf(*label);
            text = label->text();
        } else if (auto* box = qobject_cast<QCheckBox*>(&control)) {
            fit = FitOf(*box, QStyle::SE_CheckBoxContents);
            text = box->text();
        } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
            fit = FitOf(*button, QStyle::SE_PushButtonContents);
            text = button->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
            fit = FitOf(*edit);
            text = edit->text();
        }
        // The caption box wraps and scrolls, and the lists scroll: they clip nothing.
        if (!fit) return;
        std::fprintf(m_out, "text %s %s %.3f %.3f %d %d %s\n", Name(window).c_str(),
                     Name(control).c_str(), fit->need.width(), fit->need.height(),
                     fit->room.width(), fit->room.height(), text.toStdString().c_str());
    }

private:
    static std::string Name(const QWidget& widget) { return widget.objectName().toStdString(); }

    std::FILE* m_out;
};

QWidget& ControlIn(const QWidget& window, std::string_view name) {
    return *window.findChild<QWidget*>(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                       Qt::FindDirectChildrenOnly);
}

void ReportWindow(Report& report, const QWidget& window, const WindowLayout& layout) {
    report.Scale(window);
    report.Rect(window, window);
    for (const ControlLayout& control : layout.controls) {
        QWidget& widget = ControlIn(window, control.name);
        report.Rect(window, widget);
        report.Text(window, widget);
    }
}

// The widest texts that the program puts into the main window's labels later; the folder label
// is left out, since no label holds every folder's path.
void ReportLaterTexts(Report& report, app::frmMain& main) {
    for (const char* countdown :
         {"(automatic change disabled)", "(32767 minutes to next change)"}) {
        main.SetCaption(Label::lblNextChange, countdown);
        report.Text(main, ControlIn(main, "lblNextChange"));
    }
}

// Both looks of the folder dialog's count, at their widest.
void ReportLaterTexts(Report& report, app::frmSelectPath& dialog) {
    dialog.ShowCount("No bitmap found!", CountLook::NoneFound);
    report.Text(dialog, ControlIn(dialog, "lblHowManyFiles"));
    dialog.ShowCount("32766 bitmaps found.", CountLook::Found);
    report.Text(dialog, ControlIn(dialog, "lblHowManyFiles"));
}

template <typename Window>
void ReportShown(Report& report, Window& window, const WindowLayout& layout) {
    window.show();
    ReportWindow(report, window, layout);
    ReportLaterTexts(report, window);
}

int Probe(std::string_view window) {
    Report report;
    if (!report.open()) return 2;
    Sandbox sandbox;
    TestSystem system(sandbox.environment);
    app::frmMain main(system);
    if (window == kMainWindowLayout.name) {
        ReportShown(report, main, kMainWindowLayout);
    } else if (window == kSelectPathLayout.name) {
        app::frmSelectPath dialog(main);
        ReportShown(report, dialog, kSelectPathLayout);
    } else {
        return 2;
    }
    return 0;
}

}  // namespace
}  // namespace zorim::test

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return argc == 2 ? zorim::test::Probe(argv[1]) : 2;
}
