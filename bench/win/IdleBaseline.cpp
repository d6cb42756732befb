// A captioned window that only runs a 100 ms timer (and, with --caption,
// rewrites its caption every other tick, as the assistant does): the cost of
// that much under Wine, to set the assistant's idle figures against.
#include <windows.h>

#include <cstring>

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
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    g_rewriteCaption = std::strstr(commandLine, "--caption") != nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = "VellaroIdleBaseline";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    ::RegisterClassA(&wc);
    HWND hwnd = ::CreateWindowExA(0, wc.lpszClassName, "Idle baseline", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900,
                                  600, 240, 400, nullptr, nullptr, instance, nullptr);
    ::SetTimer(hwnd, 1, 100, nullptr);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::DispatchMessageA(&msg);
    }
    return 0;
}
