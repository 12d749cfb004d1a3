#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text inside the program is UTF-8. These helpers turn the bytes of a text file into it and
// compare and cut it by characters, so that the logic never splits a character in two.
namespace zorim::platform {

// A line of a text file as UTF-8: valid UTF-8 is kept as it is; anything else is taken to be
// Windows-1252, the code page in which older text files were written, and converted.
std::string DecodeLine(std::string bytes);

// The text without the UTF-8 byte-order mark that some editors put at the start of a file.
std::string_view WithoutByteOrderMark(std::string_view text);

// Compares two texts without regard to letter case: by Unicode case folding when both are valid
// UTF-8 (so "ÉTÉ" equals "été"), else by A to Z only, other bytes exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Orders two texts for a list a person reads: without regard to letter case, by Unicode case
// folding when both are valid UTF-8 (else by A to Z only), and by their bytes where they fold
// alike, so that the order never depends on the process's locale.
bool LessIgnoringCase(std::string_view a, std::string_view b);

// Compares two names without regard to the letter case of A to Z, every other byte exactly:
// the comparison of file, section and key names, which must not follow the process locale
// (under a Turkish one, the C library no longer pairs "i" with "I").
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The byte in lower case when it is one of A to Z, else unchanged.
constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True for the bytes 0 to 9, A to Z and a to z: the characters mkstemp draws its random names
// from. Tested by byte, as isalnum follows the process's locale.
constexpr bool IsAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The number of characters of a UTF-8 text.
std::size_t CharacterCount(std::string_view text);

// The first `count` characters of a UTF-8 text, all of it when it is shorter. A character is
// never cut through, whatever the bytes.
std::string FirstCharacters(std::string_view text, std::size_t count);

}  // namespace zorim::platform
