/*
 * Shows a text in a message box through MessageBoxA, converted to the ANSI code page, unless a
 * test has set a hook, which then takes the text instead.
 */
#include "message_box.h"

#include "platform/windows/win32.h"

#include "code_page.h"

namespace zorim::platform::windows {

namespace {

std::function<void(const std::string&)>& Hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

}  // namespace

void ShowMessage(void* owner, const std::string& text) {
    if (Hook()) {
        Hook()(text);
        return;
    }
    MessageBoxA(static_cast<HWND>(owner), ToAnsi(text).c_str(), "Zorim", MB_OK);
}

void SetMessageBoxHookForTesting(std::function<void(const std::string&)> hook) {
    Hook() = std::move(hook);
}

}  // namespace zorim::platform::windows
