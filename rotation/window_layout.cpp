/*
 * Describes the two windows as constant tables: the main window and the folder dialog. Each window
 * has its title, background, font weight and its controls in tab order. Each control has its kind,
 * design text, placement, colours, and focus and default flags. FindControl looks a control up in
 * a window's table by its exact name. CountStyleOf gives the colour and weight that each CountLook
 * stands for.
 */
#include "rotation/window_layout.h"

#include <algorithm>

namespace zorim {

namespace {

// The shared grey: the background of both windows and of the folder dialog's drive and directory
// lists.
constexpr Rgb kGrey{192, 192, 192};

// In tab order: "Change now!" has the focus when the window opens.
constexpr ControlLayout kMainControls[] = {
    {.name = "cmdNow",
     .kind = ControlKind::CommandButton,
     .text = "Change now!",
     .place = {4800, 480, 1455, 375},
     .weight = Weight::Bold},
    {.name = "txtMinutes",
     .kind = ControlKind::TextBox,
     .text = "10",
     .place = {2208, 120, 492, 288}},
    {.name = "chkChangeOnLoad",
     .kind = ControlKind::CheckBox,
     .text = "Change on load (program will close after 3 minutes)",
     .place = {96, 480, 4404, 252}},
    {.name = "cmdSetPath",
     .kind = ControlKind::CommandButton,
     .text = "Set path...",
     .place = {4800, 990, 1455, 375},
     .weight = Weight::Bold},
    {.name = "chkRandom",
     .kind = ControlKind::CheckBox,
     .text = "Random change",
     .place = {96, 768, 1812, 252},
     .checked = true},
    {.name = "txtBitmapCaption",
     .kind = ControlKind::MultiLineTextBox,
     .text = kCaptionHelpText,
     .place = {96, 1440, 6156, 780},
     .textColour = Rgb{0, 0, 192},
     .background = Rgb{224, 224, 224}},
    {.name = "Label1(0)",
     .kind = ControlKind::Label,
     .text = "Change wallpaper every",
     .place = {105, 135, 2115, 255},
     .takesFocus = false},
    {.name = "Label1(1)",
     .kind = ControlKind::Label,
     .text = "min.",
     .place = {2784, 135, 1092, 252},
     .takesFocus = false},
    {.name = "lblNextChange",
     .kind = ControlKind::Label,
     .text = "-",
     .place = {3450, 135, 2775, 210},
     .takesFocus = false},
    {.name = "lblCurrentPath",
     .kind = ControlKind::Label,
     .text = "-",
     .place = {120, 1080, 4710, 255},
     .textColour = Rgb{0, 128, 0},
     .takesFocus = false},
    {.name = "Label2",
     .kind = ControlKind::Label,
     .text = kCredit,
     .place = {1152, 2232, 5088, 252},
     .textColour = Rgb{128, 0, 0},
     .takesFocus = false,
     .alignment = Alignment::Right},
};

// The text colour shared by the drive list and the directory list.
constexpr Rgb kListText{0, 64, 0};

// In tab order: the drive list has the focus when the dialog opens.
constexpr ControlLayout kSelectPathControls[] = {
    {.name = "ctrDrive",
     .kind = ControlKind::DriveList,
     .place = {3072, 192, 2700, 315},
     .textColour = kListText,
     .background = kGrey},
    {.name = "ctrDirectory",
     .kind = ControlKind::DirectoryList,
     .place = {192, 192, 2700, 1605},
     .textColour = kListText,
     .background = kGrey},
    {.name = "cmdCancel",
     .kind = ControlKind::CommandButton,
     .text = "Cancel",
     .place = {1248, 2112, 1356, 396},
     .weight = Weight::Bold},
    // Escape presses OK too: only Cancel and the close box leave the bitmap folder as it was.
    {.name = "cmdOK",
     .kind = ControlKind::CommandButton,
     .text = "OK",
     .place = {3360, 2112, 1356, 396},
     .weight = Weight::Bold,
     .isDefault = true},
    // Two lines high: "No bitmap found!" in bold may take both.
    {.name = "lblHowManyFiles",
     .kind = ControlKind::Label,
     .text = "-",
     .place = {3072, 1056, 2700, 492},
     .takesFocus = false},
};

}  // namespace

// The main window opens with the design title, which a caption may replace later, and in the
// regular weight, while the dialog uses bold.
constexpr WindowLayout kMainWindowLayout{
    .name = "frmMain",
    .title = kDesignTitle,
    .inner = {1875, 4830, 6345, 2460},
    .background = kGrey,
    .weight = Weight::Regular,
    .controls = kMainControls,
};

// The folder dialog is bold as a whole where the main window is regular, on the same grey
// background.
constexpr WindowLayout kSelectPathLayout{
    .name = "frmSelectPath",
    .title = "Please select the bitmap path:",
    .inner = {3165, 5400, 5910, 2655},
    .background = kGrey,
    .weight = Weight::Bold,
    .controls = kSelectPathControls,
};

// Searches the window's table in order and compares names exactly, case included, so an indexed
// label must be asked for as written, such as "Label1(1)". Returns a pointer to the matching
// entry, or nullptr when no control has that name.
const ControlLayout* FindControl(const WindowLayout& window, std::string_view name) {
    const auto found = std::ranges::find(window.controls, name, &ControlLayout::name);
    return found == window.controls.end() ? nullptr : &*found;
}

// Found gives green in the regular weight; NoneFound, the only other look, gives red in bold.
CountStyle CountStyleOf(CountLook look) {
    return look == CountLook::Found ? CountStyle{{0, 128, 0}, Weight::Regular}
                                    : CountStyle{{255, 0, 0}, Weight::Bold};
}

}  // namespace zorim
