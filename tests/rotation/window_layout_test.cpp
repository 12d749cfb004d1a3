// The tables that both front-ends build their windows from, and what the toolkits rely on them
// for: a name finds one control, Tab stops only where a user can act, and the Win32 window,
// which makes its tab order from the order of creation, finds the controls that take the focus
// first and in tab order.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rotation/window_layout.h"

namespace zorim::test {
namespace {

const WindowLayout* const kWindows[] = {&kMainWindowLayout, &kSelectPathLayout};

TEST(LayoutTableTest, EachNameFindsItsOwnControl) {
    for (const WindowLayout* window : kWindows) {
        SCOPED_TRACE(std::string(window->name));
        std::set<std::string_view> names;
        for (const ControlLayout& control : window->controls) {
            EXPECT_TRUE(names.insert(control.name).second) << control.name << " twice";
            EXPECT_EQ(FindControl(*window, control.name), &control) << control.name;
        }
        EXPECT_EQ(FindControl(*window, "frmMain"), nullptr);
        EXPECT_EQ(FindControl(*window, "txtminutes"), nullptr);  // names are matched exactly
    }
}

TEST(LayoutTableTest, ControlsThatTakeTheFocusComeFirstAndLabelsTakeNone) {
    for (const WindowLayout* window : kWindows) {
        SCOPED_TRACE(std::string(window->name));
        bool focusEnded = false;
        int defaults = 0;
        for (const ControlLayout& control : window->controls) {
            SCOPED_TRACE(std::string(control.name));
            EXPECT_EQ(control.takesFocus, control.kind != ControlKind::Label);
            EXPECT_FALSE(focusEnded && control.takesFocus);
            focusEnded = focusEnded || !control.takesFocus;
            if (control.checked) {
                EXPECT_EQ(control.kind, ControlKind::CheckBox);
            }
            if (control.isDefault) {
                EXPECT_EQ(control.kind, ControlKind::CommandButton);
                ++defaults;
            }
        }
        EXPECT_LE(defaults, 1);
    }
}

}  // namespace
}  // namespace zorim::test
