#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/linux_system.h"
#include "rotation/rotation.h"

namespace zorim::test {

// The main window as the logic sees it, at its design values, following the toolkit rule: a
// value or text that really changes runs the control's handler at once.
class FakeView : public MainView {
public:
    Rotation* rotation = nullptr;  // receives the controls' handlers

    std::map<CheckBox, int> values{{CheckBox::chkRandom, 1}, {CheckBox::chkChangeOnLoad, 0}};
    std::map<TextBox, std::string> texts{{TextBox::txtMinutes, "10"},
                                         {TextBox::txtBitmapCaption, kCaptionHelpText}};
    std::map<Label, std::string> captions{{Label::lblNextChange, "-"},
                                          {Label::lblCurrentPath, "-"}};
    std::string title = kDesignTitle;
    std::vector<std::string> messages;
    std::map<CheckBox, int> clicks;  // handler runs per box
    int repaints = 0;

    int Value(CheckBox box) const override { return values.at(box); }
    void SetValue(CheckBox box, int value) override;
    std::string Text(TextBox box) const override { return texts.at(box); }
    void SetText(TextBox box, const std::string& text) override;
    void SetCaption(Label label, const std::string& caption) override { captions[label] = caption; }
    void SetTitle(const std::string& text) override { title = text; }
    void Repaint() override { ++repaints; }
    void MsgBox(const std::string& text) override { messages.push_back(text); }
};

// The real Linux system in a sandbox, with what a test cannot own recorded instead: ending the
// program, and optionally a desktop that refuses every wallpaper.
class TestSystem : public platform::LinuxSystem {
public:
    // On the built-in desktop, or on the given one.
    explicit TestSystem(const platform::Environment& environment);
    TestSystem(const platform::Environment& environment,
               std::unique_ptr<platform::WallpaperBackend> wallpaper);

    int SystemParametersInfoA(unsigned action, unsigned parameter, const std::string& value,
                              unsigned flags) override;
    std::string GetProfileStringA(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) override {
        return unreadableDesktop ? defaultValue
                                 : LinuxSystem::GetProfileStringA(section, key, defaultValue);
    }
    void End() override { ++ends; }
    std::string AppPath() override {
        return programFolder.empty() ? LinuxSystem::AppPath() : programFolder;
    }

    std::string programFolder;  // where the caption file is looked for; empty: the real one
    bool refuseWallpaper = false;
    bool unreadableDesktop = false;          // a desktop whose wallpaper cannot be read at all
    std::vector<std::string> wallpapersSet;  // every path handed to the wallpaper call
    int ends = 0;
};

// A rotation wired to a fake window and a sandboxed system.
struct RotationRig {
    explicit RotationRig(const platform::Environment& environment);

    // Starts the rotation again, on the same system and window, from its current state changed
    // by `change`: what a program started in that state would do. The new rotation takes the old
    // one's place, so references to `rotation` stay good.
    void RestartWith(const std::function<void(RotationState&)>& change);

    TestSystem system;
    FakeView view;
    Rotation rotation;
};

}  // namespace zorim::test
