#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zorim::app {

// Shows a modal message box with one OK button and the title "Zorim"; returns once it is closed.
void ShowMessage(QWidget* parent, const QString& text);

// Test seam: while set, messages go to the presenter instead of a modal box.
void SetMessagePresenterForTesting(std::function<void(const QString&)> presenter);

// Program text (UTF-8 bytes) to Qt and back.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);

}  // namespace zorim::app
