// Start-up and close of the main window: the settings file and the two check boxes.

#include <utility>

#include "platform/text.h"
#include "rotation/rotation.h"

namespace zorim {

namespace {

constexpr const char* kNoWallpaper = "NoWallPaper";

}  // namespace

Rotation::Rotation(platform::System& system, MainView& view, RotationState start)
    : m_system(system), m_view(view), m_state(std::move(start)) {}

void Rotation::ReportError(const RuntimeError& error, const std::string& tag) {
    m_view.MsgBox(std::to_string(error.number()) + " " + error.description() + tag);
}

void Rotation::ReadStoredNumbers() {
    // Each stored integer must fit in 16 bits; one that does not stops the reading here, before
    // its variable is touched.
    const auto readInt = [this](const char* key, std::int32_t defaultValue) {
        return Int16::Narrow(
            m_system.GetPrivateProfileIntA(kSettingsSection, key, defaultValue, kSettingsFile));
    };
    m_state.settings.ChangingInterval = readInt("ChangingInterval", 60);
    m_state.settings.ChangeOnLoad = readInt("ChangeOnLoad", 0);
    m_state.settings.RandomChange = readInt("RandomChange", -1);
    m_state.window.PendingLastBitmap = readInt("LastBitmap", 0);
}

void Rotation::ReadBitmapPath() {
    m_state.settings.BitmapPath = m_system.GetPrivateProfileStringA(
        kSettingsSection, "BitmapPath", m_system.DefaultBitmapFolder(), kSettingsFile);
}

void Rotation::Form_Load() {
    try {
        m_view.Repaint();

        ReadStoredNumbers();
        LoadCaptions();
        m_view.SetValue(CheckBox::chkRandom, m_state.settings.RandomChange.get() == -1 ? 1 : 0);
        ReadBitmapPath();

        const std::string wallpaper =
            m_system.GetProfileStringA("Desktop", "Wallpaper", kNoWallpaper);
        // A wallpaper that the system itself provides is left alone; any other is set again.
        if (!m_system.IsSystemWallpaper(wallpaper)) {
            const int result = m_system.SystemParametersInfoA(
                platform::SPI_SETDESKWALLPAPER, 0, wallpaper,
                platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE);
            if (result == 0) {
                m_view.MsgBox("Changing the wallpaper to " + wallpaper + " wasn't successfull!");
            }
        }

        const std::string separator = m_system.PathSeparator();
        const auto lastSeparator = wallpaper.rfind(separator);
        const std::string name = lastSeparator == std::string::npos
                                     ? wallpaper
                                     : wallpaper.substr(lastSeparator + separator.size());
        if (!platform::EqualIgnoringAsciiCase(name, kNoWallpaper)) ShowCaption(name);

        ShowCurrentPath();
        m_view.SetText(TextBox::txtMinutes, Str(m_state.settings.ChangingInterval));

        if (m_state.settings.ChangeOnLoad.get() == -1) {
            ChangeWallpaper();
            m_view.SetValue(CheckBox::chkChangeOnLoad, 1);
            m_state.window.CloseOnTimer = -1;
        } else {
            m_view.SetValue(CheckBox::chkChangeOnLoad, 0);
        }
    } catch (const RuntimeError& error) {
        ReportError(error, " (in Form_Load)");
    }
}

void Rotation::Form_Unload(CloseReason reason) {
    // A setting that the start-up did not read (it stopped early) and that the run did not set
    // keeps its stored text. All keys go to the system in one write, so that where the store
    // can (on Linux, one replacement of the file) a crash or a full disk never leaves half of
    // them written; Windows's profile calls write them one by one.
    std::vector<std::pair<std::string, std::string>> entries;
    if (m_state.settings.BitmapPath.assigned())
        entries.emplace_back("BitmapPath", m_state.settings.BitmapPath);
    if (m_state.settings.ChangeOnLoad.assigned()) {
        entries.emplace_back("ChangeOnLoad", Str(m_state.settings.ChangeOnLoad));
    }
    if (m_state.settings.ChangingInterval.assigned()) {
        entries.emplace_back("ChangingInterval", Str(m_state.settings.ChangingInterval));
    }
    if (m_state.settings.RandomChange.assigned()) {
        entries.emplace_back("RandomChange", Str(m_state.settings.RandomChange));
    }
    if (m_state.window.PendingLastBitmap.assigned() || m_state.window.SavedIndex.assigned()) {
        entries.emplace_back("LastBitmap", Str(m_state.window.SavedIndex));
    }
    if (entries.empty()) return;

    // The window closes all the same; a save that failed is said aloud, never lost in silence.
    const platform::ProfileWriteResult result =
        m_system.WritePrivateProfileStrings(kSettingsSection, entries, kSettingsFile);
    if (!result.ok() && reason == CloseReason::User) {
        m_view.MsgBox("Your settings could not be saved to " + result.file + ": " + result.reason +
                      ".");
    }
}

bool Rotation::StoredToEndItself() {
    return m_system.GetPrivateProfileIntA(kSettingsSection, "ChangeOnLoad", 0, kSettingsFile) == -1;
}

bool Rotation::ChangeOnce() {
    try {
        ReadStoredNumbers();
        ReadBitmapPath();
    } catch (const RuntimeError& error) {
        ReportError(error, " (in ChangeOnce)");
        return false;
    }
    const bool changed = ChangeWallpaper();
    // Nobody is there to answer a box: as at the session's end, a save that fails is said by the
    // system's line on standard error alone.
    Form_Unload(CloseReason::SessionEnd);
    return changed;
}

void Rotation::chkRandom_Click() {
    m_state.settings.RandomChange = m_view.Value(CheckBox::chkRandom) == 0 ? 0 : -1;
}

void Rotation::chkChangeOnLoad_Click() {
    if (m_view.Value(CheckBox::chkChangeOnLoad) == 0) {
        m_state.settings.ChangeOnLoad = 0;
        m_state.window.CloseOnTimer = 0;
    } else {
        m_state.settings.ChangeOnLoad = -1;
        m_state.window.CloseOnTimer = -1;
    }
}

}  // namespace zorim
