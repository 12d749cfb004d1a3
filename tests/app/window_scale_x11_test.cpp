// The windows at 125 % to 200 % on an X server, with the scale asked for the screen by its name,
// as a user with several monitors sets it: the offscreen platform's screen has no name to ask by.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/sandbox.h"
#include "window_scale.h"

namespace zorim::test {
namespace {

// Xvfb's only screen, as Qt names it from the server's one output.
constexpr const char* kXvfbScreen = "screen";

class WindowScaleX11Test : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WindowScaleX11Test, EveryControlKeepsItsPlaceAndItsWholeText) {
    Sandbox sandbox;
    // Large enough for the main window at 200 %.
    XServer server(sandbox.environment, 1920, 1080);
    if (server.display().empty()) GTEST_SKIP() << "Xvfb is missing (scripts/setup.sh test)";
    sandbox.environment.variables["DISPLAY"] = server.display();
    sandbox.environment.variables["QT_QPA_PLATFORM"] = "xcb";
    ExpectLayoutHoldsAt(GetParam(), sandbox.environment);
}

INSTANTIATE_TEST_SUITE_P(
    Xvfb, WindowScaleX11Test,
    ::testing::Combine(::testing::Values(Scale{"QT_SCREEN_SCALE_FACTORS", kXvfbScreen, "1.25"},
                                         Scale{"QT_SCREEN_SCALE_FACTORS", kXvfbScreen, "1.5"},
                                         Scale{"QT_SCREEN_SCALE_FACTORS", kXvfbScreen, "2"}),
                       ::testing::Values(&kMainWindowLayout, &kSelectPathLayout)),
    ScaleCaseName);

}  // namespace
}  // namespace zorim::test
