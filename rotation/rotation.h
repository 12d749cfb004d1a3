#pragma once

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/system.h"
#include "rotation/int16.h"
#include "rotation/main_view.h"
#include "rotation/tracked.h"

namespace zorim {

// The settings file, named without a folder: it lives in the user's settings folder.
inline constexpr const char* kSettingsFile = "Zorim.INI";
inline constexpr const char* kSettingsSection = "Settings";

// The program-wide settings, read at start and written at close. Flags hold -1 for true; any
// other value acts as false.
struct Settings {
    Tracked<Int16> ChangeOnLoad;
    Tracked<std::string> BitmapPath;  // ends with the separator once chosen in the folder dialog
    Tracked<Int16> ChangingInterval;  // minutes between automatic changes; 0 switches them off
    Tracked<Int16> RandomChange;
};

// The main window's own variables, kept between its events.
struct MainWindowVariables {
    Int16 CloseOnTimer;                // -1: the timer ends the program at its second tick
    Tracked<Int16> PendingLastBitmap;  // "LastBitmap" from the settings, until the first change
    Tracked<Int16> SavedIndex;         // written as "LastBitmap" at close
    Int16 MinutesCounted;              // ticks since the last change by a tick or "Change now!"
    Int16 CurrentIndex;                // the bitmap chosen last, as an index in the listing
    Int16 CloseTicks;                  // ticks for the close check: 1, 2, then back to 0
};

// One row of the caption table: a bitmap's bare file name and its caption.
struct CaptionEntry {
    std::string FileName;
    std::string Description;
};

// Who ends the run: the user, with the window's close box, or the session (a log-out, a signal,
// the display gone). The session's end never waits on a person, so it opens no message box.
enum class CloseReason { User, SessionEnd };

// Everything the rotation remembers between events.
struct RotationState {
    Settings settings;
    MainWindowVariables window;
    // The captions read from the caption file at start. Empty until its first line is read;
    // then rows 0 up to a multiple of 10, the rows after the file's lines empty.
    std::vector<CaptionEntry> CaptionTable;
};

// The wallpaper rotation: the program's state and the handlers that the main window's events
// run. It talks to the system through `System` and to the window through `MainView` only. The
// state is its own: only its handlers change it, and others may read it through state().
class Rotation {
public:
    // The program starts from the empty state; a test may start from one it has set up.
    Rotation(platform::System& system, MainView& view, RotationState start = {});

    // --- Lifecycle (settings read at start, written at close) and the two check boxes.
    void Form_Load();
    // Writes the settings. A save that fails is said in a message box when the user closed the
    // window; at the session's end the system's line on standard error says it alone.
    void Form_Unload(CloseReason reason = CloseReason::User);
    void chkRandom_Click();
    void chkChangeOnLoad_Click();
    // True while the run is one that ends itself at the timer's second tick: started with
    // "Change on load", and the box not unticked since.
    bool EndsItself() const { return m_state.window.CloseOnTimer == -1; }
    // True when the stored settings make the next start-up one that ends itself ("Change on
    // load" ticked): read ahead of the start-up, which reads them again.
    bool StoredToEndItself();

    // A change with no window, as "Change now!" makes it (the next bitmap after the stored
    // position, or a random one), from the stored settings, which are then written as a close
    // writes them. True when the desktop took the bitmap; what went wrong is said to the view.
    bool ChangeOnce();

    // --- The wallpaper change. True when the desktop took the bitmap.
    bool ChangeWallpaper();

    // --- The caption table.
    void LoadCaptions();
    void ShowCaption(const std::string& name);

    // --- The change timer and the interval.
    void ctrTimer_Timer();
    // True when the desktop took the bitmap.
    bool cmdNow_Click();
    void txtMinutes_Change();

    // --- The folder dialog.
    // "Set path...": the dialog opens at the bitmap folder. A folder that is gone is said, and
    // the dialog stays where it was.
    void OpenAtBitmapFolder(SelectPathView& dialog);
    // Counts the bitmaps of the folder shown and shows the count in the dialog. Reports its own
    // errors; the count label then keeps what it showed.
    void CountHowManyBitmaps(SelectPathView& dialog);
    // The directory list's folder changed: the count follows it.
    void ctrDirectory_Change(SelectPathView& dialog);
    // A folder of the directory list is opened (a double-click, Enter): the list moves there and
    // counts. A folder gone since the list was read is said, and the list read again without it.
    void ctrDirectory_DblClick(SelectPathView& dialog, const std::string& folder);
    // The user picks a drive: the list moves to it and counts, and the main window's label shows
    // the bitmap folder again. A drive that cannot be read is said, and the drive list goes back
    // to the drive of the folder shown.
    void ctrDrive_Change(SelectPathView& dialog, const std::string& drive);
    // OK: the folder shown becomes the bitmap folder, ending with the separator, and the main
    // window's current-path label shows it.
    void cmdOK_Click(const SelectPathView& dialog);
    // The main window's current-path label: "Current path: " and the bitmap folder.
    void ShowCurrentPath();

    // Shows an unexpected error: its number, one blank, its description and the handler's tag.
    void ReportError(const RuntimeError& error, const std::string& tag);

    const RotationState& state() const { return m_state; }

private:
    // The settings that the start-up reads, each from the settings file or its default.
    void ReadStoredNumbers();
    void ReadBitmapPath();
    // Moves the directory list to the folder, and counts when the folder shown has changed.
    void ShowFolder(SelectPathView& dialog, const std::string& folder);

    platform::System& m_system;
    MainView& m_view;
    RotationState m_state;
    // The folder's bitmaps as the last change listed them. Only a change reads it; it is kept
    // between changes so that a large folder's listing reuses its room instead of asking for it
    // anew every time.
    std::vector<std::string> m_bitmaps;
};

}  // namespace zorim
