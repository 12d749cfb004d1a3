#pragma once

namespace zorim::platform {

// The Unicode full case folding of one character as UTF-8 ("ß" gives "ss", "É" gives "é"), or
// null when the character folds to itself.
const char* CaseFolding(char32_t code);

}  // namespace zorim::platform
