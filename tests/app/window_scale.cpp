#include "window_scale.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "support/child_process.h"

namespace zorim::test {

namespace {

// At 100 % a logical pixel is 1/96 inch on the offscreen platform and on Xvfb, and a twip 1/1440
// inch, so a scale of f puts f / 15 device pixels to the twip.
constexpr double kTwipsPerPixelAt100 = 1440.0 / 96.0;

// What Qt may set from the user's own environment, and would change the scale under the test.
constexpr const char* kScaleVariables[] = {
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_ENABLE_HIGHDPI_SCALING",
    "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_SCALE_FACTOR_ROUNDING_POLICY",
    "QT_FONT_DPI",
    "QT_USE_PHYSICAL_DPI",
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct TextFit {
    std::string control;
    std::string text;
    double needWidth = 0;
    double needHeight = 0;
    int roomWidth = 0;
    int roomHeight = 0;
};

// What the probe reported of one window, in logical pixels.
struct Report {
    std::optional<double> ratio;  // device pixels to a logical pixel
    std::map<std::string, Rect> rects;
    std::vector<TextFit> texts;
};

void Read(const std::string& line, Report& report) {
    std::istringstream fields(line);
    std::string kind, window, control;
    fields >> kind >> window;
    if (kind == "scale") {
        double ratio = 0;
        if (fields >> ratio) report.ratio = ratio;
    } else if (kind == "rect") {
        Rect rect;
        fields >> control >> rect.left >> rect.top >> rect.width >> rect.height;
        report.rects[control] = rect;
    } else if (kind == "text") {
        TextFit fit;
        fields >> fit.control >> fit.needWidth >> fit.needHeight >> fit.roomWidth >> fit.roomHeight;
        std::getline(fields >> std::ws, fit.text);
        report.texts.push_back(fit);
    }
}

std::optional<Report> Probe(const ScaleCase& scaleCase, platform::Environment environment) {
    const auto& [scale, window] = scaleCase;
    for (const char* name : kScaleVariables) environment.variables.erase(name);
    const std::string screen = *scale.screen == '\0' ? "" : std::string(scale.screen) + "=";
    environment.variables[scale.variable] = screen + scale.factor;

    ChildProcess probe({ZORIM_WINDOW_LAYOUT_PROBE, std::string(window->name)}, environment);
    Report report;
    while (const std::optional<std::string> line = probe.ReadLine()) Read(*line, report);
    if (probe.Wait() != 0) return std::nullopt;
    return report;
}

// A control's edges in device pixels, the ones the user sees.
struct Edges {
    double left, top, right, bottom;
};

Edges InDevicePixels(const Twips& place, double factor) {
    const double pixels = factor / kTwipsPerPixelAt100;
    return {place.left * pixels, place.top * pixels, (place.left + place.width) * pixels,
            (place.top + place.height) * pixels};
}

Edges InDevicePixels(const Rect& rect, double ratio) {
    return {rect.left * ratio, rect.top * ratio, (rect.left + rect.width) * ratio,
            (rect.top + rect.height) * ratio};
}

// How far an edge may stand from its exact place, in device pixels: ceil(factor), one device
// pixel per started step of 100 %. Qt places widgets on whole logical pixels, each `factor`
// device pixels wide, and the windows round a control's left and width each to the nearest one,
// so a far edge is up to one logical pixel off at any scale, as it is at 100 %: the same window,
// only larger. A user notices a control moved or grown by more than that, and that is what an
// edge beyond ceil(factor) catches: a DPI applied twice, a physical DPI, a size left unscaled.
void ExpectPlaced(const std::string& name, const Rect& actual, const Twips& place, double factor) {
    SCOPED_TRACE(name);
    const Edges is = InDevicePixels(actual, factor);
    const Edges should = InDevicePixels(place, factor);
    const double tolerance = std::ceil(factor);
    EXPECT_NEAR(is.left, should.left, tolerance);
    EXPECT_NEAR(is.top, should.top, tolerance);
    EXPECT_NEAR(is.right, should.right, tolerance);
    EXPECT_NEAR(is.bottom, should.bottom, tolerance);
}

void ExpectEveryControlPlaced(const Report& report, const WindowLayout& window) {
    // The device pixels to a logical pixel, which is the factor asked for.
    const double factor = *report.ratio;
    const std::string windowName(window.name);
    ASSERT_EQ(report.rects.count(windowName), 1u);
    ExpectPlaced(windowName, report.rects.at(windowName), window.inner, factor);
    for (const ControlLayout& control : window.controls) {
        const std::string name(control.name);
        ASSERT_EQ(report.rects.count(name), 1u) << name;
        ExpectPlaced(name, report.rects.at(name), control.place, factor);
    }
}

// The kinds that draw a text of their own in a room they cannot scroll.
bool ShowsFixedText(ControlKind kind) {
    return kind == ControlKind::Label || kind == ControlKind::TextBox ||
           kind == ControlKind::CheckBox || kind == ControlKind::CommandButton;
}

// Needs and rooms are in logical pixels, measured with the control's own font at the scale: the
// same factor turns both into device pixels, so they compare as they are.
void ExpectEveryTextFits(const Report& report, const WindowLayout& window) {
    for (const ControlLayout& control : window.controls) {
        const std::string name(control.name);
        if (!ShowsFixedText(control.kind)) continue;
        EXPECT_TRUE(std::ranges::any_of(report.texts,
                                        [&](const TextFit& fit) { return fit.control == name; }))
            << name << "'s text was not measured";
    }
    for (const TextFit& fit : report.texts) {
        SCOPED_TRACE(fit.control + " \"" + fit.text + '"');
        EXPECT_LE(fit.needWidth, fit.roomWidth);
        EXPECT_LE(fit.needHeight, fit.roomHeight);
    }
}

}  // namespace

void PrintTo(const ScaleCase& scaleCase, std::ostream* out) {
    const auto& [scale, window] = scaleCase;
    *out << window->name << ' ' << scale.variable << '=';
    if (*scale.screen != '\0') *out << scale.screen << '=';
    *out << scale.factor;
}

std::string ScaleCaseName(const ::testing::TestParamInfo<ScaleCase>& info) {
    const auto& [scale, window] = info.param;
    std::string name = std::string(window->name) + '_' + scale.variable + '_';
    if (*scale.screen != '\0') name += std::string(scale.screen) + '_';
    for (const char c : std::string(scale.factor)) name += c == '.' ? '_' : c;
    return name;
}

void ExpectLayoutHoldsAt(const ScaleCase& scaleCase, platform::Environment environment) {
    const auto& [scale, window] = scaleCase;
    const std::optional<Report> report = Probe(scaleCase, std::move(environment));
    ASSERT_TRUE(report.has_value()) << "the probe of " << window->name << " failed";
    // The scale asked for is the one Qt took: otherwise the rest would test 100 % once more.
    ASSERT_TRUE(report->ratio.has_value());
    ASSERT_DOUBLE_EQ(*report->ratio, std::stod(scale.factor));
    ExpectEveryControlPlaced(*report, *window);
    ExpectEveryTextFits(*report, *window);
}

}  // namespace zorim::test
