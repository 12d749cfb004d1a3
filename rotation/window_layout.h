#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "rotation/main_view.h"

// Both windows as they were drawn: each control's kind, first text, place, font and colours.
// The Qt and the Win32 front-end create their controls by walking these tables, each with its
// own toolkit's classes, so that the two windows cannot drift apart.
namespace zorim {

// A rectangle in a window's inner area, in twips: 1,440 to the inch, whatever the screen's DPI.
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

struct Rgb {
    int red;
    int green;
    int blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class Weight { Regular, Bold };

enum class ControlKind {
    Label,
    TextBox,           // one line
    MultiLineTextBox,  // several lines, with a vertical scroll bar
    CheckBox,
    CommandButton,
    DirectoryList,  // the folders of the path shown and the ones inside it
    DriveList,      // a drop-down list of the drives
};

// Where a label's text stands in its rectangle.
enum class Alignment { Left, Right };

struct ControlLayout {
    // The control's name in the program, which the toolkits take as its object name.
    std::string_view name;
    ControlKind kind;
    // What the control shows until the program says otherwise; lists fill themselves.
    std::string_view text = {};
    Twips place;
    Weight weight = Weight::Regular;
    // The colours the window gives the control; without them the control stands in the
    // toolkit's own colours, or on the window's background where it has none of its own.
    std::optional<Rgb> textColour = std::nullopt;
    std::optional<Rgb> background = std::nullopt;
    // Whether Tab stops at the control; labels only show.
    bool takesFocus = true;
    bool checked = false;  // a check box's first state
    Alignment alignment = Alignment::Left;
    bool isDefault = false;  // the button that Enter presses
};

struct WindowLayout {
    // The window's name in the program, its object name.
    std::string_view name;
    // The title the window opens with.
    std::string_view title;
    // The inner area's place on the screen and its size; the window's border is the system's.
    Twips inner;
    Rgb background;
    // The window's font, which its controls take unless their own weight differs.
    Weight weight;
    // The controls in tab order: the first has the focus when the window opens, and those that
    // take no focus come last.
    std::span<const ControlLayout> controls;
};

// The credit line at the foot of the main window.
inline constexpr const char* kCredit = "Zorim 1.0 - by the Zorim developers";

// frmMain: the interval with its countdown, the two options, the two buttons, the current
// folder, the caption of the current bitmap and the credit line.
extern const WindowLayout kMainWindowLayout;

// frmSelectPath: the drive list, the directory list, the bitmap count, Cancel and OK.
extern const WindowLayout kSelectPathLayout;

// The control of that name, or null.
const ControlLayout* FindControl(const WindowLayout& window, std::string_view name);

// How the folder dialog's count label looks once a count has set it; until then it is drawn as
// its layout says.
struct CountStyle {
    Rgb text;
    Weight weight;
};
CountStyle CountStyleOf(CountLook look);

}  // namespace zorim
