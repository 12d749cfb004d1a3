#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "platform/posix/environment.h"
#include "rotation/window_layout.h"

namespace zorim::test {

// How the user asks Qt for a scale: for the whole program (QT_SCALE_FACTOR) or for a screen
// (QT_SCREEN_SCALE_FACTORS, bare or with the screen's name).
struct Scale {
    const char* variable;
    const char* screen;  // empty: the factor alone, for every screen
    const char* factor;  // as the user writes it
};

// One scale and one window: a row of the high-DPI layout tables.
using ScaleCase = std::tuple<Scale, const WindowLayout*>;

// "frmMain QT_SCALE_FACTOR=1.25", for the test's name in lists and failures.
void PrintTo(const ScaleCase& scaleCase, std::ostream* out);

// "frmMain_QT_SCALE_FACTOR_1_25": a gtest parameter name.
std::string ScaleCaseName(const ::testing::TestParamInfo<ScaleCase>& info);

// Opens the window at the scale in a probe process of its own (a scale is fixed when Qt starts)
// with the environment, and expects every control where its twips fall at that scale and every
// text the control shows within the room the control has for it.
void ExpectLayoutHoldsAt(const ScaleCase& scaleCase, platform::Environment environment);

}  // namespace zorim::test
