// The floor of the start-up benchmark: a bare Win32 window with the main window's eleven
// controls at the same places, in the same fonts, and nothing else.

#include "bench/windows/shown.h"

namespace {

struct Control {
    const char* windowClass;
    const char* text;
    DWORD style;
    DWORD exStyle;
    // Positions and sizes are in twips, 1440 to the inch; main turns each into pixels with
    // MulDiv(value, dpi, 1440), so at 96 dpi a left of 4800 becomes 320 pixels.
    int left, top, width, height;  // twips
    bool bold;
};

// Each entry becomes one child window, and the order of the array sets their IDs, counting up from
// 100.
constexpr Control kControls[] = {
    {"BUTTON", "Change now!", BS_PUSHBUTTON | WS_TABSTOP, 0, 4800, 480, 1455, 375, true},
    {"EDIT", "10", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 2208, 120, 492, 288, false},
    {"BUTTON", "Change on load (program will close after 3 minutes)", BS_AUTOCHECKBOX | WS_TABSTOP,
     0, 96, 480, 4404, 252, false},
    {"BUTTON", "Set path...", BS_PUSHBUTTON | WS_TABSTOP, 0, 4800, 990, 1455, 375, true},
    {"BUTTON", "Random change", BS_AUTOCHECKBOX | WS_TABSTOP, 0, 96, 768, 1812, 252, false},
    {"EDIT", "If you have a Zorim.txt file ...",
     ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 96, 1440, 6156, 780,
     false},
    {"STATIC", "Change wallpaper every", 0, 0, 105, 135, 2115, 255, false},
    {"STATIC", "min.", 0, 0, 2784, 135, 1092, 252, false},
    {"STATIC", "-", 0, 0, 3450, 135, 2775, 210, false},
    {"STATIC", "-", 0, 0, 120, 1080, 4710, 255, false},
    {"STATIC", "Zorim 1.0", SS_RIGHT, 0, 1152, 2232, 5088, 252, false},
};

}  // namespace

int main() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = CreateSolidBrush(RGB(192, 192, 192));
    windowClass.lpszClassName = "BareWindow";
    RegisterClassA(&windowClass);

    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const auto font = [dpiY](int weight) {
        // A negative height asks for character height rather than cell height: 8.25 points, so at
        // 96 dpi MulDiv(825, 96, 7200) gives 11 pixels.
        return CreateFontA(-MulDiv(825, dpiY, 7200), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
    };
    HFONT regular = font(FW_NORMAL);
    HFONT bold = font(FW_BOLD);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The rectangle is the client area in twips (left 1875, top 4830, 6345 wide, 2460 high); at 96
    // dpi that is 125, 322, 548, 486. AdjustWindowRectEx then grows it by the caption and borders,
    // so the client area keeps exactly that size.
    RECT outer{MulDiv(1875, dpiX, 1440), MulDiv(4830, dpiY, 1440), MulDiv(1875 + 6345, dpiX, 1440),
               MulDiv(4830 + 2460, dpiY, 1440)};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExA(0, "BareWindow", "Change wallpapers (by QZ)", style, outer.left,
                                  outer.top, outer.right - outer.left, outer.bottom - outer.top,
                                  nullptr, nullptr, instance, nullptr);
    int id = 100;
    for (const Control& control : kControls) {
        HWND child =
            CreateWindowExA(control.exStyle, control.windowClass, control.text,
                            WS_CHILD | WS_VISIBLE | control.style, MulDiv(control.left, dpiX, 1440),
                            MulDiv(control.top, dpiY, 1440), MulDiv(control.width, dpiX, 1440),
                            MulDiv(control.height, dpiY, 1440), window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        // FALSE skips the redraw, since nothing is shown yet; the first paint comes after
        // ShowWindow.
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(control.bold ? bold : regular),
                     FALSE);
    }
    SetTimer(window, 1, 60'000, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // UpdateWindow sends the frame's first WM_PAINT straight to the window procedure; the
    // children's paints wait in the queue, which ReportShown empties before it takes the time.
    UpdateWindow(window);
    ReportShown();
    // The process ends right after the time is printed, without running a message loop.
    return 0;
}
