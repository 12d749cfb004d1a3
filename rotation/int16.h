#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace zorim {

// The integer of the rotation logic: every counter, index and stored number is 16 bits wide and
// signed, and any result that leaves that range raises the overflow error (6) instead of
// wrapping, so a huge folder or a stray settings value gives a message rather than a wrong index.
class Int16 {
public:
    constexpr Int16() = default;
    constexpr Int16(std::int16_t value) : m_value(value) {}

    // The value as 16 bits; raises the overflow error when it does not fit.
    static Int16 Narrow(std::int64_t value);

    constexpr std::int16_t value() const { return m_value; }

    friend Int16 operator+(Int16 a, Int16 b) { return Narrow(std::int64_t{a.m_value} + b.m_value); }
    friend Int16 operator-(Int16 a, Int16 b) { return Narrow(std::int64_t{a.m_value} - b.m_value); }
    friend Int16 operator*(Int16 a, Int16 b) { return Narrow(std::int64_t{a.m_value} * b.m_value); }
    // Integer division and remainder; division by zero raises error 11.
    friend Int16 operator/(Int16 a, Int16 b);
    friend Int16 operator%(Int16 a, Int16 b);
    Int16& operator+=(Int16 other) { return *this = *this + other; }
    Int16& operator-=(Int16 other) { return *this = *this - other; }

    friend constexpr bool operator==(Int16, Int16) = default;
    friend constexpr auto operator<=>(Int16, Int16) = default;

private:
    std::int16_t m_value = 0;
};

// Decimal digits with a leading minus sign when negative, no blank: "-1", "0", "60".
std::string Str(Int16 value);

// Reads a number as the interval box does: blanks around it, an optional sign, decimal digits.
// Anything else, the empty text included, raises error 13; a number outside 16 bits error 6.
Int16 ParseInt16(const std::string& text);

}  // namespace zorim
