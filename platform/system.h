#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folders.h"
#include "text_file.h"

namespace zorim::platform {

// The wallpaper action and flags of the wallpaper call.
constexpr unsigned SPI_SETDESKWALLPAPER = 20;
constexpr unsigned SPIF_UPDATEINIFILE = 1;
constexpr unsigned SPIF_SENDCHANGE = 2;

// What became of a profile write: the file it went to, and why it failed (empty on success).
struct ProfileWriteResult {
    std::string file;
    std::string reason;
    bool ok() const { return reason.empty(); }
};

// A call that runs on a thread of its own while its caller waits for it, until its deadline at
// the latest: a call that has not ended by then is given up, and its result ignored.
class PendingCall {
public:
    virtual ~PendingCall() = default;
    virtual bool Ended() const = 0;
    virtual std::chrono::steady_clock::time_point Deadline() const = 0;
    // `notify` runs once the call has ended: on the call's thread, or at once when it has ended
    // already. It replaces the one given before; null forgets it.
    virtual void WhenEnded(std::function<void()> notify) = 0;
};

// Waits until the call has ended or its deadline has passed, or returns earlier; the system then
// blocks for the rest. The front-end's waiter keeps its windows painted and its events going
// meanwhile.
using Waiter = std::function<void(PendingCall& call)>;

// Everything the rotation logic asks of the system, in the terms of the Windows calls it was
// first written against, so that each platform is one implementation of this interface.
// All calls come from the user-interface thread, one at a time.
class System {
public:
    virtual ~System() = default;

    // --- Profile files. A file named without a folder lives in the user's settings folder, and
    // is found whatever the letter case of its name on disk.

    // The key's integer (leading blanks, sign, digits), or the default when the file, the
    // section or the key is missing.
    virtual std::int32_t GetPrivateProfileIntA(const std::string& section, const std::string& key,
                                               std::int32_t defaultValue,
                                               const std::string& file) = 0;
    // The key's text, whole, or the default when the file, the section or the key is missing.
    virtual std::string GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                                 const std::string& defaultValue,
                                                 const std::string& file) = 0;
    // Stores each key=value in the section, creating file and section when missing. On Linux
    // in one replacement of the file: a crash or a failure leaves all of the new values or none.
    // On Windows one profile call per key, in order, as the system writes profiles: a failure
    // part-way leaves the keys before it written.
    virtual ProfileWriteResult WritePrivateProfileStrings(
        const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries,
        const std::string& file) = 0;
    // The system's own profile. "Desktop" / "Wallpaper" is the desktop's current wallpaper as a
    // full path, the empty text when the desktop has none; a desktop that cannot be read, or any
    // other key, gives the default.
    virtual std::string GetProfileStringA(const std::string& section, const std::string& key,
                                          const std::string& defaultValue) = 0;

    // --- The desktop wallpaper. With SPI_SETDESKWALLPAPER, makes the file at `value` the
    // wallpaper, records it and tells the desktop. Nonzero on success, 0 when refused.
    virtual int SystemParametersInfoA(unsigned action, unsigned parameter, const std::string& value,
                                      unsigned flags) = 0;

    // True for a wallpaper that the system itself provides (on Windows, one on drive C; here a
    // file under the system's data folders, such as the desktop's stock picture): the start-up
    // leaves it alone rather than setting it again.
    virtual bool IsSystemWallpaper(const std::string& path) = 0;

    // --- Directory search. The first call takes a pattern, a folder followed by a name pattern
    // with * and ? ("/pictures/*.bmp"), and gives the first matching file's bare name; each call
    // without a pattern gives the next one; the empty text ends the search. Only regular files
    // count, names match without regard to case, and they come in the file system's order. The
    // folder part is taken literally. One search state for the whole program.
    virtual std::string Dir(const std::string& pattern) = 0;
    virtual std::string Dir() = 0;

    // --- Text files: opens the file for reading by lines (errors 53, 76 and 75 of TextFile).
    virtual std::unique_ptr<TextFile> OpenForInput(const std::string& path) = 0;

    // The folder that holds the program, without a trailing separator.
    virtual std::string AppPath() = 0;
    // The path of the caption file named `name`: the first of the places the system keeps it in
    // that holds a file of that name, in any letter case; when none does, the path in the last
    // place, whose opening then says that the file is not found. On Windows the one place is the
    // program's folder.
    virtual std::string CaptionFile(const std::string& name) {
        return AppPath() + PathSeparator() + name;
    }
    // The separator between a folder and a name: "/" here, "\" on Windows.
    virtual std::string PathSeparator() = 0;
    // The folder offered when no folder was chosen yet, with a trailing separator.
    virtual std::string DefaultBitmapFolder() = 0;
    // The folders and drives that the folder dialog walks.
    virtual Folders& folders() = 0;

    // --- Random numbers: a seed from the clock, then draws of 0 <= r < 1.
    virtual void Randomize() = 0;
    virtual double Rnd() = 0;

    // Ends the program at once: no window's unload step runs and nothing more is written.
    virtual void End() = 0;

    // How the calls that may take long (the desktop's wallpaper, which may mean converting a
    // large bitmap) are waited for. They run on a thread of their own, and the caller goes on
    // only once they have ended or were given up at their deadline, in its own order; without a
    // waiter it simply blocks.
    virtual void SetWaiter(Waiter waiter) { static_cast<void>(waiter); }

    // The session is ending: from now on the desktop is not asked again (its calls fail at
    // once), so that the program ends within one deadline whatever the desktop does. A call
    // under way still has until its own deadline.
    virtual void StopDesktopCalls() {}
};

}  // namespace zorim::platform
