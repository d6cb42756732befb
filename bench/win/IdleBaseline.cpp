// A captioned window that only runs a 100 ms timer (and, with --caption,
// rewrites its caption every other tick, as the assistant does): the cost of
// that much under Wine, to set the assistant's idle figures against.
#include <windows.h>

#include <cstring>

#include "bench/win/BareWindow.h"

namespace {

bool g_rewriteCaption = false;
int g_tick = 0;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        if (g_rewriteCaption && ++g_tick % 2 == 0) {
            ::SetWindowTextA(hwnd, (g_tick / 2) % 2 ? "Idle baseline." : "Idle baseline");
        }
        return 0;
    }
    return bare::QuitOrDefault(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    g_rewriteCaption = std::strstr(commandLine, "--caption") != nullptr;
    HWND hwnd = bare::CreateBareWindow(instance, "VellaroIdleBaseline", "Idle baseline", Proc, 0,
                                       WS_OVERLAPPEDWINDOW, RECT{900, 600, 1140, 1000});
    ::SetTimer(hwnd, 1, 100, nullptr);
    return bare::RunMessageLoop();
}
