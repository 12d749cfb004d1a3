#include "change_now.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "application_bus.h"
#include "platform/linux/desktops/desktop_choice.h"
#include "platform/posix/linux_system.h"
#include "rotation/rotation.h"

namespace zorim::app {

namespace {

// The main window's stand-in for a change with none open: what the logic would say in a message
// box goes to standard error, and what it would show in the controls has nobody to see it.
class NoWindow : public MainView {
public:
    int Value(CheckBox /*box*/) const override { return 0; }
    void SetValue(CheckBox /*box*/, int /*value*/) override {}
    std::string Text(TextBox /*box*/) const override { return {}; }
    void SetText(TextBox /*box*/, const std::string& /*text*/) override {}
    void SetCaption(Label /*label*/, const std::string& /*caption*/) override {}
    void SetTitle(const std::string& /*title*/) override {}
    void Repaint() override {}
    void MsgBox(const std::string& text) override {
        std::fprintf(stderr, "zorim: %s\n", text.c_str());
    }
};

bool ChangeWithoutWindow() {
    using namespace platform;
    const Environment environment = Environment::FromProcess();
    LinuxSystem system(environment, ChooseWallpaperBackend(environment));
    NoWindow view;
    Rotation rotation(system, view);
    return rotation.ChangeOnce();
}

}  // namespace

int ChangeNowCommand(int argc, char* argv[]) {
    // A core application only, for the bus: no display is needed.
    const QCoreApplication application(argc, argv);
    // A running Zorim makes the change in its window; this command waits for it, so that its
    // exit status says what became of it.
    const RunningAnswer answer = ChangeNowInRunning(QDBusConnection::sessionBus());
    switch (answer.outcome) {
        case RunningAnswer::Outcome::Done: return 0;
        case RunningAnswer::Outcome::Failed:
            std::fprintf(stderr, "zorim: %s\n", answer.problem.toUtf8().constData());
            return 1;
        case RunningAnswer::Outcome::NoneRunning: break;
    }
    return ChangeWithoutWindow() ? 0 : 1;
}

}  // namespace zorim::app
