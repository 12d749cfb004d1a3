// The Qt windows against the layout that both front-ends are built from: every control of the
// table is there under its name, as its kind's widget, where its twips fall at the window's DPI,
// with its text, weight, colours, focus, check state, alignment and default; Tab follows the
// table's order. At 125 % to 200 % the places hold and every text keeps the room it needs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <vector>

#include "app/directory_list.h"
#include "app/drive_list.h"
#include "app/frmMain.h"
#include "app/frmSelectPath.h"
#include "rotation/window_layout.h"
#include "support/fakes.h"
#include "support/sandbox.h"
#include "window_scale.h"

namespace zorim::test {
namespace {

using app::frmMain;
using app::frmSelectPath;

// What is compared, as text: so that a failure shows it, whichever printer of these types the
// other tests' files bring.
std::string Str(const QString& text) {
    return text.toStdString();
}
std::string Str(std::string_view text) {
    return std::string(text);
}
std::string Str(const QColor& colour) {
    return colour.name().toStdString();
}
std::string Str(Rgb colour) {
    return Str(QColor(colour.red, colour.green, colour.blue));
}
std::string Str(const QRect& rect) {
    return std::to_string(rect.x()) + ',' + std::to_string(rect.y()) + ' ' +
           std::to_string(rect.width()) + 'x' + std::to_string(rect.height());
}

// The windows' own conversion: twips at the window's logical DPI, 1,440 to the inch.
std::string InPixels(const QWidget& window, const Twips& place) {
    const auto x = [&](int twips) { return qRound(twips * window.logicalDpiX() / 1440.0); };
    const auto y = [&](int twips) { return qRound(twips * window.logicalDpiY() / 1440.0); };
    return Str(QRect(x(place.left), y(place.top), x(place.width), y(place.height)));
}

bool IsOfKind(QWidget* control, ControlKind kind) {
    switch (kind) {
        case ControlKind::Label: return qobject_cast<QLabel*>(control) != nullptr;
        case ControlKind::TextBox: return qobject_cast<QLineEdit*>(control) != nullptr;
        case ControlKind::MultiLineTextBox:
            return qobject_cast<QPlainTextEdit*>(control) != nullptr;
        case ControlKind::CheckBox: return qobject_cast<QCheckBox*>(control) != nullptr;
        case ControlKind::CommandButton: return qobject_cast<QPushButton*>(control) != nullptr;
        case ControlKind::DirectoryList:
            return qobject_cast<app::DirectoryList*>(control) != nullptr;
        case ControlKind::DriveList: return qobject_cast<app::DriveList*>(control) != nullptr;
    }
    return false;
}

// The text a control shows; lists show what they hold, not a text of their own.
std::optional<QString> Shown(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control)) return box->toPlainText();
    return std::nullopt;
}

// The palette roles in which the control draws its text and fills its background.
QPalette::ColorRole TextRole(ControlKind kind) {
    if (kind == ControlKind::Label || kind == ControlKind::CheckBox) return QPalette::WindowText;
    return kind == ControlKind::CommandButton ? QPalette::ButtonText : QPalette::Text;
}
QPalette::ColorRole BackgroundRole(ControlKind kind) {
    if (kind == ControlKind::Label || kind == ControlKind::CheckBox) return QPalette::Window;
    return kind == ControlKind::CommandButton ? QPalette::Button : QPalette::Base;
}

void ExpectControlBuiltFrom(const QWidget& window, QWidget* control, const ControlLayout& layout) {
    EXPECT_TRUE(IsOfKind(control, layout.kind)) << control->metaObject()->className();
    EXPECT_EQ(Str(control->geometry()), InPixels(window, layout.place));
    if (const std::optional<QString> shown = Shown(control)) {
        EXPECT_EQ(Str(*shown), Str(layout.text));
    }
    EXPECT_EQ(control->font().bold(), layout.weight == Weight::Bold);
    if (layout.textColour) {
        EXPECT_EQ(Str(control->palette().color(TextRole(layout.kind))), Str(*layout.textColour));
    }
    if (layout.background) {
        EXPECT_EQ(Str(control->palette().color(BackgroundRole(layout.kind))),
                  Str(*layout.background));
    }
    EXPECT_EQ(control->focusPolicy() != Qt::NoFocus, layout.takesFocus);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        EXPECT_EQ(box->isChecked(), layout.checked);
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        EXPECT_EQ(button->isDefault(), layout.isDefault);
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_EQ(bool(label->alignment() & Qt::AlignRight), layout.alignment == Alignment::Right);
    }
}

// From the first control of the table, Tab visits the window's own controls that take the
// focus, and comes back to the first.
std::vector<std::string> TabOrder(const QWidget& window, QWidget* first) {
    std::vector<std::string> visited;
    QWidget* current = first;
    do {
        visited.push_back(Str(current->objectName()));
        do {
            current = current->nextInFocusChain();
        } while (current->parentWidget() != &window || current->focusPolicy() == Qt::NoFocus ||
                 !current->isVisibleTo(&window));
    } while (current != first && visited.size() <= 20);
    visited.push_back(Str(current->objectName()));
    return visited;
}

void ExpectBuiltFrom(const QWidget& window, const WindowLayout& layout) {
    EXPECT_EQ(Str(window.objectName()), Str(layout.name));
    EXPECT_EQ(Str(window.windowTitle()), Str(layout.title));
    EXPECT_EQ(Str(window.geometry()), InPixels(window, layout.inner));
    EXPECT_EQ(Str(window.palette().color(QPalette::Window)), Str(layout.background));
    EXPECT_EQ(window.font().bold(), layout.weight == Weight::Bold);

    std::vector<QWidget*> tabOrder;
    std::vector<std::string> tabNames;
    for (const ControlLayout& layoutControl : layout.controls) {
        SCOPED_TRACE(Str(layoutControl.name));
        auto* control = window.findChild<QWidget*>(QString::fromStdString(Str(layoutControl.name)),
                                                   Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr);
        ExpectControlBuiltFrom(window, control, layoutControl);
        if (layoutControl.takesFocus) {
            tabOrder.push_back(control);
            tabNames.push_back(Str(layoutControl.name));
        }
    }
    ASSERT_FALSE(tabOrder.empty());
    EXPECT_EQ(window.focusWidget(), tabOrder.front());
    tabNames.push_back(tabNames.front());
    EXPECT_EQ(TabOrder(window, tabOrder.front()), tabNames);
}

class WindowLayoutTest : public ::testing::Test {
protected:
    Sandbox sandbox;
    TestSystem system{sandbox.environment};
    frmMain window{system};
};

TEST_F(WindowLayoutTest, MainWindowIsBuiltFromItsLayout) {
    ExpectBuiltFrom(window, kMainWindowLayout);
}

TEST_F(WindowLayoutTest, FolderDialogIsBuiltFromItsLayoutWithBothLooksOfItsCount) {
    frmSelectPath dialog(window);
    ExpectBuiltFrom(dialog, kSelectPathLayout);

    auto* count = dialog.findChild<QLabel*>(QStringLiteral("lblHowManyFiles"));
    ASSERT_NE(count, nullptr);
    for (const CountLook look : {CountLook::NoneFound, CountLook::Found}) {
        dialog.ShowCount("counted", look);
        const CountStyle style = CountStyleOf(look);
        EXPECT_EQ(Str(count->palette().color(QPalette::WindowText)), Str(style.text));
        EXPECT_EQ(count->font().bold(), style.weight == Weight::Bold);
    }
}

// At 125 % to 200 %, asked for the whole program or for every screen (the offscreen screen has no
// name to ask by; the desktop tests ask Xvfb's screen by its name), each window keeps its layout.
class WindowScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WindowScaleTest, EveryControlKeepsItsPlaceAndItsWholeText) {
    Sandbox sandbox;
    sandbox.environment.variables["QT_QPA_PLATFORM"] = "offscreen";
    ExpectLayoutHoldsAt(GetParam(), sandbox.environment);
}

INSTANTIATE_TEST_SUITE_P(
    Offscreen, WindowScaleTest,
    ::testing::Combine(::testing::Values(Scale{"QT_SCALE_FACTOR", "", "1.25"},
                                         Scale{"QT_SCALE_FACTOR", "", "1.5"},
                                         Scale{"QT_SCALE_FACTOR", "", "2"},
                                         Scale{"QT_SCREEN_SCALE_FACTORS", "", "1.25"},
                                         Scale{"QT_SCREEN_SCALE_FACTORS", "", "1.5"},
                                         Scale{"QT_SCREEN_SCALE_FACTORS", "", "2"}),
                       ::testing::Values(&kMainWindowLayout, &kSelectPathLayout)),
    ScaleCaseName);

}  // namespace
}  // namespace zorim::test
