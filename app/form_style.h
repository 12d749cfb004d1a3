#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "rotation/window_layout.h"

class QWidget;

namespace zorim::app {

// The windows' font: "MS Sans Serif" 8.25 pt where it is installed, else the desktop's own
// sans-serif face at the same size.
QFont DesignFont(Weight weight);

// Narrows the control's font, where the face in use is wider than the classic one, until its
// text fits the control's width: the layout's sizes were made for the classic face.
void CondenseToFit(QWidget* control, const QString& text);

// Gives one colour role of the control's palette the colour.
void SetColour(QWidget* control, QPalette::ColorRole role, const QColor& colour);

QColor ToQColor(Rgb colour);

// Positions a control from twips, the unit of the windows' layouts, at the logical DPI of the
// screen that `window` stands on (1,440 twips to the inch).
void PlaceInTwips(const QWidget& window, QWidget* control, const Twips& place);

}  // namespace zorim::app
