#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorim::platform {

// The text as a JSON string literal, quotes included, that is also a valid JavaScript string
// literal: quotes, backslashes, control characters and the line separators U+2028 and U+2029 are
// escaped, so the literal can be pasted into a script and never ends or changes it. Nothing when
// the bytes are not valid UTF-8 (a JSON text has no way to hold such bytes exactly).
std::optional<std::string> JsonStringLiteral(std::string_view text);

}  // namespace zorim::platform
