#include "text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "case_folding.h"

namespace zorim::platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The characters of the bytes 0x80 to 0x9F in Windows-1252. The five bytes that the code page
// leaves undefined keep their own value, as Windows itself converts them.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF), with NUL taken
// as the character it is. Every line of a caption file passes through here, and most are ASCII
// from start to end or nearly so: runs of ASCII are skipped sixteen bytes at a time.
bool IsUtf8(std::string_view bytes) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto inRange = [&](std::size_t i, unsigned low, unsigned high) {
        return i < bytes.size() && at(i) >= low && at(i) <= high;
    };
    const auto ascii16 = [&bytes](std::size_t i) {
        std::uint64_t words[2];
        std::memcpy(words, bytes.data() + i, sizeof words);
        return ((words[0] | words[1]) & kHighBits) == 0;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        while (i + 16 <= bytes.size() && ascii16(i)) i += 16;
        // Less than sixteen bytes are left: when the last sixteen of the line are ASCII, so is
        // the rest.
        if (i + 16 > bytes.size() && bytes.size() >= 16 && ascii16(bytes.size() - 16)) break;
        while (i < bytes.size() && IsAscii(bytes[i])) ++i;
        if (i == bytes.size()) break;

        const unsigned lead = at(i);
        // The second byte's range depends on the lead byte; the ones after it are plain
        // continuation bytes.
        unsigned low = 0x80;
        unsigned high = 0xBF;
        std::size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        if (!inRange(i + 1, low, high)) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!inRange(i + k, 0x80, 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (c < 0x80) {
        out.push_back(byte(c));
    } else if (c < 0x800) {
        out.push_back(byte(0xC0 | (c >> 6)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(byte(0xE0 | (c >> 12)));
        out.push_back(byte(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    } else {
        out.push_back(byte(0xF0 | (c >> 18)));
        out.push_back(byte(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(byte(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    }
}

// The character that starts at `i` of a well-formed UTF-8 text, and moves `i` past it.
char32_t NextCharacter(std::string_view text, std::size_t& i) {
    const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = at(i);
    std::size_t length = 1;
    char32_t c = lead;
    if (lead >= 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        c = lead & 0x1F;
    }
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (at(i + k) & 0x3F);
    i += length;
    return c;
}

// A well-formed UTF-8 text with every character replaced by its case folding.
std::string CaseFolded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t begin = i;
        const char* folded = CaseFolding(NextCharacter(text, i));
        if (folded) {
            out.append(folded);
        } else {
            out.append(text.substr(begin, i - begin));
        }
    }
    return out;
}

}  // namespace

std::string DecodeLine(std::string bytes) {
    if (IsUtf8(bytes)) return bytes;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else if (byte < 0xA0) {
            AppendUtf8(out, kWindows1252High[byte - 0x80]);
        } else {
            AppendUtf8(out, byte);  // 0xA0 to 0xFF are Latin-1, the same code points
        }
    }
    return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // Most names are plain ASCII: compare those bytes directly and fold only from the first
    // byte that is not. An ASCII letter folds to its lower case alone, so an ASCII mismatch
    // already decides.
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        if (!IsAscii(a[i]) || !IsAscii(b[i])) break;
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    a.remove_prefix(i);
    b.remove_prefix(i);
    if (a.empty() || b.empty()) return a.empty() && b.empty();

    if (IsUtf8(a) && IsUtf8(b)) return CaseFolded(a) == CaseFolded(b);
    return EqualIgnoringAsciiCase(a, b);
}

bool LessIgnoringCase(std::string_view a, std::string_view b) {
    const auto folded = [](std::string_view text) {
        if (IsUtf8(text)) return CaseFolded(text);
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
        return lower;
    };
    const std::string foldedA = folded(a);
    const std::string foldedB = folded(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::size_t CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
        ++end;
        while (end < text.size() && IsContinuationByte(text[end])) ++end;
    }
    return std::string(text.substr(0, end));
}

}  // namespace zorim::platform
