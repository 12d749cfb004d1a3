// Zorim32.exe: the main window over the Windows services, and the message loop.

#include "app/windows/frmMain.h"
#include "platform/windows/windows_system.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    zorim::platform::windows::WindowsSystem system;
    zorim::app::windows::frmMain window(system);
    window.Form_Load();
    window.Show(show);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (zorim::app::windows::IsFormKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
