// The caption table: read from the caption file at start, looked up for every wallpaper shown.

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/text.h"
#include "rotation/rotation.h"

namespace zorim {

namespace {

// The caption file's name; the system knows the places it may be kept in. The caption box's help
// text spells it "Zorim.txt"; the file is found in either spelling.
constexpr const char* kCaptionFile = "zorim.txt";

// The longest window title a caption gives, in characters.
constexpr std::size_t kTitleLength = 100;

// Positions in a line are 16-bit like every number of the logic: a tab at the 32,767th character
// or later overflows, as does the position after it, rather than splitting the line wrongly.
void CheckTabPosition(std::string_view line, std::size_t tab) {
    const auto characters =
        static_cast<std::int64_t>(platform::CharacterCount(line.substr(0, tab)));
    const Int16 position = Int16::Narrow(characters + 1);
    static_cast<void>(position + Int16(1));
}

// A name has no more characters than bytes, so a shorter one cannot bring its tab to the limit
// and need not be counted.
constexpr std::size_t kShortestCountedName = 32'765;

}  // namespace

void Rotation::LoadCaptions() {
    std::unique_ptr<platform::TextFile> file;
    try {
        file = m_system.OpenForInput(m_system.CaptionFile(kCaptionFile));
        Int16 i = 0;
        while (!file->AtEnd()) {
            // The table grows ten rows at a time and always keeps empty rows after the lines
            // read. The bound is a 16-bit number, so the growth past 32,760 lines overflows.
            if (i.value() % 10 == 0) {
                const auto rows = static_cast<std::size_t>((i + Int16(10)).value()) + 1;
                // Every row moves when the table outgrows its storage: growing the storage
                // fourfold, not twofold, moves the rows of a long file a third as often.
                if (rows > m_state.CaptionTable.capacity())
                    m_state.CaptionTable.reserve(
                        std::max(rows, 4 * m_state.CaptionTable.capacity()));
                m_state.CaptionTable.resize(rows);
            }
            std::string bytes = file->ReadLine();
            if (i == Int16(0)) bytes = std::string(platform::WithoutByteOrderMark(bytes));
            std::string line = platform::DecodeLine(std::move(bytes));

            CaptionEntry& row = m_state.CaptionTable[static_cast<std::size_t>(i.value())];
            const auto tab = line.find('\t');
            if (tab == std::string::npos) {
                row.FileName = std::move(line);
            } else {
                if (tab >= kShortestCountedName) CheckTabPosition(line, tab);
                row.FileName = line.substr(0, tab);
                line.erase(0, tab + 1);
                row.Description = std::move(line);
            }
            i += Int16(1);
        }
        file->Close();
    } catch (const RuntimeError& error) {
        // No caption file is the usual case and no fault: every bitmap shows the no-caption text.
        if (error.is(ErrorNumber::FileNotFound)) return;
        if (file) file->Close();
        ReportError(error, "( in LoadCaptions)");
    }
}

void Rotation::ShowCaption(const std::string& name) {
    // The first row that matches wins; the empty rows at the end of the table match the empty
    // name. The name is shown as the caller gave it, not as the caption file writes it.
    for (const CaptionEntry& row : m_state.CaptionTable) {
        if (platform::EqualIgnoringCase(row.FileName, name)) {
            m_view.SetText(TextBox::txtBitmapCaption, row.Description + " (" + name + ").");
            m_view.SetTitle(platform::FirstCharacters(row.Description, kTitleLength));
            return;
        }
    }
    m_view.SetText(TextBox::txtBitmapCaption, "(No caption for " + name + ")");
    m_view.SetTitle(kDesignTitle);
}

}  // namespace zorim
