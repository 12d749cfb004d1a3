#include "platform/linux/x11/wallpaper_x11.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/awkward_names.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::X11Wallpaper;

// A bare X session: an Xvfb of the test's own, with no desktop and no window manager.
template <int kWidth, int kHeight>
class BareXSession : public ::testing::Test {
protected:
    BareXSession() = default;
    explicit BareXSession(const XScreen& kind) : server(sandbox.environment, kind) {}

    void SetUp() override {
        if (server.display().empty()) GTEST_SKIP() << server.problem();
        sandbox.environment.variables["DISPLAY"] = server.display();
        x = xcb_connect(server.display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(x), 0);
        screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        bitmap = (folder.path() / "sea.bmp").string();
        WriteBitmap(bitmap);
    }
    void TearDown() override {
        if (x != nullptr) xcb_disconnect(x);
    }

    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
    // The pixmap a root window property names (on the first screen unless told), or 0.
    xcb_pixmap_t Published(const char* name, xcb_window_t root = XCB_NONE) {
        if (root == XCB_NONE) root = screen->root;
        auto* reply = xcb_get_property_reply(
            x, xcb_get_property(x, 0, root, Atom(name), XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t pixmap = 0;
        if (reply != nullptr && xcb_get_property_value_length(reply) == 4) {
            std::memcpy(&pixmap, xcb_get_property_value(reply), 4);
        }
        std::free(reply);
        return pixmap;
    }
    bool Exists(xcb_drawable_t drawable) {
        xcb_generic_error_t* error = nullptr;
        std::free(xcb_get_geometry_reply(x, xcb_get_geometry(x, drawable), &error));
        std::free(error);
        return error == nullptr;
    }
    // The 0xRRGGBB colour at a point of a drawable.
    std::uint32_t Pixel(xcb_drawable_t drawable, int px, int py) {
        auto* reply = xcb_get_image_reply(
            x,
            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(px),
                          static_cast<std::int16_t>(py), 1, 1, ~0u),
            nullptr);
        std::uint32_t pixel = 0;
        if (reply != nullptr) std::memcpy(&pixel, xcb_get_image_data(reply), 4);
        std::free(reply);
        return pixel & 0xffffff;
    }
    // The corners of the test bitmap, scaled to cover the area (the screen by default).
    void ExpectSeaBitmapOn(xcb_drawable_t drawable, int left = 0, int width = kWidth) {
        const int right = left + width - 1;
        EXPECT_EQ(Pixel(drawable, left, 0), 0x0000ffu) << left;             // blue, top left
        EXPECT_EQ(Pixel(drawable, right, 0), 0xffffffu) << left;            // white, top right
        EXPECT_EQ(Pixel(drawable, left, kHeight - 1), 0xff0000u) << left;   // red, bottom left
        EXPECT_EQ(Pixel(drawable, right, kHeight - 1), 0x00ff00u) << left;  // green, bottom right
    }

    Sandbox sandbox;
    XServer server{sandbox.environment, kWidth, kHeight};
    TempDir folder;
    std::string bitmap;
    xcb_connection_t* x = nullptr;
    xcb_screen_t* screen = nullptr;
};

using X11WallpaperTest = BareXSession<64, 48>;

TEST_F(X11WallpaperTest, SetDrawsTheBitmapOnTheRootAndPublishesItsPixmap) {
    X11Wallpaper wallpaper(sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));

    const xcb_pixmap_t pixmap = Published("_XROOTPMAP_ID");
    ASSERT_NE(pixmap, 0u);
    EXPECT_EQ(Published("ESETROOT_PMAP_ID"), pixmap);
    ExpectSeaBitmapOn(pixmap);
    ExpectSeaBitmapOn(screen->root);  // what the user sees
    EXPECT_EQ(wallpaper.Current(), bitmap);
    // Kept in the built-in record, so a later run reads it back too.
    EXPECT_EQ(X11Wallpaper(sandbox.environment).Current(), bitmap);
}

TEST_F(X11WallpaperTest, ASecondSetFreesTheFirstPixmap) {
    X11Wallpaper wallpaper(sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const xcb_pixmap_t first = Published("_XROOTPMAP_ID");
    ASSERT_TRUE(Exists(first));

    ASSERT_TRUE(wallpaper.Set(bitmap));
    const xcb_pixmap_t second = Published("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_FALSE(Exists(first));
    EXPECT_TRUE(Exists(second));
}

TEST_F(X11WallpaperTest, APixmapThatAnotherClientStillOwnsIsLeftAlone) {
    // A live program that published its own background without handing it over.
    const xcb_pixmap_t theirs = xcb_generate_id(x);
    xcb_create_pixmap(x, screen->root_depth, theirs, screen->root, 4, 4);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, screen->root, Atom("_XROOTPMAP_ID"),
                        XCB_ATOM_PIXMAP, 32, 1, &theirs);
    ASSERT_TRUE(Exists(theirs));

    ASSERT_TRUE(X11Wallpaper(sandbox.environment).Set(bitmap));
    EXPECT_TRUE(Exists(theirs));
    EXPECT_EQ(xcb_connection_has_error(x), 0);
}

TEST_F(X11WallpaperTest, RefusalsLeaveTheDesktopAsItWas) {
    X11Wallpaper wallpaper(sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const xcb_pixmap_t shown = Published("_XROOTPMAP_ID");

    WriteFile(folder.path() / "fake.bmp", "GIF89a");
    const std::string bmp = ReadFile(bitmap);
    WriteFile(folder.path() / "short.bmp", bmp.substr(0, bmp.size() - 1));
    fs::create_directory(folder.path() / "folder.bmp");
    struct Case {
        const char* name;
        const char* reason;  // said on standard error
    };
    for (const Case& c :
         {Case{"missing.bmp", "it does not exist"}, Case{"fake.bmp", "it is not a bitmap"},
          Case{"short.bmp", "it ends before the last row of its picture"},
          Case{"folder.bmp", "it is a folder, not a file"}}) {
        const std::string path = (folder.path() / c.name).string();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(wallpaper.Set(path)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "zorim: cannot read " + path + ": " + c.reason + "\n");
    }
    EXPECT_EQ(Published("_XROOTPMAP_ID"), shown);
    EXPECT_EQ(wallpaper.Current(), bitmap);

    platform::Environment noServer = sandbox.environment;
    noServer.variables["DISPLAY"] = ":" + std::to_string(65000);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(X11Wallpaper(noServer).Set(bitmap));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot connect to X display :65000: "), std::string::npos) << said;
    EXPECT_EQ(wallpaper.Current(), bitmap);
}

// A read that fails in the middle of the disk (EIO), made to fail for real by strace in a Zorim of
// its own: the change fails with the system's reason, and the screen keeps its picture.
TEST_F(X11WallpaperTest, ABitmapThatCannotBeReadFailsWithTheReason) {
    if (!ProgramExists("strace")) GTEST_SKIP() << "strace is missing (scripts/setup.sh test)";
    X11Wallpaper wallpaper(sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const xcb_pixmap_t shown = Published("_XROOTPMAP_ID");
    const std::string unreadable = (folder.path() / "unreadable.bmp").string();
    WriteBitmap(unreadable);

    platform::Environment session = sandbox.environment;
    for (const char* name : {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "SWAYSOCK"}) {
        session.variables.erase(name);
    }
    // The leak check cannot run in a traced process: in the sanitizer build it would end the
    // tool with an error of its own.
    std::string& sanitizer = session.variables["ASAN_OPTIONS"];
    sanitizer += sanitizer.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    const std::optional<Finished> zorim = RunForErrors(
        {"strace", "-f", "-qq", "-o", "/dev/null", "-P", unreadable, "-e", "trace=read,pread64",
         "-e", "inject=read,pread64:error=EIO", ZORIM_SESSION_WALLPAPER_TOOL, "set", unreadable},
        session);
    ASSERT_TRUE(zorim.has_value());
    EXPECT_EQ(zorim->status, 1) << zorim->errors;
    EXPECT_NE(zorim->errors.find("zorim: cannot read " + unreadable + ": Input/output error\n"),
              std::string::npos)
        << zorim->errors;
    EXPECT_EQ(Published("_XROOTPMAP_ID"), shown);
    ExpectSeaBitmapOn(screen->root);
}

// The screen shows the bitmap, so the set succeeded: a record that cannot be written (here a
// folder stands in its place) is said on standard error, not reported as a failed set.
TEST_F(X11WallpaperTest, ARecordThatCannotBeWrittenDoesNotFailTheSet) {
    fs::create_directories(sandbox.configFolder() / "zorim-desktop.ini");
    X11Wallpaper wallpaper(sandbox.environment);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(wallpaper.Set(bitmap));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not be recorded"), std::string::npos) << said;
    ExpectSeaBitmapOn(screen->root);
    EXPECT_EQ(wallpaper.Current(), "");  // an unreadable record holds no wallpaper
}

TEST_F(X11WallpaperTest, AwkwardNamesComeBackExactlyAndRunNothing) {
    // A fresh backend reads it back: the path must outlive the object that set it.
    X11Wallpaper wallpaper(sandbox.environment);
    X11Wallpaper reader(sandbox.environment);
    ExpectAwkwardNamesComeBackExactly(wallpaper, reader, folder.path(), sandbox.home());
}

// A desktop program's window over the root hides the root's picture: the root is drawn, but the
// set fails and says which program is in the way. Windows that hide nothing do not count.
TEST_F(X11WallpaperTest, ADesktopWindowOverTheRootFailsTheSetByName) {
    struct Case {
        const char* what;
        bool desktopType;
        std::uint16_t width, height;
        bool mapped;
        bool hides;
    };
    const Case cases[] = {
        {"a desktop over the whole screen", true, 64, 48, true, true},
        {"a desktop that leaves a panel's strip", true, 64, 42, true, true},
        {"an unmapped desktop", true, 64, 48, false, false},
        {"a small window of desktop type", true, 16, 16, true, false},
        {"a full-screen window of normal type", false, 64, 48, true, false},
    };
    const xcb_atom_t type = Atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t normal = Atom("_NET_WM_WINDOW_TYPE_NORMAL");
    static const char kClass[] = "otherdesk\0OtherDesk";
    for (const Case& c : cases) {
        const xcb_window_t window = xcb_generate_id(x);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, c.width, c.height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1,
                            c.desktopType ? &desktop : &normal);
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            sizeof kClass, kClass);
        if (c.mapped) xcb_map_window(x, window);
        ASSERT_TRUE(Exists(window));  // a round trip: the server has done all of the above

        testing::internal::CaptureStderr();
        const bool set = X11Wallpaper(sandbox.environment).Set(bitmap);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(set, !c.hides) << c.what;
        EXPECT_EQ(said.find("\"otherdesk\" (\"OtherDesk\")") != std::string::npos, c.hides)
            << c.what << ": " << said;
        ExpectSeaBitmapOn(Published("_XROOTPMAP_ID"));  // the root is drawn all the same
        xcb_destroy_window(x, window);
    }
}

// Two monitors side by side on one screen: each shows the whole bitmap, scaled to cover it, where
// one picture stretched across both would show its left half on the left monitor only.
using X11TwoMonitorTest = BareXSession<640, 240>;

TEST_F(X11TwoMonitorTest, EachMonitorIsCoveredOnItsOwn) {
    if (!ProgramExists("xrandr")) GTEST_SKIP() << "xrandr is missing (scripts/setup.sh test)";
    // Xvfb's one output becomes the left monitor, and the right one has none of its own.
    ASSERT_TRUE(RunToEnd({"xrandr", "--setmonitor", "left", "320/84x240/63+0+0", "screen"},
                         sandbox.environment));
    ASSERT_TRUE(RunToEnd({"xrandr", "--setmonitor", "right", "320/84x240/63+320+0", "none"},
                         sandbox.environment));
    ASSERT_TRUE(X11Wallpaper(sandbox.environment).Set(bitmap));
    ExpectSeaBitmapOn(screen->root, 0, 320);
    ExpectSeaBitmapOn(screen->root, 320, 320);
}

// The same on an Xorg server whose monitors are real RandR outputs side by side.
class X11OutputsTest : public BareXSession<1280, 480> {
protected:
    X11OutputsTest() : BareXSession(XScreen::Xorg(2)) {}
};

TEST_F(X11OutputsTest, EachMonitorIsCoveredOnItsOwn) {
    ASSERT_TRUE(X11Wallpaper(sandbox.environment).Set(bitmap));
    ExpectSeaBitmapOn(screen->root, 0, 640);
    ExpectSeaBitmapOn(screen->root, 640, 640);
}

// A display of two X screens, each with a root window of its own.
class X11ScreensTest : public BareXSession<64, 48> {
protected:
    X11ScreensTest() : BareXSession(TwoScreens()) {}
    static XScreen TwoScreens() {
        XScreen kind{XScreen::Server::Xvfb, 1, 64, 48};
        kind.screens = 2;
        return kind;
    }
};

// Each root shows the picture, and both of its properties name the very pixmap it shows; a
// second set leaves none of the first set's pixmaps behind, on either screen.
TEST_F(X11ScreensTest, EachRootAndItsPropertiesChangeTogether) {
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(x)); it.rem != 0; xcb_screen_next(&it)) {
        roots.push_back(it.data->root);
    }
    ASSERT_EQ(roots.size(), 2u);
    X11Wallpaper wallpaper(sandbox.environment);
    std::vector<xcb_pixmap_t> before;
    for (const char* set : {"first set", "second set"}) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(wallpaper.Set(bitmap));
        std::vector<xcb_pixmap_t> shown;
        for (const xcb_window_t root : roots) {
            const xcb_pixmap_t pixmap = Published("_XROOTPMAP_ID", root);
            ASSERT_NE(pixmap, 0u);
            EXPECT_EQ(Published("ESETROOT_PMAP_ID", root), pixmap);
            ExpectSeaBitmapOn(pixmap);
            ExpectSeaBitmapOn(root);
            shown.push_back(pixmap);
        }
        EXPECT_NE(shown[0], shown[1]);
        for (const xcb_pixmap_t old : before) EXPECT_FALSE(Exists(old)) << old;
        before = shown;
    }
}

// The root's pixels, 0xRRGGBB row by row, and the shared memory segments the server has mapped.
struct Shown {
    std::vector<std::uint32_t> pixels;
    int segments = 0;
};

// The picture as a 24-bit bitmap, its rows from the bottom up as Qt writes them, or turned to
// run from the top down.
std::string BitmapOf(const QImage& picture, bool topDown) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "BMP"));
    std::string file = bytes.toStdString();
    if (!topDown) return file;
    std::uint32_t offset = 0;
    std::int32_t height = 0;
    std::memcpy(&offset, file.data() + 10, 4);
    std::memcpy(&height, file.data() + 22, 4);
    const std::size_t stride =
        (static_cast<std::size_t>(picture.width()) * 3 + 3) & ~std::size_t{3};
    std::string flipped = file.substr(0, offset);
    for (int row = height - 1; row >= 0; --row)
        flipped += file.substr(offset + stride * row, stride);
    height = -height;
    std::memcpy(flipped.data() + 22, &height, 4);
    return flipped;
}

// Sets the bitmap on an Xvfb of the given size, split into two monitors side by side when asked,
// with or without shared memory; twice, so that the first background is freed.
Shown SetOnXvfb(const std::string& bytes, int width, int height, bool twoMonitors,
                bool sharedMemory) {
    Sandbox sandbox;
    TempDir folder;
    XScreen kind{XScreen::Server::Xvfb, 1, width, height, sharedMemory};
    XServer server(sandbox.environment, kind);
    if (server.display().empty()) return {};
    sandbox.environment.variables["DISPLAY"] = server.display();
    if (twoMonitors) {
        const std::string half = std::to_string(width / 2);
        const std::string size = half + "/100x" + std::to_string(height) + "/100";
        EXPECT_TRUE(RunToEnd({"xrandr", "--setmonitor", "left", size + "+0+0", "screen"},
                             sandbox.environment));
        EXPECT_TRUE(RunToEnd({"xrandr", "--setmonitor", "right", size + "+" + half + "+0", "none"},
                             sandbox.environment));
    }
    const fs::path bitmap = folder.path() / "picture.bmp";
    WriteFile(bitmap, bytes);
    X11Wallpaper wallpaper(sandbox.environment);
    EXPECT_TRUE(wallpaper.Set(bitmap.string()));
    EXPECT_TRUE(wallpaper.Set(bitmap.string()));

    Shown shown;
    xcb_connection_t* x = xcb_connect(server.display().c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    auto* reply = xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (reply != nullptr) {
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
        shown.pixels.assign(data, data + width * height);
        for (std::uint32_t& pixel : shown.pixels) pixel &= 0xffffff;
    }
    std::free(reply);
    xcb_disconnect(x);
    std::ifstream maps("/proc/" + std::to_string(server.pid()) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        shown.segments += line.find("SYSV") != std::string::npos ? 1 : 0;
    }
    return shown;
}

// Where the server shares memory with us, the picture reaches the root through it: in bands as
// it is decoded at the screen's size (several bands here, whichever way the file's rows run), or
// shrunk while read, or scaled to each monitor as its rows come. The root shows the same pixels as
// where the image is sent, and the server keeps none of the shared memory.
TEST(X11SharedMemoryTest, TheRootShowsTheSameWithAndWithoutSharedMemory) {
    if (!ProgramExists("Xvfb") || !ProgramExists("xrandr")) {
        GTEST_SKIP() << "Xvfb or xrandr is missing (scripts/setup.sh test)";
    }
    QImage picture(600, 500, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb(x % 256, (y * 5) % 256, (x * y) % 256));
        }
    }
    struct Case {
        const char* what;
        int width, height;
        bool topDown, twoMonitors;
    };
    const Case cases[] = {
        {"the screen's size", 600, 500, false, false},
        {"the screen's size, rows from the top down", 600, 500, true, false},
        {"twice the screen's size", 300, 250, false, false},
        {"two monitors", 400, 150, false, true},
        {"two monitors, rows from the top down", 400, 150, true, true},
        {"no whole factor of the screen's size", 400, 333, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bitmap = BitmapOf(picture, c.topDown);
        const Shown shared = SetOnXvfb(bitmap, c.width, c.height, c.twoMonitors, true);
        const Shown sent = SetOnXvfb(bitmap, c.width, c.height, c.twoMonitors, false);
        ASSERT_EQ(shared.pixels.size(), std::size_t(c.width * c.height));
        EXPECT_TRUE(shared.pixels == sent.pixels);
        EXPECT_EQ(shared.segments, 0);
        if (c.width == picture.width()) {
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    ASSERT_EQ(shared.pixels[std::size_t(y * c.width + x)],
                              picture.pixel(x, y) & 0xffffff)
                        << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zorim::test
