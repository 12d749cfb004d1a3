#include "form_layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <vector>

#include "directory_list.h"
#include "drive_list.h"
#include "form_style.h"

namespace zorim::app {

namespace {

QString QStringOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The palette roles in which a control of the kind draws its text.
std::vector<QPalette::ColorRole> TextRoles(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::CheckBox: return {QPalette::WindowText};
        case ControlKind::CommandButton: return {QPalette::ButtonText};
        case ControlKind::TextBox:
        case ControlKind::MultiLineTextBox: return {QPalette::Text};
        // A drive list draws its field as a button and its drop-down as a list.
        case ControlKind::DirectoryList:
        case ControlKind::DriveList: return {QPalette::Text, QPalette::ButtonText};
    }
    return {};
}

// The palette roles in which a control of the kind fills its background.
std::vector<QPalette::ColorRole> BackgroundRoles(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
        case ControlKind::CheckBox: return {QPalette::Window};
        case ControlKind::CommandButton: return {QPalette::Button};
        case ControlKind::TextBox:
        case ControlKind::MultiLineTextBox: return {QPalette::Base};
        case ControlKind::DirectoryList:
        case ControlKind::DriveList: return {QPalette::Base, QPalette::Button};
    }
    return {};
}

void UseColours(QWidget* control, const ControlLayout& layout) {
    if (layout.textColour) {
        for (const QPalette::ColorRole role : TextRoles(layout.kind)) {
            SetColour(control, role, ToQColor(*layout.textColour));
        }
    }
    if (layout.background) {
        for (const QPalette::ColorRole role : BackgroundRoles(layout.kind)) {
            SetColour(control, role, ToQColor(*layout.background));
        }
        // Labels and check boxes stand on the window's background unless told to fill their own.
        if (layout.kind == ControlKind::Label || layout.kind == ControlKind::CheckBox) {
            control->setAutoFillBackground(true);
        }
    }
}

QLabel* NewLabel(QWidget& window, const ControlLayout& layout) {
    auto* label = new QLabel(QStringOf(layout.text), &window);
    // Folder and file names are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    if (layout.alignment == Alignment::Right) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // A label gets no accessible name of its own: its name is its text, so that a screen reader
    // reads the countdown, the folder or the count that the label shows.
    return label;
}

QWidget* NewControl(QWidget& window, const ControlLayout& layout) {
    const QString text = QStringOf(layout.text);
    switch (layout.kind) {
        case ControlKind::Label: return NewLabel(window, layout);
        case ControlKind::TextBox: return new QLineEdit(text, &window);
        case ControlKind::MultiLineTextBox: return new QPlainTextEdit(text, &window);
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, &window);
            box->setChecked(layout.checked);
            return box;
        }
        case ControlKind::CommandButton: {
            auto* button = new QPushButton(text, &window);
            button->setDefault(layout.isDefault);
            return button;
        }
        case ControlKind::DirectoryList: return new DirectoryList(&window);
        case ControlKind::DriveList: return new DriveList(&window);
    }
    return nullptr;
}

QWidget* AddControl(QWidget& window, const WindowLayout& windowLayout,
                    const ControlLayout& layout) {
    QWidget* control = NewControl(window, layout);
    control->setObjectName(QStringOf(layout.name));
    // A control of the window's own weight takes the window's font, as Qt hands it down.
    if (layout.weight != windowLayout.weight) control->setFont(DesignFont(layout.weight));
    UseColours(control, layout);
    if (!layout.takesFocus) control->setFocusPolicy(Qt::NoFocus);
    PlaceInTwips(window, control, layout.place);
    // A check box's text was measured for the classic face; a wider face is narrowed to fit.
    if (layout.kind == ControlKind::CheckBox) CondenseToFit(control, QStringOf(layout.text));
    return control;
}

}  // namespace

void SetUpWindow(QWidget& window, const WindowLayout& layout) {
    window.setObjectName(QStringOf(layout.name));
    window.setWindowTitle(QStringOf(layout.title));
    window.setFont(DesignFont(layout.weight));
    SetColour(&window, QPalette::Window, ToQColor(layout.background));
    window.setAutoFillBackground(true);
    PlaceInTwips(window, &window, layout.inner);
    window.setFixedSize(window.size());
}

void AddControls(QWidget& window, const WindowLayout& layout) {
    std::vector<QWidget*> tabOrder;
    for (const ControlLayout& control : layout.controls) {
        QWidget* added = AddControl(window, layout, control);
        if (control.takesFocus) tabOrder.push_back(added);
    }
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    if (!tabOrder.empty()) tabOrder.front()->setFocus();
}

}  // namespace zorim::app
