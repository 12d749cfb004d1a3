#pragma once

#include "platform/windows/win32.h"

namespace zorim::app::windows {

// A top-level window of the program and the object behind it. The window class's procedure
// hands each message to the object's Handle, from WM_NCCREATE, the first message that can name
// the object, to WM_NCDESTROY, the last one, after which the object has no window any more.
class Window {
public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window, or null once it has been destroyed.
    HWND hwnd() const { return m_hwnd; }

protected:
    Window() = default;
    ~Window() = default;

    // The procedure to register the window's class with.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Creates the window, of a class registered with Procedure, with `outer` as its outer
    // rectangle in pixels, and makes this object the receiver of its messages.
    void CreateTopLevel(const char* windowClass, const char* title, DWORD style, const RECT& outer);

    HWND m_hwnd = nullptr;

private:
    // Every message but WM_NCDESTROY, which Procedure answers itself.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

}  // namespace zorim::app::windows
