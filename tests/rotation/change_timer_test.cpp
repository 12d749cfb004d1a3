/*
 * Exercises the minute timer of Rotation through a RotationRig and its FakeView: ctrTimer_Timer,
 * cmdNow_Click, the txtMinutes edit and the chkChangeOnLoad box. A change is seen as a new entry
 * in the rig's wallpapersSet, the countdown in the lblNextChange caption, and errors in the view's
 * messages. The fixture writes two bitmaps and points the settings at them with RandomChange 0.
 * The case table below builds its own rig for each case over the same folder.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/posix/profile_file.h"
#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

std::string Countdown(int minutes) {
    return "(" + std::to_string(minutes) + " minutes to next change)";
}

constexpr const char* kDisabled = "(automatic change disabled)";
constexpr const char* kNumericValue =
    "Please type a numeric value (0 if you do not want to change wallpaper automatically).";

class ChangeTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBitmap(bitmaps.path() / "a.bmp");
        WriteBitmap(bitmaps.path() / "b.bmp");
        rig.RestartWith([&](RotationState& state) {
            state.settings.BitmapPath = bitmaps.folder();
            state.settings.RandomChange = 0;
        });
    }

    // Runs one tick; true when it changed the wallpaper.
    bool Tick() {
        const std::size_t before = rig.system.wallpapersSet.size();
        rotation.ctrTimer_Timer();
        return rig.system.wallpapersSet.size() > before;
    }
    const std::string& NextChange() { return view.captions[Label::lblNextChange]; }

    Sandbox sandbox;
    TempDir bitmaps;
    RotationRig rig{sandbox.environment};
    Rotation& rotation = rig.rotation;
    FakeView& view = rig.view;
};

// Ticks in, changes and countdown texts out.
TEST_F(ChangeTimerTest, TicksCountDownAndChangeWhenTheCountReachesTheInterval) {
    struct Case {
        const char* name;
        int interval;
        int countBefore;
        int ticks;
        std::vector<int> changeTicks;
        std::map<int, std::string> labels;  // the countdown label after the given tick
        int countAfter;
    };
    // Read off the cases: each tick first shows interval minus count. Then, if the count equals
    // the interval, it changes and sets the count to 0; otherwise it adds one. With interval 10
    // from 0, tick 11 sees count 10, shows 0 and changes, and tick 12 shows 10 again. A count that
    // never equals the interval grows without a change, as with a negative interval or one lowered
    // below the count. Interval 0 shows the disabled text and leaves the count alone.
    const Case cases[] = {
        {"interval 10: every 11 ticks",
         10,
         0,
         23,
         {11, 22},
         {{1, Countdown(10)},
          {10, Countdown(1)},
          {11, Countdown(0)},
          {12, Countdown(10)},
          {22, Countdown(0)},
          {23, Countdown(10)}},
         1},
        {"interval 1: every second tick",
         1,
         0,
         6,
         {2, 4, 6},
         {{1, Countdown(1)}, {2, Countdown(0)}, {3, Countdown(1)}},
         0},
        {"interval 0: disabled and the count frozen",
         0,
         3,
         4,
         {},
         {{1, kDisabled}, {4, kDisabled}},
         3},
        {"negative interval is never reached",
         -5,
         0,
         3,
         {},
         {{1, Countdown(-5)}, {2, Countdown(-6)}, {3, Countdown(-7)}},
         3},
        {"interval lowered below the count",
         5,
         7,
         3,
         {},
         {{1, Countdown(-2)}, {2, Countdown(-3)}, {3, Countdown(-4)}},
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate rig for each case, restarted with that case's interval and count.
        RotationRig run(sandbox.environment);
        run.RestartWith([&](RotationState& state) {
            state.settings.BitmapPath = bitmaps.folder();
            // The fields are 16-bit, so the cases' ints are narrowed here.
            state.settings.ChangingInterval = static_cast<std::int16_t>(c.interval);
            state.window.MinutesCounted = static_cast<std::int16_t>(c.countBefore);
        });

        std::vector<int> changeTicks;
        for (int tick = 1; tick <= c.ticks; ++tick) {
            const std::size_t before = run.system.wallpapersSet.size();
            run.rotation.ctrTimer_Timer();
            if (run.system.wallpapersSet.size() > before) {
                changeTicks.push_back(tick);
            }
            const auto label = c.labels.find(tick);
            if (label != c.labels.end()) {
                EXPECT_EQ(run.view.captions[Label::lblNextChange], label->second)
                    << "tick " << tick;
            }
        }
        EXPECT_EQ(changeTicks, c.changeTicks);
        EXPECT_EQ(run.rotation.state().window.MinutesCounted, c.countAfter);
        EXPECT_TRUE(run.view.messages.empty());
        EXPECT_EQ(run.system.ends, 0);
    }
}

TEST_F(ChangeTimerTest, CountThatLeavesTheRangeIsReportedAtEveryTickUntilChangeNow) {
    rig.RestartWith([&](RotationState& state) {
        state.settings.ChangingInterval = -5;
        state.window.MinutesCounted = 32763;
    });

    // Tick one shows -5 - 32763 = -32768, the least 16-bit value, and counts to 32764.
    EXPECT_FALSE(Tick());  // -5 - 32763 still fits
    EXPECT_EQ(NextChange(), Countdown(-32768));
    EXPECT_TRUE(view.messages.empty());

    // The next two ticks would show -5 - 32764 = -32769, which does not fit. Each one says
    // Overflow, and both the count and the label stay as they were.
    Tick();
    Tick();
    EXPECT_EQ(view.messages, (std::vector<std::string>{"6 Overflow( in ctrTimer_Timer)",
                                                       "6 Overflow( in ctrTimer_Timer)"}));
    EXPECT_EQ(rotation.state().window.MinutesCounted, 32764);
    EXPECT_EQ(NextChange(), Countdown(-32768));

    // Change now sets the count to 0 and shows the whole interval, -5, which ends the overflows.
    rotation.cmdNow_Click();
    EXPECT_EQ(NextChange(), Countdown(-5));
    view.messages.clear();
    Tick();
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(NextChange(), Countdown(-5));

    // The countdown of a tick is shown before its count overflows.
    rig.RestartWith([&](RotationState& state) {
        state.settings.ChangingInterval = 5;
        state.window.MinutesCounted = 32767;
    });
    // The label value 5 - 32767 fits, but adding one to 32767 overflows, so the count stays at
    // 32767.
    Tick();
    EXPECT_EQ(NextChange(), Countdown(5 - 32767));
    EXPECT_EQ(view.messages, std::vector<std::string>{"6 Overflow( in ctrTimer_Timer)"});
    EXPECT_EQ(rotation.state().window.MinutesCounted, 32767);
}

TEST_F(ChangeTimerTest, ChangeNowChangesAndRestartsTheCount) {
    // Automatic changes off: the label is emptied, and the next tick says they are off.
    rig.RestartWith([&](RotationState& state) {
        state.settings.ChangingInterval = 0;
        state.window.MinutesCounted = 5;
    });
    rotation.cmdNow_Click();
    EXPECT_EQ(rig.system.wallpapersSet.size(), 1u);
    EXPECT_EQ(rotation.state().window.MinutesCounted, 0);
    EXPECT_EQ(NextChange(), "");
    EXPECT_FALSE(Tick());
    EXPECT_EQ(NextChange(), kDisabled);

    // Interval 10: the full interval at once, and again at the next tick.
    rig.RestartWith([&](RotationState& state) {
        state.settings.ChangingInterval = 10;
        state.window.MinutesCounted = 4;
    });
    rotation.cmdNow_Click();
    EXPECT_EQ(rig.system.wallpapersSet.size(), 2u);
    EXPECT_EQ(NextChange(), Countdown(10));
    // The tick after a change shows 10 - 0 = 10 and counts to 1.
    EXPECT_FALSE(Tick());
    EXPECT_EQ(NextChange(), Countdown(10));
    EXPECT_EQ(rotation.state().window.MinutesCounted, 1);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(ChangeTimerTest, RunStartedToChangeOnceEndsAtTheSecondTickWithoutWriting) {
    // ChangeOnLoad=-1 starts a run meant to change once. With interval 1, the second tick would
    // otherwise be a change.
    WriteFile(sandbox.settingsFile(),
              "[Settings]\nChangeOnLoad=-1\nChangingInterval=1\n"
              "RandomChange=0\nLastBitmap=0\nBitmapPath=" +
                  bitmaps.folder() + "\n");
    const std::string stored = ReadFile(sandbox.settingsFile());
    rotation.Form_Load();
    // The change at start, after the start-up has set the desktop's current wallpaper again.
    ASSERT_EQ(rig.system.wallpapersSet.size(), 2u);
    // The later of the two is a bitmap from the test folder: rfind at position 0 checks that the
    // path starts with the folder.
    ASSERT_EQ(rig.system.wallpapersSet.back().rfind(bitmaps.folder(), 0), 0u);

    EXPECT_FALSE(Tick());
    EXPECT_EQ(rig.system.ends, 0);
    EXPECT_EQ(NextChange(), Countdown(1));

    // This tick would change the wallpaper, but the run ends before it gets there.
    EXPECT_FALSE(Tick());
    EXPECT_EQ(rig.system.ends, 1);
    EXPECT_EQ(NextChange(), Countdown(1));
    // The end leaves the settings file byte for byte as it was written.
    EXPECT_EQ(ReadFile(sandbox.settingsFile()), stored);
}

TEST_F(ChangeTimerTest, OptionTakesEffectAtTheNextSecondTick) {
    rig.RestartWith([&](RotationState& state) { state.settings.ChangingInterval = 0; });
    // Three ticks with the box unchecked end nothing, and they make the next tick an even one.
    Tick();
    Tick();
    Tick();
    EXPECT_EQ(rig.system.ends, 0);

    // Checked and unchecked again before the fourth tick: only the value at an even tick counts.
    view.SetValue(CheckBox::chkChangeOnLoad, 1);
    view.SetValue(CheckBox::chkChangeOnLoad, 0);
    Tick();
    EXPECT_EQ(rig.system.ends, 0);
    view.SetValue(CheckBox::chkChangeOnLoad, 1);
    Tick();
    EXPECT_EQ(rig.system.ends, 0);  // an odd tick
    Tick();
    EXPECT_EQ(rig.system.ends, 1);
}

TEST_F(ChangeTimerTest, IntervalEditTakesNumbersOnlyAndKeepsTheLastOneOtherwise) {
    rig.RestartWith([&](RotationState& state) {
        state.settings.ChangingInterval = 10;
        state.window.MinutesCounted = 7;
    });
    // A label the edit must either keep or empty, so each step shows which one it did.
    view.captions[Label::lblNextChange] = Countdown(3);
    struct Step {
        const char* text;
        int interval;
        const char* message;  // nullptr: none
        std::string label;
    };
    // Empty or non-numeric text gives kNumericValue, and a number outside 16 bits gives Overflow;
    // in both, the interval and the label stay. An accepted number, negative ones included,
    // empties the label.
    const Step steps[] = {
        {"", 10, kNumericValue, Countdown(3)},
        {"abc", 10, kNumericValue, Countdown(3)},
        {"40000", 10, "6 Overflow (in txtMinutes_Change)", Countdown(3)},
        {"-40000", 10, "6 Overflow (in txtMinutes_Change)", Countdown(3)},
        {"25", 25, nullptr, ""},
        {"-3", -3, nullptr, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        view.messages.clear();
        view.SetText(TextBox::txtMinutes, step.text);
        EXPECT_EQ(rotation.state().settings.ChangingInterval.get(), step.interval);
        EXPECT_EQ(view.messages, step.message == nullptr ? std::vector<std::string>{}
                                                         : std::vector<std::string>{step.message});
        EXPECT_EQ(NextChange(), step.label);
        // A new interval counts on from the ticks already counted.
        EXPECT_EQ(rotation.state().window.MinutesCounted, 7);
    }
}

}  // namespace
}  // namespace zorim::test
