// Must not link: the logic's targets do not reach the Linux desktop library.
#include "platform/linux/desktops/desktop_choice.h"

int main() {
    return zorim::platform::ChooseWallpaperBackend(zorim::platform::Environment{}) ? 0 : 1;
}
