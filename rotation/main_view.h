#pragma once

#include <string>

namespace zorim {

// The main window's design title, shown until a caption replaces it and whenever a bitmap has none.
inline constexpr const char* kDesignTitle = "Change wallpapers (by QZ)";

// The caption box's design text: how to write the caption file.
inline constexpr const char* kCaptionHelpText =
    "If you have a Zorim.txt file (in the same directory as Zorim32.exe) containing the "
    "description of the current bitmap, its text will appear here. Sintax for each line of "
    "Zorim.txt is: FileName (without path) {Tab} Description.";

// The controls of the main window that the logic reads or writes. Named as the window names them.
enum class CheckBox { chkRandom, chkChangeOnLoad };
enum class TextBox { txtMinutes, txtBitmapCaption };
enum class Label { lblNextChange, lblCurrentPath };

// The main window as the rotation logic sees it. The window and the tests' fake follow one
// toolkit rule: setting a check box's value or a text box's text from the program runs that
// control's handler at once, before the call returns, and only when the value really changes.
class MainView {
public:
    virtual ~MainView() = default;

    // 0 unchecked, 1 checked.
    virtual int Value(CheckBox box) const = 0;
    virtual void SetValue(CheckBox box, int value) = 0;
    virtual std::string Text(TextBox box) const = 0;
    virtual void SetText(TextBox box, const std::string& text) = 0;
    virtual void SetCaption(Label label, const std::string& caption) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void Repaint() = 0;
    // A modal message box with one OK button and the program's title; returns once it is closed.
    virtual void MsgBox(const std::string& text) = 0;
};

// The two looks of the folder dialog's count label once a count has set it: green and regular
// for a count, red and bold for "No bitmap found!".
enum class CountLook { Found, NoneFound };

// The folder dialog as the rotation logic sees it. The dialog draws its lists and forwards their
// events; what a change of folder or drive does is the logic's.
class SelectPathView {
public:
    virtual ~SelectPathView() = default;

    // The folder that the directory list has opened, as a full path: with a trailing separator
    // at a drive's root or the file system's root, without one elsewhere.
    virtual std::string DirectoryPath() const = 0;
    // Opens the folder in the directory list and reads its subfolders afresh, also when it is
    // open already. Raises 76 when it does not exist (71 when its drive is not ready), and the
    // list then stays where it was. Runs no handler of the logic: the caller counts.
    virtual void SetPath(const std::string& path) = 0;
    // Selects the drive that holds the folder in the drive list, without running its Change
    // handler.
    virtual void ShowDriveOf(const std::string& folder) = 0;
    virtual void ShowCount(const std::string& text, CountLook look) = 0;
};

}  // namespace zorim
