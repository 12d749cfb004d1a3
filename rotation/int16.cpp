/*
 * Carries out the checked arithmetic and the parsing of Int16. Each result is computed in 64 bits
 * and passed through Narrow, which raises the overflow error rather than wrapping. Division and
 * remainder refuse a zero divisor first. ParseInt16 trims blanks and tabs, takes one optional
 * sign, and then accepts digits only.
 */
#include "rotation/int16.h"

#include <algorithm>
#include <limits>

#include "platform/errors.h"

namespace zorim {

Int16 Int16::Narrow(std::int64_t value) {
    if (value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        Raise(ErrorNumber::Overflow);
    }
    return Int16(static_cast<std::int16_t>(value));
}

Int16 operator/(Int16 a, Int16 b) {
    if (b.m_value == 0) Raise(ErrorNumber::DivisionByZero);
    // Widening matters here too: -32768 / -1 gives 32768, which Narrow turns into an overflow.
    return Int16::Narrow(std::int64_t{a.m_value} / b.m_value);
}

Int16 operator%(Int16 a, Int16 b) {
    if (b.m_value == 0) Raise(ErrorNumber::DivisionByZero);
    return Int16::Narrow(std::int64_t{a.m_value} % b.m_value);
}

std::string Str(Int16 value) {
    return std::to_string(value.value());
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

Int16 ParseInt16(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;

    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // An all-blank text, or a lone sign such as "-", ends here.
    if (begin == end) Raise(ErrorNumber::TypeMismatch);

    // Accumulate with a ceiling well above 16 bits, so that a long run of digits still ends
    // as an overflow, never as a wrapped value.
    constexpr std::int64_t kCeiling = 1'000'000;
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') Raise(ErrorNumber::TypeMismatch);
        // With the ceiling, "99999999" stops at 1,000,000 and overflows, while "-32768" reaches
        // 32768 and fits once negated.
        magnitude = std::min(magnitude * 10 + (c - '0'), kCeiling);
    }
    return Int16::Narrow(negative ? -magnitude : magnitude);
}

}  // namespace zorim
