#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorim::platform {

// The text as a string literal of a Plasma desktop script, quotes included: a JSON string literal
// that is also a valid JavaScript one. Quotes, backslashes, control characters and the line
// separators U+2028 and U+2029 are escaped, so the literal can be pasted into the script and never
// ends or changes it. Nothing when the bytes are not valid UTF-8 (a JSON text has no way to hold
// such bytes exactly).
std::optional<std::string> PlasmaScriptLiteral(std::string_view text);

}  // namespace zorim::platform
