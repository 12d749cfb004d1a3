#pragma once

#include <string>

#include "platform/windows/win32.h"

// What the two Win32 windows share: their layout in twips, their font and their colours.
namespace zorim::app::windows {

enum class Weight { Regular, Bold };

// A control's place in its window's inner area, in twips (1,440 to the inch).
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

// Twips to pixels at the screen's logical DPI, and the design font at that DPI.
class Form {
public:
    Form();
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    int X(int twips) const { return MulDiv(twips, m_dpiX, 1440); }
    int Y(int twips) const { return MulDiv(twips, m_dpiY, 1440); }
    // "MS Sans Serif" at 8.25 points.
    HFONT Font(Weight weight) const { return weight == Weight::Bold ? m_bold : m_regular; }

    // The outer rectangle of a window whose inner area stands at `inner`, in pixels.
    RECT OuterRect(const Twips& inner, DWORD style) const;

    // Creates a child control at its place, in its font. Controls are created in their tab
    // order, which is the order in which Tab moves the focus.
    HWND Create(HWND parent, const char* windowClass, const std::string& text, DWORD style,
                DWORD exStyle, const Twips& place, int id, Weight weight) const;

private:
    int m_dpiX = 96;
    int m_dpiY = 96;
    HFONT m_regular = nullptr;
    HFONT m_bold = nullptr;
};

// The solid brush of a colour, made once and kept for the run: the colour handlers hand them
// back to the system at every paint.
HBRUSH BrushOf(COLORREF colour);

// The window's text, converted from the system's code page.
std::string WindowText(HWND window);
// Sets the window's text, converted to the system's code page.
void SetWindowTextUtf8(HWND window, const std::string& text);

// Registers a window class of the program once: its procedure, the grey background and the
// icon with its two images.
void RegisterFormClass(const char* name, WNDPROC procedure, COLORREF background);

// Runs Tab, Enter and Escape of the window that holds the message's target, as a dialog box
// would; true when the message was used up so.
bool IsFormKey(MSG& message);

constexpr COLORREF kFormBackground = RGB(192, 192, 192);

}  // namespace zorim::app::windows
