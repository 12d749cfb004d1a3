#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/windows/win32.h"
#include "rotation/window_layout.h"

// What the two Win32 windows share: their layouts' twips in pixels, their font, and the Win32
// control and colours of each control of a layout.
namespace zorim::app::windows {

struct ControlId;

// Twips to pixels at a window's DPI, and the design font at that DPI. A form starts at the
// screen's DPI; once its window exists it takes the window's own (AdoptDpiOf), which on Windows
// 10 and later is its monitor's, and follows it from monitor to monitor (Rescale).
class Form {
public:
    Form();
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    int dpi() const { return m_dpi; }
    int X(int twips) const { return MulDiv(twips, m_dpi, 1440); }
    int Y(int twips) const { return MulDiv(twips, m_dpi, 1440); }
    // "MS Sans Serif" at 8.25 points.
    HFONT Font(Weight weight) const { return weight == Weight::Bold ? m_bold : m_regular; }

    // The outer rectangle of a window whose inner area stands at `inner`, in pixels.
    RECT OuterRect(const Twips& inner, DWORD style) const;

    // Takes the DPI of the window, made with no controls yet, and sizes it for its inner area
    // at that DPI.
    void AdoptDpiOf(HWND window, const Twips& inner);

    // Lays the window out again at a new DPI (WM_DPICHANGED): the window at the rectangle the
    // system suggests, each control of the layout at its place, in the font of its weight.
    void Rescale(HWND window, const WindowLayout& layout, std::span<const ControlId> ids, int dpi,
                 const RECT& suggested);

    // Creates the control of the layout as its kind's Win32 control, at its place, in its font,
    // with its text and check state. Controls are created in their tab order, which is the order
    // in which Tab moves the focus.
    HWND Create(HWND parent, const ControlLayout& control, int id) const;

private:
    HWND Create(HWND parent, const char* windowClass, const std::string& text, DWORD style,
                DWORD exStyle, const Twips& place, int id, Weight weight) const;
    void SetDpi(int dpi);

    int m_dpi = 96;
    HFONT m_regular = nullptr;
    HFONT m_bold = nullptr;
};

// The window's DPI: its monitor's where Windows tells it (Windows 10 1607 and later), else the
// screen's.
int DpiOf(HWND window);

// Stacks the window's labels beneath all its other controls, each later label of the layout
// above the earlier ones. Call once the controls are created.
void StackLabels(HWND window, const WindowLayout& layout, std::span<const ControlId> ids);

constexpr COLORREF ToColorRef(Rgb colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// A control's name in its window's layout and its id in the Win32 window.
struct ControlId {
    std::string_view name;
    int id;
};

// The id of the control of that name, or 0.
int IdOf(std::span<const ControlId> ids, std::string_view name);

// The layout of the control with that id, or null: a part of a control, such as the drop-down
// list of a combo box, has an id of its own.
const ControlLayout* LayoutOf(const WindowLayout& window, std::span<const ControlId> ids, int id);

// Sets up a control's colours for its WM_CTLCOLOR* message from its layout, and returns the brush
// of its background: its own colours where the layout gives a background; the window's
// background, unfilled, under a label or check box; null for a text box without a background of
// its own, which keeps the system's colours. `text`, where set, replaces the layout's text colour.
HBRUSH ControlBrush(HDC dc, const ControlLayout& control, const WindowLayout& window,
                    std::optional<Rgb> text = std::nullopt);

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

}  // namespace zorim::app::windows
