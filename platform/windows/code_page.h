#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; the ANSI calls of Windows take and give texts in the system's
// code page. These convert at each call.
namespace zorim::platform::windows {

// UTF-8 to the system's ANSI code page. A character that the code page lacks becomes "?", as
// Windows itself converts it.
std::string ToAnsi(std::string_view utf8);
// The system's ANSI code page to UTF-8.
std::string FromAnsi(std::string_view ansi);
// UTF-8 to UTF-16, for the few calls made through the wide API.
std::wstring ToWide(std::string_view utf8);

}  // namespace zorim::platform::windows
