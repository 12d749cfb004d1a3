/*
 * Keeps the wallpaper path in an unsynced profile file in the settings folder. Set checks that a
 * non-empty path is a bitmap and then records it, while Current reads it back and treats an
 * unreadable file as no wallpaper. Record and Alongside let other backends store their own keys in
 * the same section, beside the path.
 */
#include "wallpaper_builtin.h"

#include <unistd.h>

#include <cstdio>

#include "files.h"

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
    // The empty path skips the bitmap check, so "no wallpaper" is stored as an empty value.
    if (!path.empty() && !IsReadableBitmap(path)) return false;
    return Record(path).ok();
}

std::optional<std::string> BuiltinWallpaper::Current() {
    // Read also gives nothing for an unreadable file, so the value_or below turns it into no
    // wallpaper.
    if (const std::string problem = m_record.ReadProblem(); !problem.empty()) {
        std::fprintf(stderr, "zorim: cannot read %s (%s); taking it as no wallpaper\n",
                     m_record.path().c_str(), problem.c_str());
    }
    // A desktop that never had a wallpaper holds none: the empty text.
    return m_record.Read(kSection, kKey).value_or("");
}

ProfileFile::WriteResult BuiltinWallpaper::Record(const std::string& path,
                                                  std::vector<ProfileFile::Entry> alongside) {
    // The path goes first, so it and the backend's keys are written in one replacement of the
    // file.
    alongside.insert(alongside.begin(), {kKey, path});
    return m_record.Write(kSection, alongside);
}

std::optional<std::string> BuiltinWallpaper::Alongside(std::string_view key) const {
    return m_record.Read(kSection, key);
}

bool IsReadableBitmap(const std::string& path) {
    const RegularFile file(path);
    // Both bytes must come back from offset 0, so a file shorter than two bytes is refused.
    char magic[2] = {};
    return file.open() && ::pread(file.fd(), magic, sizeof magic, 0) == sizeof magic &&
           magic[0] == 'B' && magic[1] == 'M';
}

}  // namespace zorim::platform
