// The profile store's read-modify-write round trip as a property. An input is
// "section NUL key NUL value NUL file": the file is stored, the value written under the key, and
// then the value must read back identical, every other line of the file must be kept in its
// place, and writing the same value again must leave the file untouched.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/posix/profile_file.h"

namespace {

// Section and key names as the program uses them: letters, digits and a few marks. Names with
// "=", "]", blanks at their ends or line breaks are not names the store can keep.
std::string Name(std::string_view bytes, const char* fallback) {
    std::string name;
    for (const char c : bytes) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-') {
            name += c;
        }
    }
    return name.empty() ? fallback : name;
}

std::string_view Field(std::string_view& input) {
    const auto end = input.find('\0');
    const std::string_view field = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return field;
}

// Lines as the store sees them: split at "\n", a last line without one included.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        lines.emplace_back(text.substr(0, newline));
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zorim::platform::ProfileFile;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string section = Name(Field(input), "Settings");
    const std::string key = Name(Field(input), "BitmapPath");
    const std::string value(Field(input));
    const std::string before(input);

    const auto path = zorim::fuzz::ScratchFolder() / "Zorim.INI";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    const ProfileFile profile(path, ProfileFile::Durability::Unsynced);
    Check(profile.Write(section, key, value).ok());
    Check(profile.Read(section, key) == value);

    // The new lines are the old ones with at most one line replaced (the key's), or with at most
    // three added in one place (a key, or a blank line, a section header and a key).
    const std::string after = Contents(path);
    const auto oldLines = Lines(before);
    const auto newLines = Lines(after);
    std::size_t prefix = 0;
    while (prefix < oldLines.size() && prefix < newLines.size() &&
           oldLines[prefix] == newLines[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < oldLines.size() - prefix && suffix < newLines.size() - prefix &&
           oldLines[oldLines.size() - 1 - suffix] == newLines[newLines.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t removed = oldLines.size() - prefix - suffix;
    const std::size_t added = newLines.size() - prefix - suffix;
    Check(removed == 0 ? added <= 3 : removed == 1 && added == 1);
    if (removed == 1) Check(oldLines[prefix].find('=') != std::string::npos);

    Check(profile.Write(section, key, value).ok());
    Check(Contents(path) == after);
    return 0;
}
