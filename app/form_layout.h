#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

#include "rotation/window_layout.h"

namespace zorim::app {

// Gives the window its layout's object name, title, font and background, and puts its inner area
// where the layout says, at a size the user cannot change.
void SetUpWindow(QWidget& window, const WindowLayout& layout);

// Creates the window's controls from its layout, in the layout's order: each as its kind's
// widget, placed in twips at the window's DPI, with its text, font, colours, focus, alignment and
// check state. Tab then goes in the layout's order, and its first control has the focus.
void AddControls(QWidget& window, const WindowLayout& layout);

// The control that AddControls made under that name.
template <typename T>
T* ControlOf(const QWidget& window, std::string_view name) {
    return window.findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                                Qt::FindDirectChildrenOnly);
}

}  // namespace zorim::app
