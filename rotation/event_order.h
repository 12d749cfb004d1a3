#pragma once

#include <array>
#include <functional>

#include "rotation/rotation.h"

namespace zorim {

// The main window's events that wait their turn while another handler is under way.
enum class Event { Tick, ChangeNow, SetPath };

// What a handler waits on while the toolkit's event loop goes on delivering events.
enum class Wait { MessageBox, DesktopCall };

// The order in which the main window's events run, the same in every front-end.
//
// One handler runs at a time. A handler that opens a message box or asks the desktop for
// something waits inside a loop of the toolkit, which goes on delivering the timer's ticks and,
// during a desktop call, the user's presses: those wait until the handler has returned, and
// waiting ones of a kind collapse into one, so that a hundred presses during a slow change make
// one more change, not a hundred. A close waits only for the desktop call under way (a message
// box may have nobody to answer it when the session ends), then goes before anything else, and
// nothing runs after it. The settings are written once, however many ends arrive.
class EventOrder {
public:
    // What the order asks of its front-end.
    struct FrontEnd {
        // Calls RunWaiting() soon, from the toolkit's own event loop.
        std::function<void()> post;
        // Closes the window; its close handler then calls Close() again.
        std::function<void()> close;
        // The "Set path..." button's handler, which opens the folder dialog.
        std::function<void()> setPath;
        // Runs "Change now!" (the rotation's cmdNow_Click) for a front-end that tells someone
        // outside the window what became of it; without one the rotation's handler runs alone.
        std::function<void()> changeNow = nullptr;
    };

    EventOrder(Rotation& rotation, FrontEnd frontEnd);

    // An event of the window: its handler runs now, or once the handler under way has returned.
    void Raise(Event event);

    // The window is asked to close. True when it may go now, the settings written by this call
    // or an earlier one; false when it waits for the desktop call under way, after which the
    // front-end is asked to close the window again. The session's end outweighs the user's close.
    bool Close(CloseReason reason);
    // The program is ending this instant (the display has gone): the settings are written now,
    // once, whatever waits.
    void UnloadNow(CloseReason reason);

    // Marks a handler's wait on a message box or on the desktop, for as long as it lives.
    class Waiting {
    public:
        Waiting(EventOrder& order, Wait wait);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        EventOrder& m_order;
        Wait m_wait;
    };

    // Runs what waited, one event at a time, once nothing holds it up any more.
    void RunWaiting();

    // True once the window has closed and the settings have been written; from the start of the
    // close on, no event runs any more.
    bool unloaded() const { return m_unloaded; }
    // True while a handler waits on a message box or the desktop.
    bool busy() const { return m_messageBoxes > 0 || m_desktopCalls > 0; }

private:
    void Run(Event event);
    bool CloseCanRun() const { return m_closeWaiting && m_desktopCalls == 0; }
    bool AnyWaiting() const;
    void PostIfWaiting();

    Rotation& m_rotation;
    FrontEnd m_frontEnd;
    int m_messageBoxes = 0;
    int m_desktopCalls = 0;
    std::array<bool, 3> m_waiting{};  // by Event
    bool m_closeWaiting = false;
    CloseReason m_closeReason = CloseReason::User;
    bool m_posted = false;
    bool m_unloading = false;
    bool m_unloaded = false;
};

}  // namespace zorim
