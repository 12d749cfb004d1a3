#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorim::platform {

// A profile (INI) file with the lookup rules that Windows programs expect of one:
//  - sections and keys match without regard to letter case; the first matching section and,
//    inside it, the first matching key win;
//  - blanks around keys and values are ignored, and a value wrapped in one pair of matching
//    quotes is read without them; there are no inline comments ("a;b" is a value);
//  - a line without "=" is not a key; a missing file, section or key gives no value.
// Writing keeps every other line of the file as it was and replaces the file atomically.
//  - a value with a line break in it is stored percent-encoded behind a mark, and read back whole.
class ProfileFile {
public:
    // A key and the value to store under it.
    using Entry = std::pair<std::string, std::string>;

    // What became of a write: `reason` says why it failed, for the user; empty on success.
    struct WriteResult {
        std::string reason;
        bool ok() const { return reason.empty(); }
        explicit operator bool() const { return ok(); }
    };

    // Synced: every write reaches the disk before it returns (the user's settings). Unsynced:
    // writes are still atomic, but the disk is left to flush them in its own time (records that
    // stand in for a desktop's own state and are rewritten often).
    enum class Durability { Synced, Unsynced };

    explicit ProfileFile(std::filesystem::path path, Durability durability = Durability::Synced);

    const std::filesystem::path& path() const { return m_path; }

    // The key's value, or nothing when the file, the section or the key is missing. A file that
    // cannot be read as a profile (a folder, a pipe, a device, one larger than 1 MiB, one
    // without read permission) reads as a missing one.
    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Why the file cannot be read as a profile, for the user; empty when it reads or is missing.
    std::string ReadProblem() const;

    // The key read as an integer (see ParseProfileInt), or the default when it is missing.
    std::int32_t ReadInt(std::string_view section, std::string_view key,
                         std::int32_t defaultValue) const;

    // Sets the key: replaces the first matching key's value, or adds the key at the end of its
    // section, or adds the section at the end of the file; a key that already holds the value
    // leaves the file untouched. The new file is written beside the old one, flushed to disk
    // and renamed over it, so a crash or a full disk leaves the old file whole; then (Synced)
    // its folder is flushed, so that the rename lasts. A file made new gets what the umask leaves
    // of 0666, as any program's new file does; an existing file keeps its mode. Fails, with the
    // reason, when the file could not be written or its folder not flushed (the new file then
    // stays in place), and is refused when the file cannot be read (see Read) or has no write
    // permission.
    WriteResult Write(std::string_view section, std::string_view key, std::string_view value) const;
    // Sets every key of the section as Write does, in one replacement of the file: afterwards
    // the file holds all of the new values or, when the write failed before the rename, none of
    // them.
    WriteResult Write(std::string_view section, const std::vector<Entry>& entries) const;

private:
    std::filesystem::path m_path;
    Durability m_durability;
};

// An integer as profile files read it: leading blanks, an optional sign and decimal digits,
// stopping at the first other character ("42abc" is 42, "abc" is 0). A number beyond 32 bits
// stops at the 32-bit limit rather than wrapping into a small, wrong value.
std::int32_t ParseProfileInt(std::string_view text);

// The steps of replacing a profile file, in their order. SyncFolder comes after the new file is
// in place.
enum class SaveStep { CreateTemporary, Write, Sync, Rename, SyncFolder };

// Test seam: called before each step of a save (before each write call, for Write). Returning an
// errno value makes that step fail with it, as if the system had refused it; 0 lets it run. A
// hook may also end the process there, as a kill would.
void SetSaveHookForTesting(std::function<int(SaveStep)> hook);

}  // namespace zorim::platform
