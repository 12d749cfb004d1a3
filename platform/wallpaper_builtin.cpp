/*
 * Instead of changing any desktop, keeps the wallpaper's path in zorim-desktop.ini in the
 * configuration folder, under section Desktop and key Wallpaper. Set writes the path there and
 * Current reads it back.
 */
#include "wallpaper_builtin.h"

#include <fstream>

namespace zorim::platform {

namespace {

constexpr const char* kSection = "Desktop";
constexpr const char* kKey = "Wallpaper";
}  // namespace

BuiltinWallpaper::BuiltinWallpaper(const Environment& environment)
    : m_record(std::filesystem::path(ConfigFolder(environment)) / "zorim-desktop.ini",
               ProfileFile::Durability::Unsynced) {}

std::string BuiltinWallpaper::Describe() const {
    return "built-in (no supported desktop found; the wallpaper is kept in " +
           m_record.path().string() + ")";
}

bool BuiltinWallpaper::Set(const std::string& path) {
    // The empty path clears the wallpaper and needs no check. Any other path must name a file
    // whose first two bytes are "BM"; a shorter file fails the read and is refused.
    if (!path.empty() && !IsReadableBitmap(path)) return false;
    return Record(path);
}

std::optional<std::string> BuiltinWallpaper::Current() {
    // A desktop that never had a wallpaper holds none: the empty text.
    return m_record.Read(kSection, kKey).value_or("");
}

bool BuiltinWallpaper::Record(const std::string& path) {
    return m_record.Write(kSection, kKey, path).ok();
}

bool IsReadableBitmap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, sizeof magic) && magic[0] == 'B' && magic[1] == 'M';
}

}  // namespace zorim::platform
