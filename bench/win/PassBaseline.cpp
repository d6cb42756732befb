// The platform's floor for one hint pass: a bare program (plain Win32, none
// of the assistant's code) that registers F3 and on it makes the pass's
// platform calls (bench/win/BarePass.h). The measuring program times F3 to
// its new popup against the assistant's F3 to overlay.
#include <windows.h>

#include "bench/win/BarePass.h"
#include "bench/win/BareWindow.h"

namespace {

bare::BarePass* g_pass = nullptr;

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HOTKEY && g_pass != nullptr) {
        HWND game = ::FindWindowA("#32770", "Morvenna");
        g_pass->Run(game != nullptr && ::IsWindowVisible(game) ? game : nullptr);
        return 0;
    }
    return bare::QuitOrDefault(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // A small topmost window with a caption, as the assistant has.
    HWND window = bare::CreateBareWindow(instance, "VellaroPassBaseline", "Pass baseline", MainProc,
                                         WS_EX_TOPMOST, WS_POPUP | WS_CAPTION, RECT{900, 40, 1140, 440});
    bare::BarePass pass(instance, window);
    g_pass = &pass;
    ::RegisterHotKey(window, 100, 0, VK_F3);
    const int result = bare::RunMessageLoop();
    g_pass = nullptr;
    return result;
}
