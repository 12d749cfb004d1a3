/*
 * Converts texts between UTF-8, the system's ANSI code page and UTF-16 with MultiByteToWideChar
 * and WideCharToMultiByte. A conversion between two narrow code pages passes through UTF-16,
 * because Windows converts only to and from it.
 */
#include "code_page.h"

#include "platform/windows/win32.h"

namespace zorim::platform::windows {

namespace {

std::wstring Widen(UINT codePage, std::string_view text) {
    // The system calls fail on a length of zero, so the empty text is answered here.
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // The first call, with no buffer, gives the length in UTF-16 units, and the second fills a
    // string of that length.
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), wide);
    return out;
}

std::string Narrow(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int narrow =
        WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), narrow, nullptr, nullptr);
    return out;
}

}  // namespace

std::string ToAnsi(std::string_view utf8) {
    return Narrow(CP_ACP, Widen(CP_UTF8, utf8));
}

std::string FromAnsi(std::string_view ansi) {
    return Narrow(CP_UTF8, Widen(CP_ACP, ansi));
}

std::wstring ToWide(std::string_view utf8) {
    return Widen(CP_UTF8, utf8);
}

}  // namespace zorim::platform::windows
