// Must not link: the images' library reaches no X server, so its tests need no display.
#include <xcb/xcb.h>

int main() {
    return xcb_connect(nullptr, nullptr) != nullptr ? 0 : 1;
}
