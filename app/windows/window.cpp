#include "window.h"

namespace zorim::app::windows {

LRESULT CALLBACK Window::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->m_hwnd = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Messages that come before WM_NCCREATE (WM_GETMINMAXINFO) have no object yet.
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
        return 0;
    }
    return self->Handle(message, wParam, lParam);
}

void Window::CreateTopLevel(const char* windowClass, const char* title, DWORD style,
                            const RECT& outer) {
    // The object goes as the Window* that Procedure reads it back as. A derived window's own
    // `this` may point elsewhere, past its other bases, so it is never what goes here.
    m_hwnd = CreateWindowExA(0, windowClass, title, style, outer.left, outer.top,
                             outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                             GetModuleHandleA(nullptr), this);
}

}  // namespace zorim::app::windows
