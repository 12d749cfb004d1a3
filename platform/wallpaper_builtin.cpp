#include "wallpaper_builtin.h"

#include <fstream>
#include <string_view>

namespace zorim::platform {

namespace {

constexpr const char* kSection = "Desktop";
constexpr const char* kKey = "Wallpaper";
// A profile value ends at the end of its line, so a path with a line break in it is kept with
// its line breaks (and its percent signs) percent-encoded behind this mark. Every other path is
// kept as it is, readable by anyone who opens the file.
constexpr std::string_view kEncodedMark = "zorim-encoded:";

std::string Encode(const std::string& path) {
    if (path.find('\n') == std::string::npos && path.rfind(kEncodedMark, 0) != 0)
        return path;
    std::string text(kEncodedMark);
    for (const char c : path) {
        if (c == '\n') {
            text += "%0A";
        } else if (c == '%') {
            text += "%25";
        } else {
            text += c;
        }
    }
    return text;
}

std::string Decode(const std::string& text) {
    if (text.rfind(kEncodedMark, 0) != 0)
        return text;
    std::string path;
    for (std::size_t i = kEncodedMark.size(); i < text.size(); ++i) {
        if (text.compare(i, 3, "%0A") == 0) {
            path += '\n';
            i += 2;
        } else if (text.compare(i, 3, "%25") == 0) {
            path += '%';
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

}  // namespace

BuiltinWallpaper::BuiltinWallpaper(const Environment& environment)
    : m_record(std::filesystem::path(ConfigFolder(environment)) / "zorim-desktop.ini") {}

std::string BuiltinWallpaper::Describe() const {
    return "built-in (no supported desktop found; the wallpaper is kept in " +
           m_record.path().string() + ")";
}

bool BuiltinWallpaper::Set(const std::string& path) {
    if (!path.empty() && !IsReadableBitmap(path))
        return false;
    return Record(path);
}

std::optional<std::string> BuiltinWallpaper::Current() {
    const std::optional<std::string> text = m_record.Read(kSection, kKey);
    if (!text)
        return std::nullopt;
    return Decode(*text);
}

bool BuiltinWallpaper::Record(const std::string& path) {
    return m_record.Write(kSection, kKey, Encode(path));
}

bool IsReadableBitmap(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[2] = {};
    return in.read(magic, sizeof magic) && magic[0] == 'B' && magic[1] == 'M';
}

}  // namespace zorim::platform
