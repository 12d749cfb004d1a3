#include "platform/linux/desktops/wallpaper_gsettings.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <tuple>

#include "support/awkward_names.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;
using platform::Drawer;
using platform::GSettingsFamily;
using platform::GSettingsWallpaper;

// The program that draws the wallpaper of each family's main desktop, and the name it owns on the
// session bus.
struct FamilyDrawer {
    GSettingsFamily family;
    Drawer drawer;
    const char* busName;
};
constexpr FamilyDrawer kDrawers[] = {
    {GSettingsFamily::Gnome, Drawer::GnomeShell, "org.gnome.Shell"},
    {GSettingsFamily::Cinnamon, Drawer::Cinnamon, "org.Cinnamon"},
    {GSettingsFamily::Mate, Drawer::Mate, "org.mate.SettingsDaemon"},
};

Drawer DrawerOf(GSettingsFamily family) {
    for (const FamilyDrawer& known : kDrawers) {
        if (known.family == family) return known.drawer;
    }
    return Drawer::Unknown;
}

// GSettings with its keyfile backend in the sandbox's settings folder, and the schemas that the
// desktops' Debian packages install. The settings are all these tests look at: on a session bus
// of its own, the test stands in for each desktop's drawer by owning its name, and the real
// drawers are tested on screen.
class GSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* schema : {"org.gnome.desktop.background",
                                   "org.cinnamon.desktop.background", "org.mate.background"}) {
            if (!fs::exists(std::string("/usr/share/glib-2.0/schemas/") + schema +
                            ".gschema.xml")) {
                GTEST_SKIP() << "schema " << schema << " is not installed (scripts/setup.sh test)";
            }
        }
        if (!ProgramExists("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing";
        auto& variables = sandbox.environment.variables;
        variables["GSETTINGS_BACKEND"] = "keyfile";
        variables["XDG_DATA_DIRS"] = "/usr/share";
        variables["XDG_DATA_HOME"] = (sandbox.home() / "data").string();
        variables.erase("GSETTINGS_SCHEMA_DIR");
        variables.erase("DISPLAY");
        session = std::make_unique<DesktopSession>(sandbox.environment);
        ASSERT_TRUE(session->StartBus()) << "the private bus did not start";
        drawers = std::make_unique<BusClient>(sandbox.environment);
        for (const FamilyDrawer& known : kDrawers) ASSERT_TRUE(drawers->Own(known.busName));
        bitmap = (folder.path() / "sea.bmp").string();
        WriteBitmap(bitmap);
    }

    void LoaderReadsBmp(bool reads) {
        sandbox.environment.variables["ZORIM_IMAGE_LOADER_READS_BMP"] = reads ? "1" : "0";
    }
    fs::path keyfile() const { return sandbox.configFolder() / "glib-2.0/settings/keyfile"; }
    fs::path copies() const { return sandbox.cacheFolder() / "zorim/wallpapers"; }
    int CopyCount() const {
        int count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(copies(), error)) {
            count += entry.path().extension() == ".png" ? 1 : 0;
        }
        return count;
    }
    // The value stored for the key in the keyfile's group, quotes included, or "<none>".
    std::string Stored(const std::string& group, const std::string& key) const {
        GKeyFile* file = g_key_file_new();
        std::string value = "<none>";
        if (g_key_file_load_from_file(file, keyfile().c_str(), G_KEY_FILE_NONE, nullptr)) {
            gchar* text = g_key_file_get_value(file, group.c_str(), key.c_str(), nullptr);
            if (text != nullptr) value = text;
            g_free(text);
        }
        g_key_file_free(file);
        return value;
    }
    // Builds a schema folder of our own from the given schema XML.
    std::string CompileSchemas(const std::string& xml) {
        if (!ProgramExists("glib-compile-schemas")) return "";
        const fs::path dir = folder.path() / "schemas";
        WriteFile(dir / "test.gschema.xml", xml);
        ChildProcess compiler({"glib-compile-schemas", dir.string()}, sandbox.environment);
        return compiler.Wait() == 0 ? dir.string() : "";
    }

    Sandbox sandbox;
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<BusClient> drawers;
    TempDir folder;
    std::string bitmap;
};

// Both answers of the image loader: it reads BMP (the desktop gets the bitmap itself) or it
// does not (the desktop gets a PNG copy). Either way the program reads back its bitmap.
TEST_F(GSettingsTest, EachFamilyWritesItsKeysAndReadsBackTheBitmap) {
    struct Case {
        GSettingsFamily family;
        const char* group;
        const char* key;
        bool uri;
        const char* darkKey;  // or nullptr when the desktop has none
    };
    const Case cases[] = {
        {GSettingsFamily::Gnome, "org/gnome/desktop/background", "picture-uri", true,
         "picture-uri-dark"},
        {GSettingsFamily::Cinnamon, "org/cinnamon/desktop/background", "picture-uri", true,
         nullptr},
        {GSettingsFamily::Mate, "org/mate/desktop/background", "picture-filename", false, nullptr},
    };
    for (const bool readsBmp : {true, false}) {
        LoaderReadsBmp(readsBmp);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.group) + (readsBmp ? ", reads BMP" : ", reads no BMP"));
            GSettingsWallpaper wallpaper(c.family, "Desktop", DrawerOf(c.family),
                                         sandbox.environment);
            ASSERT_TRUE(wallpaper.Set(bitmap)) << wallpaper.Describe();
            EXPECT_EQ(wallpaper.Current(), bitmap);

            const std::string stored = Stored(c.group, c.key);
            ASSERT_GT(stored.size(), 2u);
            const std::string value = stored.substr(1, stored.size() - 2);  // no GVariant quotes
            const std::string file = c.uri ? value.substr(7) : value;
            EXPECT_EQ(value.rfind(c.uri ? "file:///" : "/", 0), 0u) << value;
            if (readsBmp) {
                EXPECT_EQ(file, bitmap);
            } else {
                EXPECT_EQ(fs::path(file).parent_path(), copies());
                EXPECT_EQ(ReadFile(file).substr(0, 4), "\x89PNG");
            }
            if (c.darkKey != nullptr) {
                EXPECT_EQ(Stored(c.group, c.darkKey), stored);
            }
        }
        EXPECT_EQ(CopyCount(), readsBmp ? 0 : 1);  // one copy serves every desktop
    }
    EXPECT_EQ(Stored("org/cinnamon/desktop/background", "picture-uri-dark"), "<none>");
}

TEST_F(GSettingsTest, AMissingFileOrNoBitmapIsRefusedAndLeavesNothingBehind) {
    WriteFile(folder.path() / "fake.bmp", "GIF89a not a bitmap");
    WriteFile(folder.path() / "broken.bmp", "BM but nothing after the magic");
    fs::create_directory(folder.path() / "folder.bmp");
    for (const bool readsBmp : {true, false}) {
        LoaderReadsBmp(readsBmp);
        GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                     sandbox.environment);
        for (const char* name : {"missing.bmp", "fake.bmp", "broken.bmp", "folder.bmp"}) {
            EXPECT_FALSE(wallpaper.Set((folder.path() / name).string())) << name;
        }
    }
    EXPECT_EQ(Stored("org/gnome/desktop/background", "picture-uri"), "<none>");
    EXPECT_EQ(CopyCount(), 0);
}

TEST_F(GSettingsTest, PictureOptionsChangeOnlyFromNone) {
    for (const auto& [before, after] :
         {std::pair{"'none'", "'zoom'"}, std::pair{"'centered'", "'centered'"},
          std::pair{"<none>", "<none>"}}) {
        SCOPED_TRACE(before);
        std::string text = "[org/gnome/desktop/background]\n";
        if (std::string(before) != "<none>")
            text += std::string("picture-options=") + before + "\n";
        WriteFile(keyfile(), text);
        GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                     sandbox.environment);
        ASSERT_TRUE(wallpaper.Set(bitmap));
        EXPECT_EQ(Stored("org/gnome/desktop/background", "picture-options"), after);
    }
}

TEST_F(GSettingsTest, TheSameBitmapIsConvertedOnceUntilItChanges) {
    LoaderReadsBmp(false);
    GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                 sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const std::string first = Stored("org/gnome/desktop/background", "picture-uri");
    ASSERT_TRUE(wallpaper.Set(bitmap));
    EXPECT_EQ(Stored("org/gnome/desktop/background", "picture-uri"), first);
    EXPECT_EQ(CopyCount(), 1);

    // A bitmap rewritten on disk gets a copy of a fresh name, which the desktop takes for a
    // change; the stale copy, which the desktop showed until then, is left to the pruning.
    WriteFile(bitmap, ReadFile(bitmap) + std::string(2, '\0'));
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const std::string second = Stored("org/gnome/desktop/background", "picture-uri");
    EXPECT_NE(second, first);
    EXPECT_EQ(CopyCount(), 2);
    EXPECT_TRUE(fs::exists(second.substr(8, second.size() - 9)));  // 'file://...'
    EXPECT_EQ(wallpaper.Current(), bitmap);
}

TEST_F(GSettingsTest, CurrentGivesWhatTheDesktopShowsAsALocalPath) {
    struct Case {
        const char* stored;
        std::optional<std::string> current;
    };
    const Case cases[] = {
        {"'file:///usr/share/backgrounds/a%20b%C3%A9.png'",
         "/usr/share/backgrounds/a b\xC3\xA9.png"},
        {"'https://example.org/a.png'", std::nullopt},
        {"''", ""},  // no picture set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile(keyfile(),
                  std::string("[org/gnome/desktop/background]\npicture-uri=") + c.stored + "\n");
        GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                     sandbox.environment);
        EXPECT_EQ(wallpaper.Current(), c.current);
    }
}

// Another program writes the store between two calls: the settings take its change in before
// they read or write again, so the next set keeps what the other program wrote.
TEST_F(GSettingsTest, AnotherProgramsChangeIsTakenInAndKept) {
    GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                 sandbox.environment);
    ASSERT_TRUE(wallpaper.Set(bitmap));
    const std::string other = (folder.path() / "other.bmp").string();
    WriteBitmap(other);
    gchar* uri = g_filename_to_uri(other.c_str(), nullptr, nullptr);
    WriteFile(keyfile(), "[org/gnome/desktop/background]\npicture-uri='" + std::string(uri) +
                             "'\n[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n");
    g_free(uri);

    EXPECT_TRUE(Eventually([&] { return wallpaper.Current() == other; }, std::chrono::seconds(5)));
    ASSERT_TRUE(wallpaper.Set(bitmap));
    EXPECT_EQ(Stored("org/gnome/desktop/interface", "color-scheme"), "'prefer-dark'");
    EXPECT_EQ(wallpaper.Current(), bitmap);
}

TEST_F(GSettingsTest, AwkwardNamesComeBackExactlyAndRunNothing) {
    // MATE's plain path must be UTF-8: a name that is not goes as a copy even where the image
    // loader reads BMP.
    for (const bool readsBmp : {true, false}) {
        LoaderReadsBmp(readsBmp);
        for (const GSettingsFamily family : {GSettingsFamily::Gnome, GSettingsFamily::Mate}) {
            GSettingsWallpaper wallpaper(family, "Desktop", DrawerOf(family), sandbox.environment);
            ExpectAwkwardNamesComeBackExactly(wallpaper, wallpaper, folder.path(), sandbox.home());
        }
    }
}

TEST_F(GSettingsTest, GnomeIsHandedOnlyUtf8Names) {
    // GNOME Shell shows no picture whose name is not UTF-8: such a bitmap goes as a copy even
    // where the image loader reads BMP. Cinnamon keeps the name.
    LoaderReadsBmp(true);
    for (const auto& [family, name, copied] :
         {std::tuple{GSettingsFamily::Gnome, "\xC3\xA9t\xC3\xA9.bmp", false},
          std::tuple{GSettingsFamily::Gnome, "latin1 \xE9t\xE9.bmp", true},
          std::tuple{GSettingsFamily::Cinnamon, "latin1 \xE9t\xE9.bmp", false}}) {
        SCOPED_TRACE(name);
        const std::string path = (folder.path() / name).string();
        WriteBitmap(path);
        GSettingsWallpaper wallpaper(family, "Desktop", DrawerOf(family), sandbox.environment);
        ASSERT_TRUE(wallpaper.Set(path));
        EXPECT_EQ(wallpaper.Current(), path);
        const std::string group = family == GSettingsFamily::Gnome
                                      ? "org/gnome/desktop/background"
                                      : "org/cinnamon/desktop/background";
        const std::string stored = Stored(group, "picture-uri");
        gchar* file =
            g_filename_from_uri(stored.substr(1, stored.size() - 2).c_str(), nullptr, nullptr);
        ASSERT_NE(file, nullptr) << stored;
        EXPECT_EQ(fs::path(file).parent_path() == copies(), copied) << stored;
        g_free(file);
    }
}

TEST_F(GSettingsTest, MissingSchemaOrKeyIsRefusedWithoutACrash) {
    // No schemas at all.
    sandbox.environment.variables["XDG_DATA_DIRS"] = (folder.path() / "nothing").string();
    GSettingsWallpaper none(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                            sandbox.environment);
    EXPECT_FALSE(none.Set(bitmap));
    EXPECT_EQ(none.Current(), std::nullopt);
    EXPECT_NE(none.Describe().find("org.gnome.desktop.background is not installed"),
              std::string::npos);

    // An older GNOME without the dark key, and a MATE schema without its picture key.
    const std::string schemas = CompileSchemas(R"(<schemalist>
  <schema id="org.gnome.desktop.background" path="/org/gnome/desktop/background/">
    <key name="picture-uri" type="s"><default>''</default></key>
  </schema>
  <schema id="org.mate.background" path="/org/mate/desktop/background/">
    <key name="picture-filename" type="i"><default>0</default></key>
  </schema>
</schemalist>)");
    if (schemas.empty()) GTEST_SKIP() << "glib-compile-schemas is missing (libglib2.0-bin)";
    sandbox.environment.variables["GSETTINGS_SCHEMA_DIR"] = schemas;

    GSettingsWallpaper older(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                             sandbox.environment);
    EXPECT_TRUE(older.Set(bitmap));
    EXPECT_EQ(older.Current(), bitmap);
    EXPECT_EQ(Stored("org/gnome/desktop/background", "picture-uri-dark"), "<none>");

    GSettingsWallpaper mate(GSettingsFamily::Mate, "MATE", Drawer::Mate, sandbox.environment);
    EXPECT_FALSE(mate.Set(bitmap));
    EXPECT_EQ(mate.Current(), std::nullopt);

    GSettingsWallpaper cinnamon(GSettingsFamily::Cinnamon, "Cinnamon", Drawer::Cinnamon,
                                sandbox.environment);
    EXPECT_FALSE(cinnamon.Set(bitmap));  // not in this folder, nor in the empty data folders
}

// The settings take a picture whether or not anything shows it: with the desktop's drawer not
// running (a session bus where nobody owns its name), a set fails with the reason and leaves the
// settings and the copies as they were. So it does where no bus can be asked at all.
TEST_F(GSettingsTest, WithNoDrawerRunningTheSetFailsWithTheReason) {
    LoaderReadsBmp(false);  // a copy would be made for the desktop
    ASSERT_TRUE(session->StartBus()) << "the second private bus did not start";
    platform::Environment noBus = sandbox.environment;
    noBus.variables.erase("DBUS_SESSION_BUS_ADDRESS");
    noBus.variables["XDG_RUNTIME_DIR"] = folder.path().string();
    struct Case {
        GSettingsFamily family;
        const platform::Environment& environment;
        const char* group;
        const char* key;
        const char* reason;  // said on standard error after the desktop's name
    };
    const Case cases[] = {
        {GSettingsFamily::Gnome, sandbox.environment, "org/gnome/desktop/background", "picture-uri",
         "GNOME Shell, which draws the wallpaper, is not running (no owner of org.gnome.Shell on "
         "the session bus): the picture would not be seen\n"},
        {GSettingsFamily::Cinnamon, sandbox.environment, "org/cinnamon/desktop/background",
         "picture-uri",
         "Cinnamon, which draws the wallpaper, is not running (no owner of org.Cinnamon on the "
         "session bus): the picture would not be seen\n"},
        {GSettingsFamily::Mate, sandbox.environment, "org/mate/desktop/background",
         "picture-filename",
         "caja's desktop (or mate-settings-daemon), which draws the wallpaper, is not running (no "
         "owner of org.mate.SettingsDaemon on the session bus; no desktop window of class Caja "
         "and no X display): the picture would not be seen\n"},
        {GSettingsFamily::Gnome, noBus, "org/gnome/desktop/background", "picture-uri",
         "cannot tell whether GNOME Shell, which draws the wallpaper, is running: no session bus "
         "was found (DBUS_SESSION_BUS_ADDRESS is not set)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        GSettingsWallpaper wallpaper(c.family, "Desktop", DrawerOf(c.family), c.environment);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(wallpaper.Set(bitmap));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("zorim: Desktop: ") + c.reason);
        EXPECT_EQ(Stored(c.group, c.key), "<none>");
    }
    EXPECT_EQ(CopyCount(), 0);
}

TEST_F(GSettingsTest, SettingsKeptOnlyInMemoryAreRefused) {
    sandbox.environment.variables["GSETTINGS_BACKEND"] = "memory";
    GSettingsWallpaper wallpaper(GSettingsFamily::Gnome, "GNOME", Drawer::GnomeShell,
                                 sandbox.environment);
    EXPECT_FALSE(wallpaper.Set(bitmap));
    EXPECT_NE(wallpaper.Describe().find("refused"), std::string::npos);
}

}  // namespace
}  // namespace zorim::test
