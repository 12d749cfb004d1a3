// The wallpaper change: lists the folder's bitmaps and sets the next one, or a random one.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "rotation/rotation.h"

namespace zorim {

namespace {

// The listing is indexed by a 16-bit number that is always kept ten places ahead of the last
// name, so the longest listing the index can reach is 32,760 names; one more is an overflow.
constexpr std::size_t kMostBitmaps = 32'760;

}  // namespace

bool Rotation::ChangeWallpaper() {
    try {
        // The stored position is the starting point of the first change only, found or not.
        if (m_state.window.PendingLastBitmap.get() > 0) {
            m_state.window.CurrentIndex = m_state.window.PendingLastBitmap.get();
            m_state.window.PendingLastBitmap = 0;
        }

        // Listed afresh each time, so files added or removed count from the next change on and
        // an index always means a position in the folder as it is now. The folder is joined to
        // the pattern as it stands: a folder chosen in the dialog already ends with a separator.
        // A random draw may take any name; the folder's order takes the one after the current
        // or, past the end, the first, so only those two are kept.
        const bool random = m_state.settings.RandomChange.get() == -1;
        const std::int64_t after = std::int64_t{m_state.window.CurrentIndex.value()} + 1;
        std::vector<std::string>& bitmaps = m_bitmaps;
        bitmaps.clear();
        std::size_t count = 0;
        for (std::string name = m_system.Dir(m_state.settings.BitmapPath.get() + "*.bmp");
             !name.empty(); name = m_system.Dir(), ++count) {
            if (count == kMostBitmaps) {
                Raise(ErrorNumber::Overflow);
            }
            if (random || count == 0 || static_cast<std::int64_t>(count) == after) {
                bitmaps.push_back(std::move(name));
            }
        }
        if (count == 0) {
            m_view.MsgBox(
                "No bitmap in the directory currently selected! Please use 'Set path...' to "
                "select another directory.");
            return false;
        }
        const Int16 last = Int16::Narrow(static_cast<std::int64_t>(count) - 1);

        if (random) {
            // A fresh seed before every draw; the draw is below 1, so the last name is as likely
            // as any other and never overshot. Random choices leave the saved position alone.
            m_system.Randomize();
            const double draw = m_system.Rnd() * static_cast<double>(count);
            m_state.window.CurrentIndex =
                Int16::Narrow(static_cast<std::int64_t>(std::floor(draw)));
        } else {
            m_state.window.CurrentIndex = m_state.window.CurrentIndex + 1;
            if (m_state.window.CurrentIndex > last) {
                m_state.window.CurrentIndex = 0;
            }
            m_state.window.SavedIndex = m_state.window.CurrentIndex;
        }

        // A copy: the listing is the program's, and the name outlives the desktop's call. In
        // the folder's order the listing holds the first name, then the one after the current.
        const auto index = static_cast<std::size_t>(m_state.window.CurrentIndex.value());
        const std::string name = bitmaps[random ? index : std::min<std::size_t>(index, 1)];
        const int result = m_system.SystemParametersInfoA(
            platform::SPI_SETDESKWALLPAPER, 0, m_state.settings.BitmapPath.get() + name,
            platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE);
        if (result == 0) {
            m_view.MsgBox("Changing the wallpaper to " + name + " wasn't successfull!");
        }

        // The caption follows the choice even when the desktop refused it.
        ShowCaption(name);
        return result != 0;
    } catch (const RuntimeError& error) {
        ReportError(error, "( in ChangeWallpaper)");
        return false;
    }
}

}  // namespace zorim
