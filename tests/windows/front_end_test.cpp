// The Win32 windows driven in-process through their own messages, over the real services of
// the Wine prefix: the settings file in the Windows folder, the wallpaper, the caption file
// beside the program. Only the message boxes' OK (a test cannot press it) and the program's
// immediate end (it would end the test) are stood in for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "app/windows/frmMain.h"
#include "app/windows/frmSelectPath.h"
#include "layout_support.h"
#include "platform/windows/message_box.h"
#include "platform/windows/windows_system.h"
#include "rotation/window_layout.h"
#include "support.h"

namespace zorim::windows_test {
namespace {

using app::windows::frmMain;
using app::windows::frmSelectPath;
namespace aw = app::windows;

// The system with its immediate end recorded instead of made.
class TestSystem : public platform::windows::WindowsSystem {
public:
    void End() override { ++ends; }
    int ends = 0;
};

std::string Text(HWND control) {
    return aw::WindowText(control);
}

class FrontEndTest : public testing::Test {
protected:
    void SetUp() override {
        platform::windows::SetMessageBoxHookForTesting([this](const std::string& text) {
            messages.push_back(text);
            if (whileBoxIsOpen) whileBoxIsOpen();
        });
        RemoveProfileFile("Zorim.INI");
        std::filesystem::remove(CaptionFile());
        WriteBitmap(folder / "a.bmp");
        WriteBitmap(folder / "b.bmp");
        // The wallpaper at start is one on drive C, which the start-up leaves alone.
        system.SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, folder / "a.bmp",
                                     SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    }
    void TearDown() override {
        platform::windows::SetMessageBoxHookForTesting(nullptr);
        RemoveProfileFile("Zorim.INI");
        std::filesystem::remove(CaptionFile());
    }

    static std::string SettingsFile() { return WindowsFolder() + "\\Zorim.INI"; }
    std::string CaptionFile() { return system.AppPath() + "\\zorim.txt"; }
    void Store(const char* key, const std::string& value) {
        WritePrivateProfileStringA("Settings", key, value.c_str(), "Zorim.INI");
    }
    std::string Stored(const char* key) {
        char value[256] = {};
        GetPrivateProfileStringA("Settings", key, "", value, sizeof value, "Zorim.INI");
        return value;
    }
    std::string Wallpaper() { return system.GetProfileStringA("Desktop", "Wallpaper", ""); }
    // The folder's bitmaps in the order in which the directory search gives them.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        for (auto name = system.Dir(folder / "*.bmp"); !name.empty(); name = system.Dir()) {
            names.push_back(name);
        }
        return names;
    }
    static void Tick(const frmMain& window) {
        SendMessageA(window.hwnd(), WM_TIMER, frmMain::kTimerId, 0);
    }
    static void Click(HWND window, HWND button) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }

    TempFolder folder;
    TestSystem system;
    std::vector<std::string> messages;
    std::function<void()> whileBoxIsOpen;  // what comes while a message box is open
};

TEST_F(FrontEndTest, ChangeOnLoadSetsAWallpaperShowsItsCaptionAndEndsAtTheSecondTick) {
    Store("ChangeOnLoad", "-1");
    Store("RandomChange", "0");
    Store("BitmapPath", folder.path() + "\\");
    WriteFile(CaptionFile(), "a.bmp\tMorning sea\r\nb.bmp\tEvening lake\r\n");
    const auto listing = Listing();
    ASSERT_EQ(listing.size(), 2U);
    const std::string chosen = listing[1];  // the first sequential change takes index 1
    const std::string caption = chosen == "a.bmp" ? "Morning sea" : "Evening lake";

    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    window.Show();

    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(Wallpaper(), folder / chosen);
    EXPECT_EQ(Text(window.Control(aw::txtBitmapCaption)), caption + " (" + chosen + ").");
    EXPECT_EQ(Text(window.hwnd()), caption);
    EXPECT_EQ(SendMessageA(window.Control(aw::chkChangeOnLoad), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(window.Control(aw::chkRandom), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Text(window.Control(aw::lblCurrentPath)), "Current path: " + folder.path() + "\\");
    EXPECT_EQ(Text(window.Control(aw::txtMinutes)), "60");
    EXPECT_EQ(GetFocus(), window.Control(aw::cmdNow));

    Tick(window);
    EXPECT_EQ(system.ends, 0);
    EXPECT_EQ(Text(window.Control(aw::lblNextChange)), "(60 minutes to next change)");
    Tick(window);
    EXPECT_EQ(system.ends, 1);
}

TEST_F(FrontEndTest, ChangeNowTheIntervalBoxAndTheFolderDialog) {
    Store("RandomChange", "0");
    Store("ChangingInterval", "10");
    Store("BitmapPath", folder.path() + "\\");
    MakeFolder(folder / "empty");
    MakeFolder(folder / "one");
    WriteBitmap(folder / "one\\c.bmp");
    WriteFile(folder / "one\\c.bmpx", "x");
    MakeFolder(folder / "one\\x.bmp");
    const auto listing = Listing();

    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    window.Show();
    // The stored interval is the design text: nothing changed, so nothing cleared the countdown.
    EXPECT_EQ(Text(window.Control(aw::lblNextChange)), "-");

    // "Change now!" sets the next bitmap in the folder's order and restarts the count.
    Click(window.hwnd(), window.Control(aw::cmdNow));
    EXPECT_EQ(Wallpaper(), folder / listing[1]);
    EXPECT_EQ(Text(window.Control(aw::lblNextChange)), "(10 minutes to next change)");
    Click(window.hwnd(), window.Control(aw::cmdNow));
    EXPECT_EQ(Wallpaper(), folder / listing[0]);

    // The interval box: a text that is no number is refused with a message, a number is taken,
    // and writing the same text again changes nothing.
    HWND minutes = window.Control(aw::txtMinutes);
    SetWindowTextA(minutes, "abc");
    EXPECT_EQ(messages,
              std::vector<std::string>{"Please type a numeric value (0 if you do not want to "
                                       "change wallpaper automatically)."});
    SetWindowTextA(minutes, "5");
    EXPECT_EQ(Text(window.Control(aw::lblNextChange)), "");
    Tick(window);
    EXPECT_EQ(Text(window.Control(aw::lblNextChange)), "(5 minutes to next change)");
    SetWindowTextA(minutes, "5");
    EXPECT_EQ(Text(window.Control(aw::lblNextChange)), "(5 minutes to next change)");
    EXPECT_EQ(messages.size(), 1U);

    // The folder dialog opens on the bitmap folder and counts it.
    Click(window.hwnd(), window.Control(aw::cmdSetPath));
    frmSelectPath* dialog = window.selectPathDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog->hwnd()));
    EXPECT_EQ(Text(dialog->Control(aw::lblHowManyFiles)), "2 bitmaps found.");
    EXPECT_EQ(GetFocus(), dialog->Control(aw::ctrDrive));

    // A double click opens a folder of the list; each is counted.
    const auto open = [dialog](const std::string& name) {
        HWND list = dialog->Control(aw::ctrDirectory);
        const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT line = 0; line < count; ++line) {
            std::string text(static_cast<std::size_t>(SendMessageA(list, LB_GETTEXTLEN, line, 0)),
                             '\0');
            SendMessageA(list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text.data()));
            if (text.substr(text.find_first_not_of(' ')) != name) continue;
            SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
            SendMessageA(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(aw::ctrDirectory, LBN_DBLCLK),
                         reinterpret_cast<LPARAM>(list));
            return;
        }
        ADD_FAILURE() << name << " is not in the directory list";
    };
    open("empty");
    EXPECT_EQ(Text(dialog->Control(aw::lblHowManyFiles)), "No bitmap found!");
    open(folder.path().substr(folder.path().rfind('\\') + 1));
    open("one");
    EXPECT_EQ(Text(dialog->Control(aw::lblHowManyFiles)), "1 bitmaps found.");
    // Only OK changes the folder; the main window still shows the old one.
    EXPECT_EQ(window.rotation().state().settings.BitmapPath.get(), folder.path() + "\\");

    // Escape presses OK: the folder shown becomes the bitmap folder, with its backslash.
    SendMessageA(dialog->hwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(window.selectPathDialog(), nullptr);
    EXPECT_EQ(Text(window.Control(aw::lblCurrentPath)),
              "Current path: " + folder.path() + "\\one\\");

    // Closing the main window writes the settings and closes a dialog that is open.
    Click(window.hwnd(), window.Control(aw::cmdSetPath));
    ASSERT_NE(window.selectPathDialog(), nullptr);
    SendMessageA(window.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.selectPathDialog(), nullptr);
    EXPECT_FALSE(IsWindow(window.hwnd()));
    EXPECT_EQ(Stored("BitmapPath"), folder.path() + "\\one\\");
    EXPECT_EQ(Stored("ChangingInterval"), "5");
    EXPECT_EQ(system.ends, 0);
}

TEST_F(FrontEndTest, MissingBitmapFolderOpensTheDialogOnTheCurrentFolder) {
    Store("BitmapPath", folder.path() + "\\gone\\");
    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    Click(window.hwnd(), window.Control(aw::cmdSetPath));
    EXPECT_EQ(messages, std::vector<std::string>{"Path " + folder.path() +
                                                 "\\gone\\ not found. The current directory "
                                                 "will be used."});
    ASSERT_NE(window.selectPathDialog(), nullptr);
    EXPECT_EQ(Text(window.selectPathDialog()->Control(aw::lblHowManyFiles)), "-");
    // Cancel changes nothing.
    Click(window.selectPathDialog()->hwnd(), window.selectPathDialog()->Control(aw::cmdCancel));
    EXPECT_EQ(window.selectPathDialog(), nullptr);
    EXPECT_EQ(window.rotation().state().settings.BitmapPath.get(), folder.path() + "\\gone\\");
}

TEST_F(FrontEndTest, DriveListMovesToADriveAndRefusesOneThatCannotBeRead) {
    Store("BitmapPath", folder.path() + "\\");
    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    Click(window.hwnd(), window.Control(aw::cmdSetPath));
    frmSelectPath* dialog = window.selectPathDialog();
    ASSERT_NE(dialog, nullptr);
    HWND drives = dialog->Control(aw::ctrDrive);
    const auto choose = [&](const char* drive) {
        if (SendMessageA(drives, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(drive)) == CB_ERR) {
            return false;
        }
        SendMessageA(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(aw::ctrDrive, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(drives));
        return true;
    };

    // Another drive: the list moves to its root and counts it; the bitmap folder stays.
    ASSERT_TRUE(choose("z:\\"));
    EXPECT_EQ(dialog->DirectoryPath(), "z:\\");
    EXPECT_NE(Text(dialog->Control(aw::lblHowManyFiles)), "-");
    EXPECT_EQ(Text(window.Control(aw::lblCurrentPath)), "Current path: " + folder.path() + "\\");
    EXPECT_EQ(messages, std::vector<std::string>{});

    // A drive without a medium (the test command maps r: to a folder that does not exist): the
    // list stays, the drive list shows its drive again, and the message says why.
    if (!choose("r:\\")) GTEST_SKIP() << "no drive r: mapped to a missing folder";
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_TRUE(messages[0].starts_with("Drive r:\\ cannot be read: ")) << messages[0];
    EXPECT_EQ(dialog->DirectoryPath(), "z:\\");
    EXPECT_EQ(Text(drives), "z:\\");
}

TEST_F(FrontEndTest, LoggingOffWritesTheSettingsOnce) {
    Store("ChangingInterval", "25");
    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    std::filesystem::remove(SettingsFile());
    SendMessageA(window.hwnd(), WM_QUERYENDSESSION, 0, 0);
    SendMessageA(window.hwnd(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(Stored("ChangingInterval"), "25");
    EXPECT_EQ(Stored("BitmapPath"), "c:\\");

    // The close that may follow writes nothing more.
    std::filesystem::remove(SettingsFile());
    SendMessageA(window.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(FrontEndTest, TickThatComesWhileAMessageBoxIsOpenWaitsForItsHandler) {
    Store("ChangingInterval", "0");
    Store("BitmapPath", folder.path() + "\\empty\\");
    MakeFolder(folder / "empty");
    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    HWND nextChange = window.Control(aw::lblNextChange);

    // "Change now!" on a folder without bitmaps opens a box; the timer's tick comes meanwhile.
    std::string labelWhileOpen;
    whileBoxIsOpen = [&] {
        Tick(window);
        labelWhileOpen = Text(nextChange);
    };
    Click(window.hwnd(), window.Control(aw::cmdNow));
    whileBoxIsOpen = nullptr;
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(labelWhileOpen, "");  // the interval's text, not yet the tick's
    EXPECT_EQ(Text(nextChange), "");

    // Once "Change now!" has returned, the tick runs.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    EXPECT_EQ(Text(nextChange), "(automatic change disabled)");
}

// The Win32 windows against the layout that both front-ends are built from, control by control
// through their ids: each is its kind's Win32 control, stands where its twips fall at the form's
// DPI, shows its text in its weight and colours, and takes the focus, a check and Enter as the
// table says; Tab goes in the table's order.

std::string InPixels(int dpi, const Twips& place) {
    return Str(AtDpi(place, dpi));
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

std::string ClassName(HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const char* ClassOfKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label: return "static";
        case ControlKind::TextBox:
        case ControlKind::MultiLineTextBox: return "edit";
        case ControlKind::CheckBox:
        case ControlKind::CommandButton: return "button";
        case ControlKind::DirectoryList: return "listbox";
        case ControlKind::DriveList: return "combobox";
    }
    return "";
}

LONG FontWeight(HWND control) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfWeight;
}

// The face that the system really draws the control's text in: the font asked for, or the one
// it falls back to when that is missing.
std::string DrawnFace(HWND control) {
    HDC dc = GetDC(control);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return face;
}

COLORREF ColourOf(Rgb colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// The colours in which the window has the control drawn: its answer to the control's
// WM_CTLCOLOR* message.
struct Drawn {
    COLORREF text;
    COLORREF fill;  // the colour of the brush handed back
};
Drawn DrawnColours(HWND window, HWND control, UINT message) {
    HDC dc = CreateCompatibleDC(nullptr);
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    LOGBRUSH fill{};
    GetObjectA(brush, sizeof fill, &fill);
    const Drawn drawn{GetTextColor(dc), fill.lbColor};
    DeleteDC(dc);
    return drawn;
}

void ExpectDrawnAsLaidOut(HWND window, HWND control, const ControlLayout& layout,
                          const WindowLayout& windowLayout) {
    UINT message = WM_CTLCOLORSTATIC;  // labels and check boxes
    COLORREF fill = ColourOf(windowLayout.background);
    switch (layout.kind) {
        case ControlKind::CommandButton: return;  // buttons are drawn in the system's colours
        case ControlKind::TextBox:
        case ControlKind::MultiLineTextBox:
            message = WM_CTLCOLOREDIT;
            fill = GetSysColor(COLOR_WINDOW);
            break;
        case ControlKind::DirectoryList:
        case ControlKind::DriveList: message = WM_CTLCOLORLISTBOX; break;
        case ControlKind::Label:
        case ControlKind::CheckBox: break;
    }
    const Drawn drawn = DrawnColours(window, control, message);
    EXPECT_EQ(drawn.text,
              layout.textColour ? ColourOf(*layout.textColour) : GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(drawn.fill, layout.background ? ColourOf(*layout.background) : fill);
}

void ExpectControlBuiltFrom(int dpi, HWND window, HWND control, const ControlLayout& layout,
                            const WindowLayout& windowLayout) {
    EXPECT_EQ(ClassName(control), ClassOfKind(layout.kind));
    EXPECT_EQ(Str(PlaceIn(window, control)), InPixels(dpi, layout.place));
    if (layout.kind != ControlKind::DirectoryList && layout.kind != ControlKind::DriveList) {
        EXPECT_EQ(Text(control), layout.text);
    }
    EXPECT_EQ(FontWeight(control), layout.weight == Weight::Bold ? FW_BOLD : FW_NORMAL);
    // Wine draws it only with its own fonts installed (fonts-wine), as Windows draws it.
    EXPECT_EQ(DrawnFace(control), "MS Sans Serif");
    ExpectDrawnAsLaidOut(window, control, layout, windowLayout);

    const auto style = static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE));
    EXPECT_EQ((style & WS_TABSTOP) != 0, layout.takesFocus);
    switch (layout.kind) {
        case ControlKind::TextBox:
        case ControlKind::MultiLineTextBox:
            EXPECT_EQ((style & ES_MULTILINE) != 0, layout.kind == ControlKind::MultiLineTextBox);
            break;
        case ControlKind::CheckBox:
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
            EXPECT_EQ(SendMessageA(control, BM_GETCHECK, 0, 0),
                      layout.checked ? BST_CHECKED : BST_UNCHECKED);
            break;
        case ControlKind::CommandButton:
            EXPECT_EQ(style & BS_TYPEMASK,
                      static_cast<DWORD>(layout.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
            break;
        case ControlKind::Label:
            EXPECT_EQ((style & SS_TYPEMASK) == SS_RIGHT, layout.alignment == Alignment::Right);
            break;
        case ControlKind::DirectoryList:
        case ControlKind::DriveList: break;
    }
}

// The ids of the controls that Tab visits from the first, up to the first again.
std::vector<int> TabOrder(HWND window, std::size_t steps) {
    std::vector<int> visited;
    for (HWND at = GetNextDlgTabItem(window, nullptr, FALSE); at && visited.size() < steps;
         at = GetNextDlgTabItem(window, at, FALSE)) {
        visited.push_back(GetDlgCtrlID(at));
    }
    return visited;
}

void ExpectBuiltFrom(HWND window, const WindowLayout& layout,
                     std::span<const std::pair<std::string_view, int>> ids) {
    const int dpi = ScreenDpi();
    EXPECT_EQ(Text(window), layout.title);
    RECT inner{};
    GetClientRect(window, &inner);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&inner), 2);
    EXPECT_EQ(Str(inner), InPixels(dpi, layout.inner));
    LOGBRUSH background{};
    GetObjectA(reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)),
               sizeof background, &background);
    EXPECT_EQ(background.lbColor, ColourOf(layout.background));

    std::vector<int> tabOrder;
    for (const ControlLayout& control : layout.controls) {
        SCOPED_TRACE(std::string(control.name));
        const auto id =
            std::ranges::find(ids, control.name, &std::pair<std::string_view, int>::first);
        ASSERT_NE(id, ids.end());
        HWND created = GetDlgItem(window, id->second);
        ASSERT_NE(created, nullptr);
        ExpectControlBuiltFrom(dpi, window, created, control, layout);
        if (control.takesFocus) tabOrder.push_back(id->second);
    }
    ASSERT_FALSE(tabOrder.empty());
    tabOrder.push_back(tabOrder.front());
    EXPECT_EQ(TabOrder(window, tabOrder.size()), tabOrder);
}

TEST_F(FrontEndTest, MainWindowIsBuiltFromItsLayout) {
    frmMain window(system, aw::Ending::KeepMessageLoop);
    ExpectBuiltFrom(window.hwnd(), kMainWindowLayout, kMainIds);
}

// The control's font height in pixels (negative: the character height, as the design font
// asks for it).
LONG FontHeight(HWND control) {
    LOGFONTA font{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    return font.lfHeight;
}

TEST_F(FrontEndTest, WindowsLayThemselvesOutAgainAtTheDpiTheSystemGives) {
    // WM_DPICHANGED comes when a window moves to a monitor of another scale: the window takes
    // the rectangle the system suggests, and every control its twips at the new DPI.
    frmMain window(system, aw::Ending::KeepMessageLoop);
    frmSelectPath dialog(window);
    const struct {
        HWND window;
        const WindowLayout& layout;
        std::span<const std::pair<std::string_view, int>> ids;
    } windows[] = {{window.hwnd(), kMainWindowLayout, kMainIds},
                   {dialog.hwnd(), kSelectPathLayout, kSelectPathIds}};
    for (const int dpi : {144, 192, 120, 96}) {
        for (const auto& [hwnd, layout, ids] : windows) {
            SCOPED_TRACE(std::string(layout.title) + " at " + std::to_string(dpi) + " DPI");
            RECT suggested = AtDpi(layout.inner, dpi);
            // Any rectangle will do: where the frame goes is the system's to say.
            AdjustWindowRectEx(&suggested, static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE)),
                               FALSE, 0);
            OffsetRect(&suggested, 40, 30);
            SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&suggested));
            RECT outer{};
            GetWindowRect(hwnd, &outer);
            EXPECT_EQ(Str(outer), Str(suggested));
            for (const ControlLayout& control : layout.controls) {
                SCOPED_TRACE(std::string(control.name));
                const auto id =
                    std::ranges::find(ids, control.name, &std::pair<std::string_view, int>::first);
                HWND created = GetDlgItem(hwnd, id->second);
                RECT placed = PlaceIn(hwnd, created);
                const RECT expected = AtDpi(control.place, dpi);
                // A drop-down list's field is as high as its font makes it, which a bitmap font
                // does not scale in proportion.
                if (control.kind == ControlKind::DriveList) placed.bottom = expected.bottom;
                EXPECT_PRED2(WithinAPixel, placed, expected)
                    << Str(placed) << " against " << Str(expected);
                EXPECT_EQ(FontHeight(created), -MulDiv(825, dpi, 7200));
            }
        }
    }
}

// The screen's pixels in a rectangle of screen coordinates, row by row: what the user sees there.
// Wine hands a window's drawing to the X server once its thread finds no message waiting, so the
// messages are run first.
struct Picture {
    int width = 0;
    std::vector<COLORREF> pixels;
};
Picture ScreenPixels(const RECT& area) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Picture picture{area.right - area.left, {}};
    const int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, height);
    const HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, picture.width, height, screen, area.left, area.top, SRCCOPY);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(GetPixel(copy, x, y));
    }
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    return picture;
}

// How many pixels changed from `before` to `after`, and the first of them; empty when none did.
std::string Changes(const Picture& before, const Picture& after) {
    std::size_t changed = 0;
    std::string first;
    for (std::size_t i = 0; i < before.pixels.size() && i < after.pixels.size(); ++i) {
        if (before.pixels[i] == after.pixels[i]) continue;
        if (changed++ > 0) continue;
        char text[96];
        std::snprintf(text, sizeof text, "first at %d,%d: %06lx, was %06lx",
                      static_cast<int>(i) % before.width, static_cast<int>(i) / before.width,
                      after.pixels[i], before.pixels[i]);
        first = text;
    }
    if (changed == 0 && before.pixels.size() == after.pixels.size()) return {};
    return std::to_string(changed) + " of " + std::to_string(before.pixels.size()) +
           " pixels changed, " + first;
}

RECT ScreenRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Three labels reach a little under the control beside them: the layout's twips overlap there,
// and they stay the window's design. A label fills its rectangle with the window's grey, which
// must never cover that neighbour, whichever of the two paints last: not a button's or a text
// box's border, not the start of lblNextChange's text.
TEST_F(FrontEndTest, LabelsNeverPaintOverTheControlsBesideThem) {
    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Form_Load();
    window.Show();
    Tick(window);  // lblNextChange's text starts where Label1(1) ends
    const struct {
        aw::MainControl label;
        aw::MainControl neighbour;
    } overlaps[] = {{aw::lblCurrentPath, aw::cmdSetPath},
                    {aw::Label1_0, aw::txtMinutes},
                    {aw::Label1_1, aw::lblNextChange}};
    for (const int dpi : {144, 192}) {
        // Laid out at that DPI, as on a monitor of that scale.
        RECT suggested = AtDpi(kMainWindowLayout.inner, dpi);
        AdjustWindowRectEx(
            &suggested, static_cast<DWORD>(GetWindowLongPtrA(window.hwnd(), GWL_STYLE)), FALSE, 0);
        OffsetRect(&suggested, 20 - suggested.left, 20 - suggested.top);
        SendMessageA(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        for (const auto& [label, neighbour] : overlaps) {
            HWND labelWindow = window.Control(label);
            SCOPED_TRACE(std::to_string(dpi) + " DPI, " + Text(labelWindow));
            const RECT labelRect = ScreenRectOf(labelWindow);
            const RECT neighbourRect = ScreenRectOf(window.Control(neighbour));
            RECT shared{};
            ASSERT_TRUE(IntersectRect(&shared, &labelRect, &neighbourRect));
            const auto repaint = [](HWND hwnd) {
                RedrawWindow(hwnd, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            };
            // The neighbour alone, as it draws itself.
            ShowWindow(labelWindow, SW_HIDE);
            repaint(window.hwnd());
            const Picture alone = ScreenPixels(shared);
            // The label back, painted with the whole window, then on its own, as when the
            // program changes its caption.
            ShowWindow(labelWindow, SW_SHOW);
            repaint(window.hwnd());
            EXPECT_EQ(Changes(alone, ScreenPixels(shared)), "");
            repaint(labelWindow);
            EXPECT_EQ(Changes(alone, ScreenPixels(shared)), "");
        }
    }
}

enum class Direction { Forward, Backward };

// Tab, or Shift+Tab, typed on the keyboard and run through the program's own message loop
// (main.cpp): the dialog manager moves the focus unless the control keeps the key.
void PressTab(Direction direction) {
    std::vector<INPUT> keys;
    const auto key = [&keys](WORD code, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = flags;
        keys.push_back(input);
    };
    if (direction == Direction::Backward) key(VK_SHIFT, 0);
    key(VK_TAB, 0);
    key(VK_TAB, KEYEVENTF_KEYUP);
    if (direction == Direction::Backward) key(VK_SHIFT, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (aw::IsFormKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The ids that the focus visits from the first control that takes it, key by key, until it
// is back there, at most `steps` keys.
std::vector<int> FocusWalk(HWND first, Direction direction, std::size_t steps) {
    SetForegroundWindow(GetAncestor(first, GA_ROOT));
    SetFocus(first);
    std::vector<int> visited{GetDlgCtrlID(GetFocus())};
    while (visited.size() <= steps) {
        PressTab(direction);
        visited.push_back(GetDlgCtrlID(GetFocus()));
        if (GetFocus() == first) break;
    }
    return visited;
}

TEST_F(FrontEndTest, TabAndShiftTabWalkEveryWindowThroughTheCaptionBoxAndOn) {
    // The caption box is a multi-line text box, which would keep Tab to itself.
    frmMain window(system, aw::Ending::KeepMessageLoop);
    window.Show();
    frmSelectPath dialog(window);
    dialog.Show();
    const struct {
        HWND window;
        const WindowLayout& layout;
        std::span<const std::pair<std::string_view, int>> ids;
    } windows[] = {{window.hwnd(), kMainWindowLayout, kMainIds},
                   {dialog.hwnd(), kSelectPathLayout, kSelectPathIds}};
    for (const auto& [hwnd, layout, ids] : windows) {
        SCOPED_TRACE(std::string(layout.title));
        std::vector<int> order;
        for (const ControlLayout& control : layout.controls) {
            const auto id =
                std::ranges::find(ids, control.name, &std::pair<std::string_view, int>::first);
            if (control.takesFocus) order.push_back(id->second);
        }
        order.push_back(order.front());
        HWND first = GetDlgItem(hwnd, order.front());
        EXPECT_EQ(FocusWalk(first, Direction::Forward, order.size()), order);
        std::reverse(order.begin(), order.end());
        EXPECT_EQ(FocusWalk(first, Direction::Backward, order.size()), order);
    }
}

TEST_F(FrontEndTest, FolderDialogIsBuiltFromItsLayoutWithBothLooksOfItsCount) {
    frmMain window(system, aw::Ending::KeepMessageLoop);
    frmSelectPath dialog(window);
    ExpectBuiltFrom(dialog.hwnd(), kSelectPathLayout, kSelectPathIds);

    HWND count = dialog.Control(aw::lblHowManyFiles);
    for (const CountLook look : {CountLook::NoneFound, CountLook::Found}) {
        dialog.ShowCount("counted", look);
        const CountStyle style = CountStyleOf(look);
        EXPECT_EQ(DrawnColours(dialog.hwnd(), count, WM_CTLCOLORSTATIC).text, ColourOf(style.text));
        EXPECT_EQ(FontWeight(count), style.weight == Weight::Bold ? FW_BOLD : FW_NORMAL);
    }
}

}  // namespace
}  // namespace zorim::windows_test
