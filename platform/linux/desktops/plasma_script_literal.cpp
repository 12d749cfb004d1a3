#include "plasma_script_literal.h"

#include <cstdint>
#include <cstdio>

namespace zorim::platform {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, and its code point; a
// length of 0 for anything else (stray continuation bytes, overlong forms, surrogates, code
// points above U+10FFFF, a sequence cut short).
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendUnicodeEscape(std::string& out, char32_t codePoint) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(codePoint));
    out += escape;
}

}  // namespace

std::optional<std::string> PlasmaScriptLiteral(std::string_view text) {
    std::string literal = "\"";
    literal.reserve(text.size() + 2);
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, codePoint);
        if (length == 0) return std::nullopt;
        if (codePoint == '"' || codePoint == '\\') {
            literal += '\\';
            literal += static_cast<char>(codePoint);
        } else if (codePoint < 0x20 || codePoint == 0x7F || codePoint == 0x2028 ||
                   codePoint == 0x2029) {
            // JSON allows U+2028 and U+2029 raw, but older JavaScript ends a line at them.
            AppendUnicodeEscape(literal, codePoint);
        } else {
            literal.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    literal += '"';
    return literal;
}

}  // namespace zorim::platform
