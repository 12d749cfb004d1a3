#include "rotation/event_order.h"

#include <algorithm>
#include <utility>

namespace zorim {

namespace {

std::size_t IndexOf(Event event) {
    return static_cast<std::size_t>(event);
}

}  // namespace

EventOrder::EventOrder(Rotation& rotation, FrontEnd frontEnd)
    : m_rotation(rotation), m_frontEnd(std::move(frontEnd)) {}

void EventOrder::Raise(Event event) {
    if (m_unloading) return;
    if (busy() || m_closeWaiting) {
        m_waiting[IndexOf(event)] = true;
        return;
    }
    Run(event);
}

void EventOrder::Run(Event event) {
    m_waiting[IndexOf(event)] = false;
    switch (event) {
        case Event::Tick: m_rotation.ctrTimer_Timer(); break;
        case Event::ChangeNow:
            if (m_frontEnd.changeNow) {
                m_frontEnd.changeNow();
            } else {
                m_rotation.cmdNow_Click();
            }
            break;
        case Event::SetPath: m_frontEnd.setPath(); break;
    }
}

bool EventOrder::Close(CloseReason reason) {
    if (reason == CloseReason::SessionEnd) m_closeReason = reason;
    // A second end, the session's during the user's close, finds the settings written or being
    // written: the window may go.
    if (m_unloading) return true;
    if (m_desktopCalls > 0) {
        m_closeWaiting = true;
        return false;
    }
    UnloadNow(m_closeReason);
    return true;
}

void EventOrder::UnloadNow(CloseReason reason) {
    if (m_unloading) return;
    m_unloading = true;
    m_closeWaiting = false;
    m_waiting.fill(false);
    m_rotation.Form_Unload(std::max(reason, m_closeReason));
    m_unloaded = true;
}

EventOrder::Waiting::Waiting(EventOrder& order, Wait wait) : m_order(order), m_wait(wait) {
    ++(wait == Wait::MessageBox ? order.m_messageBoxes : order.m_desktopCalls);
}

EventOrder::Waiting::~Waiting() {
    --(m_wait == Wait::MessageBox ? m_order.m_messageBoxes : m_order.m_desktopCalls);
    m_order.PostIfWaiting();
}

bool EventOrder::AnyWaiting() const {
    return std::any_of(m_waiting.begin(), m_waiting.end(), [](bool waiting) { return waiting; });
}

void EventOrder::PostIfWaiting() {
    if (m_posted || m_unloading) return;
    // A close that waited for the desktop goes past a message box opened since; other events
    // wait for every handler to return.
    if (!CloseCanRun() && (busy() || !AnyWaiting())) return;
    m_posted = true;
    m_frontEnd.post();
}

void EventOrder::RunWaiting() {
    m_posted = false;
    if (m_unloading) return;
    if (CloseCanRun()) {
        m_frontEnd.close();
        return;
    }
    if (busy()) return;  // the end of that wait posts again
    for (const Event event : {Event::Tick, Event::ChangeNow, Event::SetPath}) {
        if (m_waiting[IndexOf(event)]) {
            Run(event);
            break;
        }
    }
    PostIfWaiting();
}

}  // namespace zorim
