// The monitors Wine presents to programs, against the layout the run set up
// (tests/scripts/monitor-layout-test.sh): VELLARO_EXPECT_MONITORS lists each
// monitor as "left,top,right,bottom", the primary one first, separated by
// ";". The assistant's own checks on the other monitor follow in that run.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "framework/GdiHandles.h"

namespace {

struct Monitor {
    RECT rect;
    bool primary;
};

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM found)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoA(monitor, &info)) {
        reinterpret_cast<std::vector<Monitor>*>(found)->push_back(
            {info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(Monitors, TheLayoutIsPresented)
{
    std::vector<Monitor> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    std::string seen;
    for (const Monitor& m : monitors) {
        seen += (seen.empty() ? "" : ";") + Describe(m.rect) + (m.primary ? " (primary)" : "");
    }
    std::printf("monitors: %s; virtual screen %d,%d %dx%d\n", seen.c_str(),
                ::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN));

    char text[256] = {};
    if (::GetEnvironmentVariableA("VELLARO_EXPECT_MONITORS", text, sizeof(text)) == 0) {
        return;
    }
    std::vector<std::string> expected;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ';');) {
        expected.push_back(item);
    }
    ASSERT_EQ(monitors.size(), expected.size()) << "seen: " << seen;
    for (size_t i = 0; i < expected.size(); ++i) {
        bool found = false;
        for (const Monitor& m : monitors) {
            found = found || (Describe(m.rect) == expected[i] && m.primary == (i == 0));
        }
        EXPECT_TRUE(found) << "monitor " << expected[i] << (i == 0 ? " (primary)" : "") << " not among "
                           << seen;
    }
}

// The assistant reads the screen through a display DC (CreateDC "DISPLAY"),
// which on Windows spans every monitor. Wine 8 with two monitors gives such
// a DC that reads black everywhere, on the primary monitor too (a window's
// DC and the screen's GetDC read the same pixels right); the run asks this
// before it checks the capture on the other monitor.
TEST(Monitors, TheDisplayDcReadsEveryMonitor)
{
    std::vector<Monitor> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    gdi::DeviceContext display(::CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    ASSERT_NE(display.get(), nullptr);
    const COLORREF colour = RGB(200, 40, 90);
    gdi::Brush brush(::CreateSolidBrush(colour));
    for (const Monitor& m : monitors) {
        const POINT at{m.rect.left + 100, m.rect.top + 100};
        HWND patch = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, at.x, at.y, 40, 40,
                                       nullptr, nullptr, nullptr, nullptr);
        COLORREF read = CLR_INVALID;
        for (int i = 0; i < 200 && read != colour; ++i) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageA(&msg);
            }
            {
                gdi::WindowDC dc(patch);
                RECT all{0, 0, 40, 40};
                ::FillRect(dc, &all, brush);
            }
            ::Sleep(10);
            read = ::GetPixel(display, at.x + 20, at.y + 20);
        }
        EXPECT_EQ(read, colour) << "the display DC at " << at.x + 20 << "," << at.y + 20 << " on the monitor "
                                << Describe(m.rect);
        ::DestroyWindow(patch);
    }
}

}  // namespace
