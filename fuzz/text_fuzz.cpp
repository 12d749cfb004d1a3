// The caption file's reader on any bytes: the lines it gives, put back together with their line
// ends, must be the file; each line, decoded, must be UTF-8 that decodes to itself, and cutting
// it by characters must give a prefix of it.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_files.h"
#include "platform/errors.h"
#include "platform/posix/files.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorim::platform;
    static zorim::fuzz::MemoryFile file;
    file.Fill(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    TextFile text(file.path());
    std::size_t at = 0;
    bool first = true;
    while (!text.AtEnd()) {
        std::string line = text.ReadLine();
        // The line, then its end: LF, CR LF, or (at the end of the file) CR or nothing.
        Check(input.substr(at, line.size()) == line);
        at += line.size();
        if (at < input.size() && input[at] == '\r') ++at;
        if (at < input.size()) {
            Check(input[at] == '\n');
            ++at;
        }
        if (first) line = std::string(WithoutByteOrderMark(line));
        first = false;
        const std::string decoded = DecodeLine(line);
        Check(DecodeLine(decoded) == decoded);
        Check(EqualIgnoringCase(decoded, decoded));
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            const std::string cut = FirstCharacters(decoded, count);
            Check(decoded.compare(0, cut.size(), cut) == 0);
            Check(CharacterCount(cut) == std::min(count, CharacterCount(decoded)));
        }
    }
    Check(at == input.size());
    text.Close();
    return 0;
}
