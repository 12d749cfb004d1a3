#include "profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "descriptor_io.h"
#include "files.h"
#include "platform/text.h"

namespace zorim::platform {

namespace fs = std::filesystem;

namespace {

std::function<int(SaveStep)>& SaveHook() {
    static std::function<int(SaveStep)> hook;
    return hook;
}

// Runs the test seam before a step of a save: false, with errno set, when it makes the step fail.
bool StepAllowed(SaveStep step) {
    if (!SaveHook()) return true;
    const int error = SaveHook()(step);
    if (error == 0) return true;
    errno = error;
    return false;
}

// A settings file is a few hundred bytes. The cap keeps a huge file, or one that grows while it
// is read, from filling the memory; every line is bounded by it too.
constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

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

// What a profile file holds: its lines without their "\n" (a "\r" before it stays part of the
// line), or why it cannot be read. A missing file holds no lines and is no problem.
struct Contents {
    std::vector<std::string> lines;
    bool exists = false;
    std::string problem;  // empty when the file was read or is missing
};

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        lines.emplace_back(text.substr(0, newline));
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

Contents ReadContents(const fs::path& path) {
    Contents contents;
    const RegularFile file(path);
    contents.exists = file.state() != RegularFile::State::Missing;
    if (!file.open()) {
        if (contents.exists) contents.problem = file.Problem();
        return contents;
    }
    std::string text;
    char buffer[16 * 1024];
    for (bool ended = false; !ended;) {
        const ReadCount chunk = ReadAll(file.fd(), buffer, sizeof buffer);
        if (chunk.error != 0) {
            contents.problem = std::strerror(chunk.error);
            return contents;
        }
        ended = chunk.bytes < sizeof buffer;
        text.append(buffer, chunk.bytes);
        if (text.size() > kMaxFileBytes) {
            contents.problem = "it is larger than 1 MiB, too large for a settings file";
            return contents;
        }
    }
    contents.lines = SplitLines(text);
    return contents;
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

// The file a save replaces, or why there is none.
struct WriteTarget {
    fs::path path;
    std::string problem;
};

// A settings file kept as a link (dotfile managers do this) is written through the link, and the
// link stays: the file at its end is replaced, or made when it is not there yet (a dotfiles
// folder set up before the program first saved). The folder it lies in is the user's to make; a
// link into a folder that does not exist is refused rather than replaced by a file.
WriteTarget FindWriteTarget(const fs::path& path) {
    // As many links as the system itself follows in one path.
    constexpr int kMostLinks = 40;
    std::error_code error;
    if (!fs::is_symlink(path, error)) return {path, {}};
    fs::path at = path;
    for (int links = 0; fs::is_symlink(at, error); ++links) {
        if (links == kMostLinks) return {{}, std::strerror(ELOOP)};
        const fs::path next = fs::read_symlink(at, error);
        if (error) return {{}, error.message()};
        // A relative link is relative to the folder that holds it.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    // Whatever is at the end is read first and refused if it is no settings file.
    const fs::path folder = FolderOf(at);
    if (fs::exists(fs::symlink_status(at, error)) || fs::is_directory(folder, error)) {
        return {at, {}};
    }
    return {{}, "it is a link to " + at.string() + ", whose folder does not exist"};
}

// The reason of the last failed system call, for the user.
std::string LastError() {
    return std::strerror(errno);
}

// The temporary file of a save is named after the profile file: "Zorim.INI.saving-" and six
// letters or digits drawn at random, as mkstemp draws them.
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr std::size_t kRandomLength = 6;

bool IsRandomPart(std::string_view text) {
    return text.size() == kRandomLength &&
           std::all_of(text.begin(), text.end(), IsAsciiLetterOrDigit);
}

// Whether a file beside the profile file is a temporary file of one of our saves. Only the mark
// tells: no person names a file "Zorim.INI.saving-" and six characters, while "Zorim.INI.backup"
// or "Zorim.INI.old" may well be a user's own, empty or not.
bool IsTemporaryOf(std::string_view name, std::string_view fileName) {
    if (!name.starts_with(fileName)) return false;
    name.remove_prefix(fileName.size());
    return name.starts_with(kTemporaryMark) && IsRandomPart(name.substr(kTemporaryMark.size()));
}

// A save that was killed leaves its temporary file behind. One that is a minute old is no
// longer being written by anyone (a save takes milliseconds), so the next save removes it; a
// younger one may belong to a save running at this moment and is left alone.
void RemoveStaleTemporaries(const fs::path& path) {
    std::error_code error;
    const fs::path folder = FolderOf(path);
    const std::string fileName = path.filename().string();
    const auto oldest = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The name first: it costs no call, and the folder may hold many other files.
        if (!IsTemporaryOf(it->path().filename().string(), fileName)) continue;
        std::error_code entryError;
        if (it->is_symlink(entryError) || !it->is_regular_file(entryError)) continue;
        const auto modified = it->last_write_time(entryError);
        if (entryError || modified > oldest) continue;
        fs::remove(it->path(), entryError);
    }
}

// The permission bits of an existing file, or nothing when there is none.
std::optional<mode_t> ModeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mode & 07777;
}

// Six letters or digits drawn at random: the characters a leftover is recognised by.
std::string RandomPart() {
    std::random_device random;
    std::uniform_int_distribution<int> ascii(0, 127);
    std::string part;
    while (part.size() < kRandomLength) {
        const char c = static_cast<char>(ascii(random));
        if (IsAsciiLetterOrDigit(c)) part += c;
    }
    return part;
}

// Makes the temporary file of a save, named as mkstemp names one, but with the mode asked for:
// mkstemp always makes 0600, whatever the umask says.
int CreateTemporary(const fs::path& path, mode_t mode, fs::path& temporary) {
    // As many names as are tried before giving up on a folder full of them.
    constexpr int kMostTries = 100;
    for (int tries = 0; tries < kMostTries; ++tries) {
        const std::string name = path.string() + std::string(kTemporaryMark) + RandomPart();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) temporary = name;
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A rename lasts once the folder that holds the name is flushed to disk. When that fails the new
// file is in place and stays (the old one is gone), but it may not survive a power cut: the save
// has failed all the same, and the reason says which step did. Gives that reason, or nothing.
std::string SyncFolder(const fs::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool opened = dir >= 0;
    const bool synced = opened && StepAllowed(SaveStep::SyncFolder) && ::fsync(dir) == 0;
    const int error = errno;
    if (opened) ::close(dir);
    // A file system that cannot flush a folder at all says so with EINVAL: all a save can do
    // there is done.
    if (synced || (opened && error == EINVAL)) return {};
    return "flushing its folder to disk failed (" + std::string(std::strerror(error)) +
           "), so the new file may not survive a power cut";
}

ProfileFile::WriteResult ReplaceAtomically(const fs::path& path, const std::string& text,
                                           ProfileFile::Durability durability) {
    std::error_code error;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
    RemoveStaleTemporaries(path);

    // A new file is made as every program makes one: asked for 0666, it gets what the umask (or
    // a default ACL of its folder) leaves of that. An existing file keeps its own mode; until
    // the temporary file has it, it is private, as the settings in it may be.
    const std::optional<mode_t> kept = ModeOf(path);
    fs::path temporary;
    const int fd = StepAllowed(SaveStep::CreateTemporary)
                       ? CreateTemporary(path, kept ? 0600 : 0666, temporary)
                       : -1;
    if (fd < 0) return {LastError()};

    const bool synced = durability == ProfileFile::Durability::Synced;
    std::string reason;
    if ((kept && ::fchmod(fd, *kept) != 0) || !StepAllowed(SaveStep::Write) ||
        !WriteAll(fd, text) || (synced && (!StepAllowed(SaveStep::Sync) || ::fsync(fd) != 0))) {
        reason = LastError();
    }
    if (::close(fd) != 0 && reason.empty()) reason = LastError();
    if (reason.empty() &&
        (!StepAllowed(SaveStep::Rename) || ::rename(temporary.c_str(), path.c_str()) != 0)) {
        reason = LastError();
    }
    if (!reason.empty()) {
        ::unlink(temporary.c_str());
        return {reason};
    }
    if (!synced) return {};
    return {SyncFolder(FolderOf(path))};
}

// Why the file may not be replaced, or nothing. A file without any write permission is kept as
// the profile API on Windows keeps a read-only file, root or not: its owner made it so on
// purpose.
std::optional<std::string> ReplaceRefused(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return "the file is read-only";
    }
    return std::nullopt;
}

// Sets one key in the file's lines; false when it held the value already.
bool SetKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
            std::string_view value) {
    // New lines follow the file's own line ends.
    const std::string eol =
        !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' ? "\r" : "";
    const auto keyLine = [&](std::string_view name) {
        return std::string(name) + "=" + Quoted(EncodeLineBreaks(value)) + eol;
    };

    const Location at = Find(lines, section, key);
    if (at.key && ValueOf(lines[*at.key]) == value) return false;
    if (at.key) {
        // The key keeps the spelling the file gives it.
        lines[*at.key] = keyLine(ParseKeyLine(lines[*at.key])->key);
    } else if (at.section) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at.sectionEnd), keyLine(key));
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back(eol);
        lines.push_back("[" + std::string(section) + "]" + eol);
        lines.push_back(keyLine(key));
    }
    return true;
}

}  // namespace

ProfileFile::ProfileFile(fs::path path, Durability durability)
    : m_path(std::move(path)), m_durability(durability) {}

std::optional<std::string> ProfileFile::Read(std::string_view section, std::string_view key) const {
    const auto lines = ReadContents(m_path).lines;
    const Location at = Find(lines, section, key);
    if (!at.key) return std::nullopt;
    return ValueOf(lines[*at.key]);
}

std::string ProfileFile::ReadProblem() const {
    return ReadContents(m_path).problem;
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
    const auto [target, linkProblem] = FindWriteTarget(m_path);
    if (!linkProblem.empty()) return {linkProblem};
    Contents contents = ReadContents(target);
    // A file that cannot be read is never written over: whatever it is, it is not ours to lose.
    if (!contents.problem.empty()) return {contents.problem};
    if (auto refused = ReplaceRefused(target)) return {std::move(*refused)};
    auto& lines = contents.lines;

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

void SetSaveHookForTesting(std::function<int(SaveStep)> hook) {
    SaveHook() = std::move(hook);
}

}  // namespace zorim::platform
