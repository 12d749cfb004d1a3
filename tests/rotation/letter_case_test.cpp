#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix/profile_file.h"
#include "platform/text.h"
#include "support/fakes.h"
#include "support/sandbox.h"
#include "support/scoped_locale.h"

namespace zorim::test {
namespace {

namespace fs = std::filesystem;

// The whole run under each locale: the settings file, its keys and the caption file are found in
// any letter case, and captions are looked up by Unicode's folding, the same everywhere.
class RotationLetterCaseTest : public UnderEachLocale {
protected:
    Sandbox sandbox;
    TempDir program;
};

TEST_P(RotationLetterCaseTest, SettingsAndCaptionsAreFoundInAnyCase) {
    const fs::path settings = sandbox.configFolder() / "zorim.ini";
    WriteFile(settings, "[settings]\nchanginginterval=7\nrandomchange=0\n");
    WriteFile(program.path() / "ZORIM.TXT",
              "WINTER.BMP\tSnow\nKIŞ.BMP\tKar\nÉTÉ.BMP\tSummer\nbIg.bmp\tBig\n");
    const fs::path wallpaper = sandbox.home() / "Winter.bmp";
    WriteBitmap(wallpaper);
    platform::ProfileFile(sandbox.configFolder() / "zorim-desktop.ini")
        .Write("Desktop", "Wallpaper", wallpaper.string());

    RotationRig rig(sandbox.environment);
    rig.system.programFolder = program.path().string();
    rig.rotation.Form_Load();
    EXPECT_EQ(rig.view.texts[TextBox::txtMinutes], "7");
    EXPECT_EQ(rig.rotation.state().settings.RandomChange.get(), 0);
    EXPECT_EQ(rig.view.title, "Snow");  // the wallpaper found at start, Winter.bmp
    EXPECT_TRUE(rig.view.messages.empty());

    const std::pair<const char*, const char*> lookups[] = {
        {"winter.bmp", "Snow (winter.bmp)."},    {"kiş.bmp", "Kar (kiş.bmp)."},
        {"kış.bmp", "(No caption for kış.bmp)"}, {"été.bmp", "Summer (été.bmp)."},
        {"BIG.BMP", "Big (BIG.BMP)."},
    };
    for (const auto& [name, caption] : lookups) {
        rig.rotation.ShowCaption(name);
        EXPECT_EQ(rig.view.texts[TextBox::txtBitmapCaption], caption);
    }

    // The close writes into the same file, each key where it stands.
    rig.view.texts[TextBox::txtMinutes] = "9";
    rig.rotation.txtMinutes_Change();
    rig.rotation.Form_Unload();
    std::string written = ReadFile(settings);
    for (char& c : written) c = platform::AsciiLower(c);
    EXPECT_EQ(written.rfind("[settings]\nchanginginterval=9\nrandomchange=0\n", 0), 0u) << written;
    EXPECT_EQ(written.find("changinginterval", 1), written.rfind("changinginterval")) << written;
    EXPECT_FALSE(fs::exists(sandbox.configFolder() / "Zorim.INI"));
}

INSTANTIATE_TEST_SUITE_P(Locales, RotationLetterCaseTest, ::testing::ValuesIn(kCaseLocales),
                         LocaleTestName);

}  // namespace
}  // namespace zorim::test
