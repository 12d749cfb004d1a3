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

// A new, empty file of a fresh name in the folder, which is made when missing.
struct NewFile {
    int fd = -1;  // open for writing; the caller closes it
    std::string path;
};
std::optional<NewFile> Create(const std::string& folder, std::string_view suffix);

// True for a name that Create gives with this suffix.
bool IsName(std::string_view name, std::string_view suffix);
// True for a path that Create gave in this folder with this suffix.
bool IsInFolder(const std::string& path, const std::string& folder, std::string_view suffix);

// Writes and reads the text of the file's ".source" beside it.
bool WriteSource(const std::string& file, const std::string& text);
std::optional<std::string> ReadSource(const std::string& file);
// The ".source" file's path.
std::string SourceOf(const std::string& file);

// Removes the file and its ".source".
void Remove(const std::string& file);

}  // namespace cache_files

}  // namespace zorim::platform
