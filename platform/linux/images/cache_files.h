#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorim::platform {

// The files the program hands desktops in place of a bitmap (a PNG copy, a fresh link), kept in
// a cache folder of its own. Each is named "wallpaper-<time>-<random><suffix>": the time sorts
// them from oldest to newest and keeps names fresh across runs, the random part within one clock
// tick. Beside each, a ".source" file holds the bytes of what it stands for, unchanged, since a
// file holds any name exactly.
namespace cache_files {

// A new, empty file of a fresh name in the folder, which is made when missing; nothing, with
// errno set, when the file cannot be made.
struct NewFile {
    int fd = -1;  // open for writing; the caller closes it
    std::string path;
};
std::optional<NewFile> Create(const std::string& folder, std::string_view suffix);

// True for a name that Create gives with this suffix, and for no other: the folder is the
// user's too, and the clean-up removes only what this tells is ours.
bool IsName(std::string_view name, std::string_view suffix);
// True for a path that Create gave in this folder with this suffix.
bool IsInFolder(const std::string& path, const std::string& folder, std::string_view suffix);

// Writes and reads the text of the file's ".source" beside it. A failed write returns false with
// errno set.
bool WriteSource(const std::string& file, const std::string& text);
std::optional<std::string> ReadSource(const std::string& file);
// The ".source" file's path.
std::string SourceOf(const std::string& file);

// Removes the file and its ".source".
void Remove(const std::string& file);

// Says on standard error, in one line, why a file of the cache could not be made or written:
// "zorim: cannot <doing> <path>: <reason>". The change then fails with the program's own message,
// which has no room for the reason, and a cache folder that cannot be written (a file in its
// place, no permission, a full disk) is otherwise a riddle.
void SayWhy(std::string_view doing, const std::string& path, std::string_view reason);

}  // namespace cache_files

}  // namespace zorim::platform
