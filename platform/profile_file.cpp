#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "text.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

std::function<bool(const fs::path&)>& BeforeReplaceHook() {
    static std::function<bool(const fs::path&)> hook;
    return hook;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The name of a section header line "[name]", or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    return Trim(close == std::string_view::npos ? line : line.substr(0, close));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// A profile value ends with its line, so a value with a line break in it (a folder name may have
// one) is kept with its line breaks and percent signs percent-encoded behind this mark. Every
// other value is kept as it is, readable by anyone who opens the file.
constexpr std::string_view kEncodedMark = "zorim-encoded:";

std::string EncodeLineBreaks(std::string_view value) {
    const bool needed = value.find_first_of("\r\n") != std::string_view::npos ||
                        value.substr(0, kEncodedMark.size()) == kEncodedMark;
    if (!needed) return std::string(value);
    std::string text(kEncodedMark);
    for (const char c : value) {
        switch (c) {
            case '\n': text += "%0A"; break;
            case '\r': text += "%0D"; break;
            case '%': text += "%25"; break;
            default: text += c;
        }
    }
    return text;
}

std::string DecodeLineBreaks(std::string_view text) {
    if (text.substr(0, kEncodedMark.size()) != kEncodedMark) return std::string(text);
    std::string value;
    for (std::size_t i = kEncodedMark.size(); i < text.size(); ++i) {
        const std::string_view code = text.substr(i, 3);
        if (code == "%0A" || code == "%0D" || code == "%25") {
            value += code == "%0A" ? '\n' : code == "%0D" ? '\r' : '%';
            i += 2;
        } else {
            value += text[i];
        }
    }
    return value;
}

// The value of a key line as the program sees it.
std::string ValueOf(std::string_view line) {
    return DecodeLineBreaks(Unquote(ParseKeyLine(line)->value));
}

// A value that reading would change (blanks at its ends, or wrapped in quotes) is written inside
// one more pair of double quotes, so that it reads back exactly.
std::string Quoted(std::string_view value) {
    const bool needsQuotes = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                                Unquote(value).size() != value.size());
    return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

// The file's lines without their "\n"; a "\r" before it stays part of the line.
std::vector<std::string> ReadLines(const fs::path& path, bool* exists = nullptr) {
    std::ifstream in(path, std::ios::binary);
    if (exists != nullptr) *exists = static_cast<bool>(in);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    return lines;
}

// Where a key lives: the index of its section's header and of the key line itself.
struct Location {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t sectionEnd = 0;  // one past the section's last non-blank line
};

Location Find(const std::vector<std::string>& lines, std::string_view section,
              std::string_view key) {
    Location found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            if (found.section) break;  // the first matching section has ended
            if (EqualIgnoringAsciiCase(*name, section)) {
                found.section = i;
                found.sectionEnd = i + 1;
            }
            continue;
        }
        if (!found.section) continue;
        if (!Trim(lines[i]).empty()) found.sectionEnd = i + 1;
        const auto keyLine = ParseKeyLine(lines[i]);
        if (keyLine && EqualIgnoringAsciiCase(keyLine->key, key)) {
            found.key = i;
            break;
        }
    }
    return found;
}

fs::path WriteTarget(const fs::path& path) {
    std::error_code error;
    // A settings file kept as a link (dotfile managers do this) is written through the link.
    if (fs::is_symlink(path, error)) {
        const fs::path target = fs::canonical(path, error);
        if (!error) return target;
    }
    return path;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The reason of the last failed system call, for the user.
std::string LastError() {
    return std::strerror(errno);
}

ProfileFile::WriteResult ReplaceAtomically(const fs::path& path, const std::string& text,
                                           ProfileFile::Durability durability) {
    std::error_code error;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);

    std::string pattern = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return {LastError()};
    const fs::path temporary = pattern;

    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool synced = durability == ProfileFile::Durability::Synced;
    std::string reason;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, text) || (synced && ::fsync(fd) != 0)) {
        reason = LastError();
    }
    if (::close(fd) != 0 && reason.empty()) reason = LastError();
    if (reason.empty() && BeforeReplaceHook() && !BeforeReplaceHook()(temporary)) {
        reason = "interrupted";
    }
    if (reason.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) reason = LastError();
    if (!reason.empty()) {
        ::unlink(temporary.c_str());
        return {reason};
    }
    // Make the rename itself durable.
    if (!synced) return {};
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Sets one key in the file's lines; false when it held the value already.
bool SetKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
            std::string_view value) {
    // New lines follow the file's own line ends.
    const std::string eol =
        !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' ? "\r" : "";
    const std::string keyLine = std::string(key) + "=" + Quoted(EncodeLineBreaks(value)) + eol;

    const Location at = Find(lines, section, key);
    if (at.key && ValueOf(lines[*at.key]) == value) return false;
    if (at.key) {
        lines[*at.key] = keyLine;
    } else if (at.section) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at.sectionEnd), keyLine);
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(eol);
        lines.push_back("[" + std::string(section) + "]" + eol);
        lines.push_back(keyLine);
    }
    return true;
}

}  // namespace

ProfileFile::ProfileFile(fs::path path, Durability durability)
    : m_path(std::move(path)), m_durability(durability) {}

std::optional<std::string> ProfileFile::Read(std::string_view section, std::string_view key) const {
    const auto lines = ReadLines(m_path);
    const Location at = Find(lines, section, key);
    if (!at.key) return std::nullopt;
    return ValueOf(lines[*at.key]);
}

std::int32_t ProfileFile::ReadInt(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    const auto value = Read(section, key);
    return value ? ParseProfileInt(*value) : defaultValue;
}

ProfileFile::WriteResult ProfileFile::Write(std::string_view section, std::string_view key,
                                            std::string_view value) const {
    return Write(section, {Entry(key, value)});
}

ProfileFile::WriteResult ProfileFile::Write(std::string_view section,
                                            const std::vector<Entry>& entries) const {
    const fs::path target = WriteTarget(m_path);
    bool exists = false;
    auto lines = ReadLines(target, &exists);
    if (std::error_code error; exists != fs::exists(target, error)) {
        return {"the file cannot be read"};
    }

    bool changed = false;
    for (const auto& [key, value] : entries)
        changed = SetKey(lines, section, key, value) || changed;
    if (!changed) return {};  // all stored already: no need to touch the disk

    std::ostringstream text;
    for (const auto& line : lines) text << line << '\n';
    return ReplaceAtomically(target, text.str(), m_durability);
}

std::int32_t ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void SetBeforeReplaceHookForTesting(std::function<bool(const fs::path&)> hook) {
    BeforeReplaceHook() = std::move(hook);
}

}  // namespace zorim::platform
