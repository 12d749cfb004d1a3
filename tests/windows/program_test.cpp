// Zorim32.exe itself, started as a user starts it: its settings file in the Windows folder, its
// caption file beside it, its window found among the desktop's windows and closed by its close
// box. Everything it shows is read from outside, as another program would read it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/frmMain.h"
#include "layout_support.h"
#include "platform/windows/windows_system.h"
#include "support.h"

namespace zorim::windows_test {
namespace {

namespace aw = app::windows;

// The program's path: the one that ZORIM_PROGRAM names (the release zip's, unpacked), else the
// one built beside this test, in the same build folder.
std::string ProgramPath() {
    char named[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("ZORIM_PROGRAM", named, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return named;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::filesystem::path build = std::filesystem::path(self).parent_path() / ".." / "..";
    return std::filesystem::weakly_canonical(build / "app" / "windows" / "Zorim32.exe").string();
}

// A window's text through its messages: GetWindowText reads only captions in another process.
std::string TextOf(HWND window) {
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

// A started program, ended by force at the end if it has not ended by then.
class StartedProgram {
public:
    explicit StartedProgram(const std::string& path) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string commandLine = "\"" + path + "\"";
        m_started = CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &m_process) != 0;
    }
    ~StartedProgram() {
        if (!m_started) return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 1);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return m_started; }

    // Its visible top-level window, once it shows one within `seconds`; nullptr otherwise.
    HWND WaitForWindow(int seconds) const {
        for (int i = 0; i < seconds * 10; ++i) {
            if (HWND window = VisibleWindow()) return window;
            Sleep(100);
        }
        return nullptr;
    }

    // Its exit code, once it has ended within `seconds`; nothing otherwise.
    std::optional<DWORD> WaitForEnd(int seconds) const {
        if (WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(seconds) * 1000) !=
            WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

private:
    struct Search {
        DWORD process;
        HWND found;
    };
    static BOOL CALLBACK Visit(HWND window, LPARAM data) {
        auto* search = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != search->process || !IsWindowVisible(window)) return TRUE;
        search->found = window;
        return FALSE;
    }
    HWND VisibleWindow() const {
        Search search{m_process.dwProcessId, nullptr};
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    PROCESS_INFORMATION m_process = {};
    bool m_started = false;
};

TEST(ProgramTest, ChangesTheWallpaperAtStartShowsItsCaptionAndSavesAtClose) {
    const std::string program = ProgramPath();
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    const std::string settingsFile = WindowsFolder() + "\\Zorim.INI";
    const std::string captionFile =
        std::filesystem::path(program).parent_path().string() + "\\zorim.txt";
    struct Cleanup {
        std::string captions;
        ~Cleanup() {
            RemoveProfileFile("Zorim.INI");
            std::filesystem::remove(captions);
        }
    } cleanup{captionFile};

    TempFolder folder;
    WriteBitmap(folder / "a.bmp");
    WriteBitmap(folder / "b.bmp");
    platform::windows::WindowsSystem system;
    // The first change in folder order takes the second bitmap of the listing.
    const std::string first = system.Dir(folder / "*.bmp");
    const std::string chosen = system.Dir();
    ASSERT_FALSE(chosen.empty());
    const std::string caption = chosen == "a.bmp" ? "Morning sea" : "Evening lake";
    // The wallpaper before the start is one on drive C, which the start-up leaves alone.
    system.SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, folder / first,
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    RemoveProfileFile("Zorim.INI");
    WriteFile(settingsFile, "[Settings]\r\nChangeOnLoad=-1\r\nRandomChange=0\r\nBitmapPath=" +
                                folder.path() + "\\\r\n");
    WriteFile(captionFile, "a.bmp\tMorning sea\r\nb.bmp\tEvening lake\r\n");

    StartedProgram run(program);
    ASSERT_TRUE(run.started()) << GetLastError();
    const HWND window = run.WaitForWindow(20);
    ASSERT_NE(window, nullptr) << "no window within 20 s";

    EXPECT_EQ(system.GetProfileStringA("Desktop", "Wallpaper", ""), folder / chosen);
    EXPECT_EQ(TextOf(window), caption);
    EXPECT_EQ(TextOf(GetDlgItem(window, aw::txtBitmapCaption)), caption + " (" + chosen + ").");

    // The close box: the program ends and keeps its settings.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.WaitForEnd(20), std::optional<DWORD>(0));
    char stored[16] = {};
    GetPrivateProfileStringA("Settings", "LastBitmap", "", stored, sizeof stored, "Zorim.INI");
    EXPECT_STREQ(stored, "1");
}

// The screen's DPI for the processes started while it is set, as the display settings set it:
// the user's LogPixels, and the current hardware profile's that the font system reads. The old
// values come back at the end.
class ScreenDpiSetting {
public:
    explicit ScreenDpiSetting(DWORD dpi) {
        for (Value& value : m_values) {
            DWORD size = sizeof value.old;
            value.had = RegGetValueA(value.root, value.key, "LogPixels", RRF_RT_REG_DWORD, nullptr,
                                     &value.old, &size) == ERROR_SUCCESS;
            Set(value, dpi);
        }
    }
    ~ScreenDpiSetting() {
        for (Value& value : m_values) {
            if (value.had) {
                Set(value, value.old);
            } else {
                RegDeleteKeyValueA(value.root, value.key, "LogPixels");
            }
        }
    }
    ScreenDpiSetting(const ScreenDpiSetting&) = delete;
    ScreenDpiSetting& operator=(const ScreenDpiSetting&) = delete;

private:
    struct Value {
        HKEY root;
        const char* key;
        DWORD old = 0;
        bool had = false;
    };
    static void Set(const Value& value, DWORD dpi) {
        RegSetKeyValueA(value.root, value.key, "LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }

    Value m_values[2] = {{HKEY_CURRENT_USER, "Control Panel\\Desktop"},
                         {HKEY_CURRENT_CONFIG, "Software\\Fonts"}};
};

TEST(ProgramTest, LaysItsWindowOutAtTheScreensDpi) {
    // A fresh start at each DPI: the program reads the screen's DPI as it starts.
    const std::string program = ProgramPath();
    struct Cleanup {
        ~Cleanup() { RemoveProfileFile("Zorim.INI"); }
    } cleanup;
    for (const DWORD dpi : {96u, 144u, 192u}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        const ScreenDpiSetting setting(dpi);
        StartedProgram run(program);
        ASSERT_TRUE(run.started()) << GetLastError();
        const HWND window = run.WaitForWindow(20);
        ASSERT_NE(window, nullptr) << "no window within 20 s";

        RECT inner{};
        GetClientRect(window, &inner);
        const RECT expectedInner = AtDpi(kMainWindowLayout.inner, static_cast<int>(dpi));
        EXPECT_NEAR(inner.right, expectedInner.right - expectedInner.left, 1);
        EXPECT_NEAR(inner.bottom, expectedInner.bottom - expectedInner.top, 1);
        for (const auto& [name, id] : kMainIds) {
            const ControlLayout* control = FindControl(kMainWindowLayout, name);
            ASSERT_NE(control, nullptr) << name;
            const RECT placed = PlaceIn(window, GetDlgItem(window, id));
            const RECT expected = AtDpi(control->place, static_cast<int>(dpi));
            EXPECT_PRED2(WithinAPixel, placed, expected)
                << name << ": " << Str(placed) << " against " << Str(expected);
        }
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(run.WaitForEnd(20), std::optional<DWORD>(0));
    }
}

// The program's file loaded as data, without running any of it, for its resources.
class ProgramResources {
public:
    ProgramResources()
        : m_module(LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ProgramResources() {
        if (m_module) FreeLibrary(m_module);
    }
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;

    bool loaded() const { return m_module != nullptr; }
    // The resource's bytes, or nothing when the program has no such resource.
    std::optional<std::string> Bytes(LPCSTR type, LPCSTR name) const {
        HRSRC found = FindResourceA(m_module, name, type);
        if (!found) return std::nullopt;
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(m_module, found)));
        return std::string(bytes, SizeofResource(m_module, found));
    }

private:
    HMODULE m_module;
};

// The manifest's text without its XML comments, which may name what the manifest leaves out.
std::string WithoutComments(std::string text) {
    for (auto begin = text.find("<!--"); begin != std::string::npos; begin = text.find("<!--")) {
        const auto end = text.find("-->", begin);
        text.erase(begin, end == std::string::npos ? std::string::npos : end + 3 - begin);
    }
    return text;
}

TEST(ProgramTest, ManifestAsksForTodaysWindowsWithoutLeavingVirtualStore) {
    ProgramResources program;
    ASSERT_TRUE(program.loaded()) << ProgramPath() << ": " << GetLastError();
    // Windows reads a program's manifest from RT_MANIFEST resource 1 and no other.
    const auto manifest = program.Bytes(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
    ASSERT_TRUE(manifest) << "no manifest resource 1";
    const std::string text = WithoutComments(*manifest);
    for (const char* setting : {
             ">PerMonitorV2</dpiAwareness>",
             ">true/pm</dpiAware>",
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             ">UTF-8</activeCodePage>",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
         }) {
        EXPECT_NE(text.find(setting), std::string::npos) << setting;
    }
    EXPECT_EQ(text.find("requestedExecutionLevel"), std::string::npos);
    EXPECT_EQ(text.find("trustInfo"), std::string::npos);
}

// A string of the version resource's U.S. English table, or the empty text.
std::string VersionString(const std::vector<char>& info, const std::string& name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = "\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return {};
    }
    return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(ProgramTest, VersionResourceNamesTheProductAndTheProjectsVersion) {
    const std::string program = ProgramPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << program;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(MAKELONG(ZORIM_VERSION_MINOR, ZORIM_VERSION_MAJOR)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, ZORIM_VERSION_PATCH)));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(VersionString(info, "ProductName"), "Zorim");
    EXPECT_EQ(VersionString(info, "FileVersion"), ZORIM_VERSION);
    EXPECT_EQ(VersionString(info, "ProductVersion"), ZORIM_VERSION);
    EXPECT_EQ(VersionString(info, "OriginalFilename"), "Zorim32.exe");
    EXPECT_FALSE(VersionString(info, "FileDescription").empty());
}

// The number of entries of the COFF symbol table of a PE file, or -1 when it is no PE file.
long SymbolCount(const std::string& bytes) {
    if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return -1;
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, bytes.data(), sizeof dos);
    const auto at = static_cast<std::size_t>(dos.e_lfanew) + sizeof(DWORD);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || bytes.size() < at + sizeof(IMAGE_FILE_HEADER)) {
        return -1;
    }
    IMAGE_FILE_HEADER header{};
    std::memcpy(&header, bytes.data() + at, sizeof header);
    return header.PointerToSymbolTable == 0 ? 0 : static_cast<long>(header.NumberOfSymbols);
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(ProgramTest, ProgramIsStrippedWithItsSymbolsKeptBesideIt) {
    const std::string program = Contents(ProgramPath());
    const std::string symbols = Contents(ProgramPath() + ".debug");
    EXPECT_EQ(SymbolCount(program), 0);
    EXPECT_GT(SymbolCount(symbols), 0) << "no symbols in Zorim32.exe.debug";
    // The program names its symbols' file, so that a debugger finds it.
    EXPECT_NE(program.find("Zorim32.exe.debug"), std::string::npos);
}

}  // namespace
}  // namespace zorim::windows_test
