// The two places where a file name enters another program's language: the JSON string literal of
// a Plasma desktop script, and the quoted argument of a sway command. On any bytes:
// - the JSON literal reads back, through Qt's JSON parser, as exactly the text, holds no raw
//   control character or line separator, and is refused only for bytes that are not UTF-8;
// - the sway argument, read the way sway's word expansion reads single quotes, gives the text
//   back for every name the backend hands over (no double quote, backslash or line break).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/desktops/plasma_script_literal.h"
#include "platform/linux/desktops/wallpaper_sway.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsUtf8(std::string_view text) {
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void CheckJsonLiteral(std::string_view text) {
    const std::optional<std::string> literal = zorim::platform::PlasmaScriptLiteral(text);
    Check(literal.has_value() == IsUtf8(text));
    if (!literal) return;
    for (const char c : *literal) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    Check(literal->find("\xE2\x80\xA8") == std::string::npos);
    Check(literal->find("\xE2\x80\xA9") == std::string::npos);
    const QByteArray array = "[" + QByteArray::fromStdString(*literal) + "]";
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(array, &error);
    Check(error.error == QJsonParseError::NoError && document.isArray());
    Check(document.array().at(0).toString().toStdString() == text);
}

// What the single quotes inside the outer double quotes give after word expansion.
std::optional<std::string> ReadSwayArgument(const std::string& quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    std::string text;
    bool inQuotes = false;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        const char c = quoted[i];
        if (inQuotes) {
            if (c == '\'')
                inQuotes = false;
            else
                text += c;
        } else if (c == '\'') {
            inQuotes = true;
        } else if (c == '\\' && i + 2 < quoted.size()) {
            text += quoted[++i];
        } else {
            return std::nullopt;  // an unquoted character would be expanded
        }
    }
    if (inQuotes) return std::nullopt;
    return text;
}

void CheckSwayArgument(const std::string& text) {
    if (text.find_first_of("\"\\\n\r") != std::string::npos) return;  // refused before quoting
    Check(ReadSwayArgument(zorim::platform::SwayQuote(text)) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckJsonLiteral(text);
    CheckSwayArgument(text);
    return 0;
}
