// Must not link: the Qt windows reach the system, never the desktops; only the program chooses
// one.
#include "platform/linux/desktops/desktop_choice.h"

int main() {
    return zorim::platform::ChooseWallpaperBackend(zorim::platform::Environment{}) ? 0 : 1;
}
