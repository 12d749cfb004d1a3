// Zorim32.exe's start-up, to its main window shown: the settings read, the caption file, the
// wallpaper looked at, the window laid out and painted.

#include "app/windows/frmMain.h"
#include "bench/windows/shown.h"
#include "platform/windows/windows_system.h"

int main() {
    zorim::platform::windows::WindowsSystem system;
    zorim::app::windows::frmMain window(system, zorim::app::windows::Ending::KeepMessageLoop);
    window.Form_Load();
    window.Show();
    ReportShown();
    return 0;
}
