// The change timer: the minute tick, "Change now!" and the interval box.

#include "rotation/rotation.h"

namespace zorim {

namespace {

std::string Countdown(Int16 minutes) {
    return "(" + Str(minutes) + " minutes to next change)";
}

}  // namespace

void Rotation::ctrTimer_Timer() {
    try {
        // A run started only to change the wallpaper once ends at every second tick while the
        // option is on. It ends at once: the settings keep what they held at start.
        m_state.window.CloseTicks = m_state.window.CloseTicks + 1;
        if (m_state.window.CloseTicks == 2) {
            if (m_state.window.CloseOnTimer == -1) {
                m_system.End();
                return;
            }
            m_state.window.CloseTicks = 0;
        }

        const Int16 interval = m_state.settings.ChangingInterval.get();
        if (interval == 0) {
            // The count stays where it is and goes on from there when an interval is set again.
            m_view.SetCaption(Label::lblNextChange, "(automatic change disabled)");
            return;
        }
        // The count starts again from 0 after a change, so with an interval of N the changes
        // come every N + 1 ticks. A negative interval, or one lowered below the count, is never
        // reached: the count grows until it overflows, and every tick after that reports it.
        m_view.SetCaption(Label::lblNextChange,
                          Countdown(interval - m_state.window.MinutesCounted));
        if (m_state.window.MinutesCounted == interval) {
            m_state.window.MinutesCounted = 0;
            ChangeWallpaper();
        } else {
            m_state.window.MinutesCounted = m_state.window.MinutesCounted + 1;
        }
    } catch (const RuntimeError& error) {
        ReportError(error, "( in ctrTimer_Timer)");
    }
}

bool Rotation::cmdNow_Click() {
    const bool changed = ChangeWallpaper();
    // The timer itself is not restarted: the count starts again from this click.
    m_state.window.MinutesCounted = 0;
    const Int16 interval = m_state.settings.ChangingInterval.get();
    m_view.SetCaption(Label::lblNextChange, interval == 0 ? std::string() : Countdown(interval));
    return changed;
}

void Rotation::txtMinutes_Change() {
    try {
        m_state.settings.ChangingInterval = ParseInt16(m_view.Text(TextBox::txtMinutes));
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
