#include "platform/linux/desktops/plasma_script_literal.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <random>

namespace zorim::test {
namespace {

using platform::PlasmaScriptLiteral;

// What a JSON parser reads from the literal, as UTF-8 bytes; nothing when it is no valid JSON.
std::optional<std::string> Parse(const std::string& literal) {
    QJsonParseError error{};
    // The brackets let fromJson, which wants an array or object at the top, accept a lone string;
    // anything left after the literal makes the parse fail.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + literal + "]"), &error);
    // A literal that parses to something other than a string, such as a number, counts as no
    // literal.
    if (error.error != QJsonParseError::NoError || !document.array().at(0).isString()) {
        return std::nullopt;
    }
    return document.array().at(0).toString().toStdString();
}

TEST(PlasmaScriptLiteralTest, EscapesWhatCouldEndOrChangeAScript) {
    struct Case {
        std::string text;
        std::string literal;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"file:///home/a/b.bmp", "\"file:///home/a/b.bmp\""},
        {"it's \"x\" \\", "\"it's \\\"x\\\" \\\\\""},
        {"a\nb\rc\td\x01\x1f\x7f", "\"a\\u000Ab\\u000Dc\\u0009d\\u0001\\u001F\\u007F\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\xE2\x80\xA8 \xE2\x80\xA9", "\"\\u2028 \\u2029\""},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},  // kept as it is
        {"'); print(1); ('", "\"'); print(1); ('\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlasmaScriptLiteral(c.text), c.literal);
        EXPECT_EQ(Parse(c.literal), c.text);
    }
}

TEST(PlasmaScriptLiteralTest, RefusesBytesThatAreNotUtf8) {
    // Each is malformed UTF-8 in its own way: a lone high byte, a cut sequence, an overlong form,
    // a surrogate, a value past the Unicode range or a stray continuation byte.
    for (const char* text : {"latin1 \xE9t\xE9", "\xFF", "\xC3", "\xC0\xAF", "\xED\xA0\x80",
                             "\xF4\x90\x80\x80", "\x80", "\xE2\x80"}) {
        EXPECT_EQ(PlasmaScriptLiteral(text), std::nullopt) << text;
    }
}

// Any bytes: either refused, or a literal that parses back to exactly those bytes and holds no
// raw control character or line separator.
TEST(PlasmaScriptLiteralTest, AnyBytesGiveASafeLiteralOrNone) {
    // The fixed seed gives the same inputs on every run, so a failure repeats.
    std::mt19937 random(14);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::string> inputs;
    // Every single byte value is tried before the random strings.
    for (int a = 0; a < 256; ++a) inputs.emplace_back(1, static_cast<char>(a));
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += static_cast<char>(byte(random));
        inputs.push_back(text);
    }
    for (const std::string& text : inputs) {
        const std::optional<std::string> literal = PlasmaScriptLiteral(text);
        if (!literal) continue;
        ASSERT_EQ(Parse(*literal), text);
        // ASSERT stops at the first bad literal rather than reporting on all 20256 inputs.
        for (const char c : *literal) ASSERT_GE(static_cast<unsigned char>(c), 0x20u);
        // Raw, these separators end a line in a script though JSON allows them, so they may appear
        // only escaped.
        ASSERT_EQ(literal->find("\xE2\x80\xA8"), std::string::npos);
        ASSERT_EQ(literal->find("\xE2\x80\xA9"), std::string::npos);
    }
}

}  // namespace
}  // namespace zorim::test
