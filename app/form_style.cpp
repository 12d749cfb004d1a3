/*
 * Styling helpers for the forms: pick the design font, narrow a control's font stretch until its
 * text fits, set one palette colour, convert an Rgb, and turn layout twips into pixels at the
 * window's logical DPI.
 */
#include "form_style.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace zorim::app {

QFont DesignFont(Weight weight) {
    const QString classic = QStringLiteral("MS Sans Serif");
    QFont font = QFontDatabase::families().contains(classic)
                     ? QFont(classic)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(8.25);
    font.setBold(weight == Weight::Bold);
    return font;
}

void CondenseToFit(QWidget* control, const QString& text) {
    // What a check box or button draws beside its text: the box and the gaps around it.
    constexpr int kIndicatorAndMargins = 24;
    const int available = control->width() - kIndicatorAndMargins;
    const int needed = QFontMetrics(control->font()).horizontalAdvance(text);
    // Nothing is done when the text fits, or when the control is no wider than the indicator and
    // no stretch could help.
    if (needed <= available || available <= 0) return;
    QFont font = control->font();
    // The stretch is the percentage that fits: 76 px free for 100 px of text gives 76, but never
    // below ExtraCondensed.
    font.setStretch(std::max(int{QFont::ExtraCondensed}, 100 * available / needed));
    control->setFont(font);
}

void SetColour(QWidget* control, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(role, colour);
    control->setPalette(palette);
}

QColor ToQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

void PlaceInTwips(const QWidget& window, QWidget* control, const Twips& place) {
    // For example, 720 twips at 96 DPI gives 720 * 96 / 1440 = 48 pixels.
    const auto x = [&window](int twips) { return qRound(twips * window.logicalDpiX() / 1440.0); };
    const auto y = [&window](int twips) { return qRound(twips * window.logicalDpiY() / 1440.0); };
    control->setGeometry(x(place.left), y(place.top), x(place.width), y(place.height));
}

}  // namespace zorim::app
