/*
 * Proves that a lone copy of the built program works. CopyProgramAlone puts the program and a
 * one-line caption file into a folder of their own, and settings in the environment's config
 * folder point at a folder with one green bitmap. The copy's --change-now must then put green on
 * the screen. On an X display the copy is started again with a window, and WindowTitlesOf reads
 * each window's title by walking every screen's window tree and keeping those whose _NET_WM_PID is
 * the child's PID.
 */
#include "copied_program.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/child_process.h"
#include "support/sandbox.h"

namespace zorim::test {

namespace {

namespace fs = std::filesystem;

// xcb's replies are malloc blocks.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Passing 0 as only_if_exists makes the server create the atom if it is new. XCB_ATOM_NONE comes
// back only when no reply arrives.
xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window's property as bytes; nothing when it has none of that type.
std::optional<std::string> Property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name,
                                    xcb_atom_t type) {
    // The length is counted in 4-byte units, so at most 4096 bytes are read. When the window's
    // property has another type, the server sends its real type and no data, and this returns
    // nothing.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->type != type) return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Every window under `window`, itself included: a window manager puts the program's windows
// inside frames of its own.
void CollectWindows(xcb_connection_t* x, xcb_window_t window, std::vector<xcb_window_t>& all) {
    // The walk is depth-first, parents before children. A window that vanished before its query
    // still stays in the list; its subtree is only skipped.
    all.push_back(window);
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        CollectWindows(x, children[i], all);
    }
}

// A folder of its own under `folder` holding only the program and its caption file.
fs::path CopyProgramAlone(const fs::path& folder) {
    // overwrite_existing lets a second run reuse the same folder. owner_all makes the copy
    // executable for its owner. The caption line is the bitmap's bare file name, a tab and the
    // caption, ending in CRLF, for example "Copied.bmp\tSet by a copy alone\r\n".
    const fs::path alone = folder / "copied-program";
    fs::create_directories(alone);
    const fs::path program = alone / "zorim";
    fs::copy_file(ZORIM_PROGRAM, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    WriteFile(alone / "zorim.txt", CopiedProgramBitmap(folder).filename().string() + "\t" +
                                       kCopiedProgramCaption + "\r\n");
    return program;
}

}  // namespace

fs::path CopiedProgramBitmap(const fs::path& folder) {
    return folder / "bitmaps-for-the-copy" / "Copied.bmp";
}

void ExpectTheCopiedProgramChangesTheWallpaper(const platform::Environment& environment,
                                               const fs::path& folder,
                                               const ScreenCheck& expectOnScreen) {
    const fs::path program = CopyProgramAlone(folder);
    const fs::path bitmap = CopiedProgramBitmap(folder);
    WriteSolidBitmap(bitmap, kGreen);
    WriteFile(fs::path(platform::ConfigFolder(environment)) / "Zorim.INI",
              "[Settings]\nBitmapPath=" + bitmap.parent_path().string() +
                  "/\nChangingInterval=10\nChangeOnLoad=0\nRandomChange=0\n");
    // The copy gets its own environment, so the caller's environment stays as it was for later
    // steps.
    platform::Environment copied = environment;
    // No caption file of the system's stands in for the one beside the copy.
    copied.variables["XDG_CONFIG_DIRS"] = (folder / "no-system-settings").string();

    ChildProcess change({program.string(), "--change-now"}, copied);
    ASSERT_EQ(change.WaitFor(std::chrono::seconds(30)), 0) << "the copy's --change-now failed";
    expectOnScreen(kGreen);

    const std::string display = environment.Get("DISPLAY");
    if (display.empty()) return;  // a window on Wayland shows its title to no one the test asks
    // The window is made to open on the X display, where its title can be read.
    copied.variables["QT_QPA_PLATFORM"] = "xcb";
    ChildProcess window({program.string()}, copied);
    ASSERT_TRUE(window.started());
    // A display that cannot be reached yields nothing, and Eventually then simply tries again.
    const auto showsCaption = [&] {
        const auto titles = WindowTitlesOf(display, window.pid());
        return titles &&
               std::find(titles->begin(), titles->end(), kCopiedProgramCaption) != titles->end();
    };
    EXPECT_TRUE(Eventually(showsCaption, std::chrono::seconds(30)))
        << "the copy's window does not show the caption from the zorim.txt beside it";
}

std::optional<std::vector<std::string>> WindowTitlesOf(const std::string& display, pid_t pid) {
    // xcb_connect hands back a connection object even when it fails, so xcb_disconnect below runs
    // on every path.
    xcb_connection_t* x = xcb_connect(display.c_str(), nullptr);
    std::optional<std::vector<std::string>> titles;
    if (xcb_connection_has_error(x) == 0) {
        const xcb_atom_t pidAtom = Atom(x, "_NET_WM_PID");
        const xcb_atom_t nameAtom = Atom(x, "_NET_WM_NAME");
        const xcb_atom_t utf8 = Atom(x, "UTF8_STRING");
        std::vector<xcb_window_t> windows;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x)); it.rem != 0;
             xcb_screen_next(&it)) {
            CollectWindows(x, it.data->root, windows);
        }
        // The result is filled in only once the connection works. An empty list therefore means
        // the display answered but the process shows no titled window.
        titles.emplace();
        for (const xcb_window_t window : windows) {
            const auto owner = Property(x, window, pidAtom, XCB_ATOM_CARDINAL);
            std::uint32_t ownerPid = 0;
            // _NET_WM_PID is one 32-bit CARDINAL. Anything other than exactly 4 bytes is skipped,
            // and memcpy reads the value without assuming alignment.
            if (!owner || owner->size() != sizeof ownerPid) continue;
            std::memcpy(&ownerPid, owner->data(), sizeof ownerPid);
            if (static_cast<pid_t>(ownerPid) != pid) continue;
            auto title = Property(x, window, nameAtom, utf8);
            if (!title) title = Property(x, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (title) titles->push_back(*title);
        }
    }
    xcb_disconnect(x);
    return titles;
}

}  // namespace zorim::test
