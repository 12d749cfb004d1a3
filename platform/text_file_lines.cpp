// The line reader of TextFile, the same on every platform: only opening, reading a block
// (Fill) and closing are the platform's own.

#include <cstring>

#include "errors.h"
#include "text_file.h"

namespace zorim::platform {

bool TextFile::AtEnd() {
    return m_begin == m_end && !Fill();
}

std::string TextFile::ReadLine() {
    if (AtEnd()) Raise(ErrorNumber::InputPastEndOfFile);
    std::string line;
    do {
        const char* begin = m_buffer.data() + m_begin;
        const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_begin));
        if (newline != nullptr) {
            line.append(begin, newline);
            m_begin += static_cast<std::size_t>(newline - begin) + 1;
            break;
        }
        line.append(begin, m_end - m_begin);
    } while (Fill());
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace zorim::platform
