#pragma once

#include "environment.h"
#include "profile_file.h"
#include "wallpaper_backend.h"

namespace zorim::platform {

// The wallpaper of a session without a supported desktop: the path is kept in a profile file of
// its own ("Desktop" / "Wallpaper" in zorim-desktop.ini in the settings folder), so the program
// runs end to end anywhere. Other backends use it to remember what they set where the desktop
// cannot give a path back.
class BuiltinWallpaper : public WallpaperBackend {
public:
    explicit BuiltinWallpaper(const Environment& environment);

    std::string Name() const override { return "built-in"; }
    std::string Describe() const override;
    bool Set(const std::string& path) override;
    std::optional<std::string> Current() override;

    // Stores the path without looking at the file, and with it a backend's own keys (what it
    // needs to know of the wallpaper it set), in one replacement of the file.
    ProfileFile::WriteResult Record(const std::string& path,
                                    std::vector<ProfileFile::Entry> alongside = {});
    // A backend's own key stored with the path; nothing when it is missing.
    std::optional<std::string> Alongside(std::string_view key) const;

    const std::filesystem::path& file() const { return m_record.path(); }

private:
    ProfileFile m_record;
};

// True when the file exists, can be read and starts like a Windows bitmap ("BM").
bool IsReadableBitmap(const std::string& path);

}  // namespace zorim::platform
