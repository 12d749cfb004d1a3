#include "form.h"

#include <algorithm>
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

struct WindowClass {
    const char* name;
    DWORD style;
    DWORD exStyle;
};

// The Win32 control that draws a control of the kind.
WindowClass ClassOf(const ControlLayout& control) {
    switch (control.kind) {
        // Names are shown as they are: no "&" is read as a mnemonic.
        case ControlKind::Label: {
            const DWORD alignment = control.alignment == Alignment::Right ? SS_RIGHT : SS_LEFT;
            return {"STATIC", SS_NOPREFIX | alignment, 0};
        }
        case ControlKind::TextBox: return {"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::MultiLineTextBox:
            return {"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE};
        case ControlKind::CheckBox: return {"BUTTON", BS_AUTOCHECKBOX, 0};
        case ControlKind::CommandButton: {
            const DWORD type = control.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            return {"BUTTON", type, 0};
        }
        case ControlKind::DirectoryList:
            return {"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER, 0};
        case ControlKind::DriveList: return {"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0};
    }
    return {"STATIC", SS_NOPREFIX, 0};
}

// A multi-line edit asks the dialog manager for every key, Tab included, so Tab would type a tab
// into it and the keyboard could never leave it. Here Tab and Shift+Tab move the focus on, as
// from every other control; the other keys (Enter, the arrows) stay the box's.
LRESULT CALLBACK PassTabOn(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(GetPropA(edit, "ZorimEditProc"));
    LRESULT result = CallWindowProcA(original, edit, message, wParam, lParam);
    if (message == WM_GETDLGCODE) {
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        result &= ~DLGC_WANTTAB;
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
            result &= ~DLGC_WANTALLKEYS;
        }
    } else if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        RemovePropA(edit, "ZorimEditProc");
    }
    return result;
}

void LetTabLeave(HWND edit) {
    const LONG_PTR original =
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PassTabOn));
    SetPropA(edit, "ZorimEditProc", reinterpret_cast<HANDLE>(original));
}

// A drop-down list is created as high as it stands dropped down: its field and, below it, this
// much of lines; the system makes the field as high as its font.
constexpr int kDropDownTwips = 2400;

int ScreenDpi() {
    int dpi = 96;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    return dpi;
}

// The per-monitor calls of Windows 10 1607 and later, looked up at run time so that the program
// still starts where they are missing.
template <typename Call>
Call User32Call(const char* name) {
    return reinterpret_cast<Call>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("user32.dll"), name)));
}

void AdjustForDpi(RECT& rect, DWORD style, int dpi) {
    using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = User32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    if (adjust) {
        adjust(&rect, style, FALSE, 0, static_cast<UINT>(dpi));
    } else {
        AdjustWindowRectEx(&rect, style, FALSE, 0);
    }
}

// The control's rectangle in the form's pixels.
void Place(const Form& form, HWND control, const ControlLayout& layout) {
    Twips place = layout.place;
    if (layout.kind == ControlKind::DriveList) place.height += kDropDownTwips;
    MoveWindow(control, form.X(place.left), form.Y(place.top), form.X(place.width),
               form.Y(place.height), TRUE);
}

LONG WeightOf(HFONT font) {
    LOGFONTA description{};
    GetObjectA(font, sizeof description, &description);
    return description.lfWeight;
}

}  // namespace

int DpiOf(HWND window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto dpiFor = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
    const UINT dpi = dpiFor ? dpiFor(window) : 0;
    return dpi > 0 ? static_cast<int>(dpi) : ScreenDpi();
}

Form::Form() {
    SetDpi(ScreenDpi());
}

Form::~Form() {
    DeleteObject(m_regular);
    DeleteObject(m_bold);
}

void Form::SetDpi(int dpi) {
    m_dpi = dpi;
    m_regular = DesignFont(dpi, Weight::Regular);
    m_bold = DesignFont(dpi, Weight::Bold);
}

RECT Form::OuterRect(const Twips& inner, DWORD style) const {
    RECT rect{X(inner.left), Y(inner.top), X(inner.left) + X(inner.width),
              Y(inner.top) + Y(inner.height)};
    AdjustForDpi(rect, style, m_dpi);
    return rect;
}

void Form::AdoptDpiOf(HWND window, const Twips& inner) {
    const int dpi = DpiOf(window);
    if (dpi == m_dpi) return;
    DeleteObject(m_regular);
    DeleteObject(m_bold);
    SetDpi(dpi);
    const RECT outer = OuterRect(inner, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)));
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::Rescale(HWND window, const WindowLayout& layout, std::span<const ControlId> ids, int dpi,
                   const RECT& suggested) {
    // The controls hold the old fonts until they have the new ones.
    const HFONT oldRegular = m_regular;
    const HFONT oldBold = m_bold;
    SetDpi(dpi);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (const ControlLayout& control : layout.controls) {
        HWND created = GetDlgItem(window, IdOf(ids, control.name));
        if (!created) continue;
        Place(*this, created, control);
        // A control keeps the weight it shows now, which the program may have changed.
        const auto font = reinterpret_cast<HFONT>(SendMessageA(created, WM_GETFONT, 0, 0));
        const Weight weight = WeightOf(font) >= FW_BOLD ? Weight::Bold : Weight::Regular;
        SendMessageA(created, WM_SETFONT, reinterpret_cast<WPARAM>(Font(weight)), TRUE);
    }
    DeleteObject(oldRegular);
    DeleteObject(oldBold);
}

HWND Form::Create(HWND parent, const char* windowClass, const std::string& text, DWORD style,
                  DWORD exStyle, const Twips& place, int id, Weight weight) const {
    // A control draws only where no sibling above it stands: see StackLabels.
    HWND control = CreateWindowExA(
        exStyle, windowClass, ToAnsi(text).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
        X(place.left), Y(place.top), X(place.width), Y(place.height), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(weight)), FALSE);
    return control;
}

HWND Form::Create(HWND parent, const ControlLayout& control, int id) const {
    const WindowClass windowClass = ClassOf(control);
    Twips place = control.place;
    if (control.kind == ControlKind::DriveList) place.height += kDropDownTwips;
    HWND created = Create(parent, windowClass.name, std::string(control.text),
                          windowClass.style | (control.takesFocus ? WS_TABSTOP : 0),
                          windowClass.exStyle, place, id, control.weight);
    if (control.kind == ControlKind::CheckBox && control.checked) {
        SendMessageA(created, BM_SETCHECK, BST_CHECKED, 0);
    }
    if (control.kind == ControlKind::MultiLineTextBox) LetTabLeave(created);
    return created;
}

void StackLabels(HWND window, const WindowLayout& layout, std::span<const ControlId> ids) {
    // A label fills its whole rectangle with the window's grey, and some reach a little under
    // their neighbour: the layout's twips overlap there, and they stay the window's design. Each
    // control clips its drawing to what the siblings above it leave, so a label beneath a button
    // or a text box never paints over its border, whichever of them paints last. Among labels a
    // later one lies above an earlier one, as the Qt window stacks them: lblNextChange starts
    // where Label1(1)'s rectangle ends, and its text stays whole. Each label in turn, from the
    // last, goes to the bottom, so that the first ends lowest.
    for (auto control = layout.controls.rbegin(); control != layout.controls.rend(); ++control) {
        if (control->kind != ControlKind::Label) continue;
        SetWindowPos(GetDlgItem(window, IdOf(ids, control->name)), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

int IdOf(std::span<const ControlId> ids, std::string_view name) {
    const auto found = std::ranges::find(ids, name, &ControlId::name);
    return found == ids.end() ? 0 : found->id;
}

const ControlLayout* LayoutOf(const WindowLayout& window, std::span<const ControlId> ids, int id) {
    const auto found = std::ranges::find(ids, id, &ControlId::id);
    return found == ids.end() ? nullptr : FindControl(window, found->name);
}

HBRUSH ControlBrush(HDC dc, const ControlLayout& control, const WindowLayout& window,
                    std::optional<Rgb> text) {
    if (!text) text = control.textColour;
    const COLORREF textColour = text ? ToColorRef(*text) : GetSysColor(COLOR_WINDOWTEXT);
    if (control.background) {
        SetTextColor(dc, textColour);
        SetBkColor(dc, ToColorRef(*control.background));
        return BrushOf(ToColorRef(*control.background));
    }
    if (control.kind == ControlKind::TextBox || control.kind == ControlKind::MultiLineTextBox) {
        return nullptr;
    }
    // Labels and check boxes stand on the window's background.
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, ToColorRef(window.background));
    return BrushOf(ToColorRef(window.background));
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
