/*
 * Checks the sway backend's path quoting and its reading of sway's JSON command replies.
 */
#include "platform/linux/desktops/wallpaper_sway.h"

#include <gtest/gtest.h>

namespace zorim::test {
namespace {

using platform::SwayQuote;

TEST(SwayQuoteTest, KeepsEveryCharacterLiteral) {
    EXPECT_EQ(SwayQuote("/a b/c.bmp"), "\"'/a b/c.bmp'\"");
    // A single quote closes the quoted run, is written as \' and then reopens it.
    EXPECT_EQ(SwayQuote("it's"), "\"'it'\\''s'\"");
    EXPECT_EQ(SwayQuote("$(x) \"y\" ;z"), "\"'$(x) \"y\" ;z'\"");
}

TEST(SwayCommandSucceededTest, ReadsEveryResult) {
    EXPECT_TRUE(platform::SwayCommandSucceeded(R"([{"success": true}])"));
    EXPECT_FALSE(platform::SwayCommandSucceeded(
        R"([{"success": false, "parse_error": true, "error": "Unknown command"}])"));
    // One failed entry fails the whole reply; an empty or unparsable reply fails too.
    EXPECT_FALSE(platform::SwayCommandSucceeded(R"([{"success": true}, {"success": false}])"));
    EXPECT_FALSE(platform::SwayCommandSucceeded("[]"));
    EXPECT_FALSE(platform::SwayCommandSucceeded("not json"));
}

}  // namespace
}  // namespace zorim::test
