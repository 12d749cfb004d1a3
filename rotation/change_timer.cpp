// The change timer: the minute tick, "Change now!" and the interval box.

#include "rotation/rotation.h"

namespace zorim {

void Rotation::ctrTimer_Timer() {}

void Rotation::cmdNow_Click() {}

void Rotation::txtMinutes_Change() {
    try {
        settings.ChangingInterval = ParseInt16(m_view.Text(TextBox::txtMinutes));
        m_view.SetCaption(Label::lblNextChange, "");
    } catch (const RuntimeError& error) {
        // The interval keeps its last accepted value.
        if (error.is(ErrorNumber::TypeMismatch)) {
            m_view.MsgBox(
                "Please type a numeric value (0 if you do not want to change wallpaper "
                "automatically).");
        } else {
            ReportError(error, " (in txtMinutes_Change)");
        }
    }
}

}  // namespace zorim
