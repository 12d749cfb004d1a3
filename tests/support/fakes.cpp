/*
 * Gives the test doubles their behaviour. The fake window stores what it is given and, only when a
 * value or text really changes, calls the matching handler on the rotation it points to, so a
 * rotation writing its own controls re-enters itself as under the toolkit. The rig builds the
 * system and window before the rotation and then links the window back to it.
 */
#include "fakes.h"

#include <memory>
#include <utility>

#include "platform/posix/wallpaper_builtin.h"

namespace zorim::test {

void FakeView::SetValue(CheckBox box, int value) {
    // An unchanged value runs no handler and counts no click; at() also rejects a box the window
    // was not built with.
    if (values.at(box) == value) return;
    values[box] = value;
    ++clicks[box];
    if (rotation == nullptr) return;
    if (box == CheckBox::chkRandom) {
        rotation->chkRandom_Click();
    } else {
        rotation->chkChangeOnLoad_Click();
    }
}

void FakeView::SetText(TextBox box, const std::string& text) {
    if (texts.at(box) == text) return;
    texts[box] = text;
    if (box == TextBox::txtMinutes && rotation != nullptr) rotation->txtMinutes_Change();
}

TestSystem::TestSystem(const platform::Environment& environment)
    : LinuxSystem(environment, std::make_unique<platform::BuiltinWallpaper>(environment)) {}

TestSystem::TestSystem(const platform::Environment& environment,
                       std::unique_ptr<platform::WallpaperBackend> wallpaper)
    : LinuxSystem(environment, std::move(wallpaper)) {}

int TestSystem::SystemParametersInfoA(unsigned action, unsigned parameter, const std::string& value,
                                      unsigned flags) {
    // Recorded before the refusal check, so a refused path still appears in the list.
    wallpapersSet.push_back(value);
    if (refuseWallpaper) return 0;
    return LinuxSystem::SystemParametersInfoA(action, parameter, value, flags);
}

RotationRig::RotationRig(const platform::Environment& environment)
    : system(environment), rotation(system, view) {
    view.rotation = &rotation;
}

void RotationRig::RestartWith(const std::function<void(RotationState&)>& change) {
    RotationState state = rotation.state();
    change(state);
    // The rotation is ended and rebuilt at the same address, so view.rotation and tests'
    // references reach the new one.
    std::destroy_at(&rotation);
    std::construct_at(&rotation, system, view, std::move(state));
}

}  // namespace zorim::test
