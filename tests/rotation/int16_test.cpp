/*
 * Checks the sixteen-bit integer type, its parsing of interval-box text and its printing.
 * Arithmetic or narrowing past -32768..32767 raises error 6, and text that is not a whole decimal
 * number raises error 13. ErrorOf turns a thrown RuntimeError into its number, so each case
 * compares one integer.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "rotation/int16.h"

namespace zorim {
namespace {

// Returns 0 when the action ends without a RuntimeError; exceptions of any other type are not
// caught here and escape to the test framework.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RuntimeError& error) {
        return error.number();
    }
    return 0;
}

TEST(Int16Test, ArithmeticOutsideSixteenBitsRaisesOverflow) {
    EXPECT_EQ((Int16(32766) + 1).value(), 32767);
    EXPECT_EQ(ErrorOf([] { (void)(Int16(32767) + 1); }), 6);
    EXPECT_EQ(ErrorOf([] { (void)(Int16(-32768) - 1); }), 6);
    EXPECT_EQ(ErrorOf([] { (void)Int16::Narrow(40000); }), 6);
    EXPECT_EQ(Int16::Narrow(-32768).value(), -32768);
    // The remainder follows C++'s own operator, so 27 % 10 gives 7.
    EXPECT_EQ((Int16(27) % 10).value(), 7);
}

TEST(Int16Test, ParsesTheIntervalBoxText) {
    struct Case {
        const char* text;
        int value;  // when no error
        int error;
    };
    const Case cases[] = {
        {"10", 10, 0},    {" 42 ", 42, 0},     {"-5", -5, 0},
        {"+7", 7, 0},     {"32767", 32767, 0}, {"-32768", -32768, 0},
        {"", 0, 13},      {"   ", 0, 13},      {"abc", 0, 13},
        {"12abc", 0, 13}, {"1.5", 0, 13},      {"-", 0, 13},
        {"40000", 0, 6},  {"-32769", 0, 6},    {"99999999999999999999", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Int16 value;
        // value is assigned only when ParseInt16 returns, so it is compared only for the cases
        // that expect no error.
        EXPECT_EQ(ErrorOf([&] { value = ParseInt16(c.text); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(value.value(), c.value);
        }
    }
}

TEST(Int16Test, PrintsDecimalWithMinusSign) {
    EXPECT_EQ(Str(Int16(-1)), "-1");
    EXPECT_EQ(Str(Int16(0)), "0");
    EXPECT_EQ(Str(Int16(60)), "60");
}

}  // namespace
}  // namespace zorim
