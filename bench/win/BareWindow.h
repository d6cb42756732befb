// The plain Win32 of the bare programs that stand for the platform in the
// measurements: a window of a class of its own, and the message loop.
#pragma once

#include <windows.h>

namespace bare {

// Registers `className` with `proc` and creates a shown window of it.
inline HWND CreateBareWindow(HINSTANCE instance, const char* className, const char* caption, WNDPROC proc,
                             DWORD exStyle, DWORD style, const RECT& place)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = className;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    ::RegisterClassA(&wc);
    HWND hwnd =
        ::CreateWindowExA(exStyle, className, caption, style, place.left, place.top, place.right - place.left,
                          place.bottom - place.top, nullptr, nullptr, instance, nullptr);
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    return hwnd;
}

// What a bare window does with a message it does not handle itself: the
// process ends with its window.
inline LRESULT QuitOrDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Until WM_QUIT (QuitOrDefault posts it when the window goes).
inline int RunMessageLoop()
{
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return 0;
}

}  // namespace bare
