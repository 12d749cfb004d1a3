// The order of the main window's events, as both front-ends follow it, without a window: what
// runs at once, what waits and collapses, and how often the settings are written.

#include "rotation/event_order.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fakes.h"
#include "support/sandbox.h"

namespace zorim::test {
namespace {

class EventOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBitmap(bitmaps.path() / "a.bmp");
        WriteBitmap(bitmaps.path() / "b.bmp");
        rig.RestartWith([&](RotationState& state) {
            state.settings.BitmapPath = bitmaps.folder();
            state.settings.RandomChange = 0;
            state.settings.ChangingInterval = 0;
        });
    }

    // What the toolkit's loop would do with the posts: run what waited until nothing is posted.
    void RunPosted() {
        while (posts > 0) {
            --posts;
            order.RunWaiting();
        }
    }
    std::size_t Changes() const { return rig.system.wallpapersSet.size(); }
    int CloseTicks() const { return rig.rotation.state().window.CloseTicks.value(); }

    Sandbox sandbox;
    TempDir bitmaps;
    RotationRig rig{sandbox.environment};
    int posts = 0;
    int closes = 0;  // the order asked the window to close
    int setPaths = 0;
    EventOrder order{rig.rotation,
                     {.post = [this] { ++posts; },
                      .close =
                          [this] {
                              ++closes;
                              order.Close(CloseReason::User);  // the window's own close handler
                          },
                      .setPath = [this] { ++setPaths; }}};
};

TEST_F(EventOrderTest, EventsRunAtOnceWhenNothingIsUnderWay) {
    order.Raise(Event::ChangeNow);
    order.Raise(Event::Tick);
    order.Raise(Event::SetPath);
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(CloseTicks(), 1);
    EXPECT_EQ(setPaths, 1);
    EXPECT_EQ(posts, 0);
}

// A hundred presses and a few ticks during a slow change make one more change and one tick, once
// the change has returned; during a message box the same.
TEST_F(EventOrderTest, EventsDuringAWaitCollapseAndRunOnceItHasEnded) {
    for (const Wait wait : {Wait::DesktopCall, Wait::MessageBox}) {
        SCOPED_TRACE(wait == Wait::DesktopCall ? "desktop call" : "message box");
        const std::size_t changesBefore = Changes();
        const int ticksBefore = CloseTicks();
        {
            const EventOrder::Waiting waiting(order, wait);
            for (int press = 0; press < 100; ++press) order.Raise(Event::ChangeNow);
            for (int tick = 0; tick < 3; ++tick) order.Raise(Event::Tick);
            order.Raise(Event::SetPath);
            order.Raise(Event::SetPath);
            EXPECT_EQ(Changes(), changesBefore);
            EXPECT_EQ(CloseTicks(), ticksBefore);
            EXPECT_EQ(posts, 0);
        }
        EXPECT_EQ(posts, 1);
        RunPosted();
        EXPECT_EQ(Changes(), changesBefore + 1);
        EXPECT_EQ(CloseTicks(), (ticksBefore + 1) % 2);
        EXPECT_EQ(setPaths, wait == Wait::DesktopCall ? 1 : 2);
    }
}

TEST_F(EventOrderTest, EventsWaitForEveryNestedWaitToEnd) {
    {
        const EventOrder::Waiting call(order, Wait::DesktopCall);
        {
            const EventOrder::Waiting box(order, Wait::MessageBox);
            order.Raise(Event::Tick);
        }
        RunPosted();
        EXPECT_EQ(CloseTicks(), 0);  // the desktop call is still under way
    }
    RunPosted();
    EXPECT_EQ(CloseTicks(), 1);
}

// A close waits for the desktop, not for a message box, and goes before the events that waited;
// after it nothing runs, and the settings are written once however many ends arrive.
TEST_F(EventOrderTest, ACloseWaitsOnlyForTheDesktopAndWritesTheSettingsOnce) {
    {
        const EventOrder::Waiting call(order, Wait::DesktopCall);
        order.Raise(Event::ChangeNow);
        EXPECT_FALSE(order.Close(CloseReason::User));
        order.Raise(Event::Tick);
        EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile()));
    }
    {
        // The change under way opened a box since: the close goes past it.
        const EventOrder::Waiting box(order, Wait::MessageBox);
        RunPosted();
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(order.unloaded());
        EXPECT_TRUE(std::filesystem::exists(sandbox.settingsFile()));
    }
    RunPosted();
    EXPECT_EQ(Changes(), 0u);
    EXPECT_EQ(CloseTicks(), 0);

    std::filesystem::remove(sandbox.settingsFile());
    EXPECT_TRUE(order.Close(CloseReason::User));
    EXPECT_TRUE(order.Close(CloseReason::SessionEnd));
    order.UnloadNow(CloseReason::SessionEnd);
    order.Raise(Event::ChangeNow);
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile()));
    EXPECT_EQ(Changes(), 0u);
}

// The session's end, come while the user's close waited, decides how a failed save is said.
TEST_F(EventOrderTest, TheSessionsEndOutweighsTheUsersCloseAndOpensNoBox) {
    std::filesystem::create_directories(sandbox.settingsFile());  // no file can be written there
    {
        const EventOrder::Waiting call(order, Wait::DesktopCall);
        EXPECT_FALSE(order.Close(CloseReason::User));
        EXPECT_FALSE(order.Close(CloseReason::SessionEnd));
    }
    testing::internal::CaptureStderr();
    RunPosted();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(order.unloaded());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{});
    EXPECT_NE(said.find("could not save"), std::string::npos) << said;
}

TEST_F(EventOrderTest, AUsersCloseThatFailsToSaveSaysSoInABox) {
    std::filesystem::create_directories(sandbox.settingsFile());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(order.Close(CloseReason::User));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(rig.view.messages.size(), 1u);
    EXPECT_EQ(rig.view.messages[0].rfind("Your settings could not be saved to ", 0), 0u);
}

}  // namespace
}  // namespace zorim::test
