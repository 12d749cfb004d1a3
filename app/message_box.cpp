#include "message_box.h"

#include <QMessageBox>

namespace zorim::app {

namespace {

std::function<void(const QString&)>& Presenter() {
    static std::function<void(const QString&)> presenter;
    return presenter;
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    if (Presenter()) {
        Presenter()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zorim"), text, QMessageBox::Ok, parent);
    // Names in a message are shown as they are, never read as markup; and the box holds up the
    // whole program, the folder dialog included, as a message of the program should.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void SetMessagePresenterForTesting(std::function<void(const QString&)> presenter) {
    Presenter() = std::move(presenter);
}

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace zorim::app
