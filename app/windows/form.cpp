#include "form.h"

#include <map>

#include "platform/windows/code_page.h"
#include "resource.h"

namespace zorim::app::windows {

using platform::windows::FromAnsi;
using platform::windows::ToAnsi;

namespace {

HFONT DesignFont(int dpiY, Weight weight) {
    // 8.25 points: the height in pixels is the negative cell height, rounded as Windows does.
    return CreateFontA(-MulDiv(825, dpiY, 7200), 0, 0, 0,
                       weight == Weight::Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
}

}  // namespace

Form::Form() {
    if (HDC screen = GetDC(nullptr)) {
        m_dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        m_dpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    m_regular = DesignFont(m_dpiY, Weight::Regular);
    m_bold = DesignFont(m_dpiY, Weight::Bold);
}

Form::~Form() {
    DeleteObject(m_regular);
    DeleteObject(m_bold);
}

RECT Form::OuterRect(const Twips& inner, DWORD style) const {
    RECT rect{X(inner.left), Y(inner.top), X(inner.left) + X(inner.width),
              Y(inner.top) + Y(inner.height)};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    return rect;
}

HWND Form::Create(HWND parent, const char* windowClass, const std::string& text, DWORD style,
                  DWORD exStyle, const Twips& place, int id, Weight weight) const {
    HWND control = CreateWindowExA(
        exStyle, windowClass, ToAnsi(text).c_str(), WS_CHILD | WS_VISIBLE | style, X(place.left),
        Y(place.top), X(place.width), Y(place.height), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(weight)), FALSE);
    return control;
}

HBRUSH BrushOf(COLORREF colour) {
    static std::map<COLORREF, HBRUSH> brushes;
    HBRUSH& brush = brushes[colour];
    if (!brush) brush = CreateSolidBrush(colour);
    return brush;
}

std::string WindowText(HWND window) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    const int length = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length));
    return FromAnsi(text);
}

void SetWindowTextUtf8(HWND window, const std::string& text) {
    SetWindowTextA(window, ToAnsi(text).c_str());
}

void RegisterFormClass(const char* name, WNDPROC procedure, COLORREF background) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    if (GetClassInfoExA(instance, name, &windowClass)) return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = BrushOf(background);
    windowClass.lpszClassName = name;
    windowClass.hIcon =
        static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_ZORIM), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_ZORIM),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExA(&windowClass);
}

bool IsFormKey(MSG& message) {
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    return root && IsDialogMessageA(root, &message);
}

}  // namespace zorim::app::windows
