// The platform's floor for starting up: a bare dialog program (plain Win32,
// none of the assistant's code) that finds the game window as the assistant
// does, stands beside it (right + 5, top + 5) and follows it with a 100 ms
// timer. The measuring program times process start to the dialog placed
// beside the game against the assistant's.
//   --help-page  also opens a web page through the shell before it looks for
//                the game, as the assistant's start-up does with its help page
//                (the shell's libraries are loaded for it then)
#include <windows.h>

#include <cstring>

namespace {

bool g_openPage = false;
HWND g_game = nullptr;
RECT g_gameRect{};
RECT g_self{};

BOOL CALLBACK FindGame(HWND hwnd, LPARAM)
{
    if (::GetWindowLongPtrA(hwnd, GWLP_HWNDPARENT) != 0 ||
        !(::GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VISIBLE)) {
        return TRUE;
    }
    char text[256] = {};
    char className[256] = {};
    ::GetWindowTextA(hwnd, text, sizeof(text));
    ::GetClassNameA(hwnd, className, sizeof(className));
    if (std::strcmp(text, "Morvenna") == 0 && std::strcmp(className, "#32770") == 0) {
        g_game = hwnd;
        ::GetWindowRect(hwnd, &g_gameRect);
    }
    return TRUE;
}

void OpenPage()
{
    using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    HMODULE shell = ::LoadLibraryA("shell32.dll");
    auto open = reinterpret_cast<ShellExecuteFn>(
        reinterpret_cast<void*>(shell != nullptr ? ::GetProcAddress(shell, "ShellExecuteA") : nullptr));
    if (open != nullptr) {
        open(nullptr, "Open", "https://vellaro.example.org/start-baseline.html", nullptr, nullptr, SW_SHOW);
    }
}

void MoveBeside(HWND dlg)
{
    ::MoveWindow(dlg, g_gameRect.right + 5, g_gameRect.top + 5, g_self.right - g_self.left,
                 g_self.bottom - g_self.top, TRUE);
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        ::SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::GetWindowRect(dlg, &g_self);
        if (g_openPage) {
            OpenPage();
        }
        ::EnumWindows(FindGame, 0);
        if (g_game != nullptr) {
            MoveBeside(dlg);
        }
        ::SetTimer(dlg, 1, 100, nullptr);
        return TRUE;
    case WM_TIMER: {
        RECT r{};
        if (::IsWindow(g_game) && ::GetWindowRect(g_game, &r) && !::EqualRect(&r, &g_gameRect)) {
            g_gameRect = r;
            MoveBeside(dlg);
        } else if (!::IsWindow(g_game)) {
            g_game = nullptr;
            ::EnumWindows(FindGame, 0);
        }
        return TRUE;
    }
    case WM_CLOSE:
        ::EndDialog(dlg, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    g_openPage = std::strstr(commandLine, "--help-page") != nullptr;
    return static_cast<int>(::DialogBoxParamA(instance, MAKEINTRESOURCEA(100), nullptr, DialogProc, 0));
}
