#pragma once

#include <functional>
#include <string>

namespace zorim::platform::windows {

// A modal message box with the text, one OK button and the title "Zorim", owned by the window;
// returns once the user has closed it.
void ShowMessage(void* owner, const std::string& text);

// Test seam: while set, ShowMessage hands the text to the hook instead of opening a box, as if
// the user had read it and pressed OK. A test cannot press the box's button itself.
void SetMessageBoxHookForTesting(std::function<void(const std::string&)> hook);

}  // namespace zorim::platform::windows
