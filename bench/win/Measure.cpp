// Measures the assistant under Wine, as a player would feel it: the time from
// the F3 key to the overlay being visible, an automatic pass with five clicks,
// and the processor time the assistant uses while searching and tracking.
// Prints a small report; it asserts nothing.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;

namespace {

double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double CpuMs(const Process& p)
{
    HANDLE h = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, p.Id());
    FILETIME created, exited, kernel, user;
    double ms = 0;
    if (h != nullptr && ::GetProcessTimes(h, &created, &exited, &kernel, &user)) {
        auto toMs = [](const FILETIME& t) {
            return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                       t.dwLowDateTime) /
                   10000.0;
        };
        ms = toMs(kernel) + toMs(user);
    }
    if (h != nullptr) {
        ::CloseHandle(h);
    }
    return ms;
}

// Processor time per minute of wall time, as a share of one core.
double IdleShare(const Process& p, DWORD seconds)
{
    const double cpu0 = CpuMs(p);
    const double wall0 = NowMs();
    Settle(seconds * 1000);
    const double cpu = CpuMs(p) - cpu0;
    const double wall = NowMs() - wall0;
    return 100.0 * cpu / wall;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    const DWORD idleSeconds = argc > 2 ? static_cast<DWORD>(std::max(2, std::atoi(argv[2]))) : 20;

    // What a window with a 100 ms timer costs under Wine, with and without
    // caption rewrites, for comparison.
    double baseline = 0;
    double baselineCaption = 0;
    {
        Process bare;
        bare.Start("IdleBaseline.exe", "");
        Settle(1000);
        baseline = IdleShare(bare, idleSeconds);
    }
    {
        Process bare;
        bare.Start("IdleBaseline.exe", "--caption");
        Settle(1000);
        baselineCaption = IdleShare(bare, idleSeconds);
    }

    Process assistant;
    if (!assistant.Start("Vellaro.exe", "")) {
        std::fprintf(stderr, "cannot start Vellaro.exe\n");
        return 1;
    }
    HWND main = nullptr;
    WaitFor([&] { return (main = AssistantMainWindow(assistant.Id())) != nullptr; });
    Settle(1000);
    const double searching = IdleShare(assistant, idleSeconds);

    Process board;
    const std::string log = TempFile("measure-clicks.log");
    board.Start("PracticeBoard.exe", "--rect 20,30,800,600 --log \"" + log + "\"");
    WaitFor([&] { return WindowRect(main).left == 825; });
    Settle(500);
    const double tracking = IdleShare(assistant, idleSeconds);

    std::vector<double> f3ToOverlay;
    HWND previous = nullptr;
    for (int i = 0; i < runs + 1; ++i) {
        const double t0 = NowMs();
        PressKey(VK_F3);
        HWND overlay = nullptr;
        while (NowMs() - t0 < 5000) {
            overlay = AssistantOverlay(assistant.Id(), main);
            if (overlay != nullptr && overlay != previous && ::IsWindowVisible(overlay)) {
                break;
            }
            overlay = nullptr;
        }
        const double took = NowMs() - t0;
        if (overlay == nullptr) {
            std::fprintf(stderr, "no overlay after F3 (run %d)\n", i);
            return 1;
        }
        if (i > 0) {  // the first pass has no overlay to hide and so no wait
            f3ToOverlay.push_back(took);
        }
        previous = overlay;
        Settle(300);
    }

    // An automatic pass: F3 to the fifth click received by the board.
    ::SendMessageA(::GetDlgItem(main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
    std::vector<double> automatic;
    for (int i = 0; i < 3; ++i) {
        const std::string start = ReadTextFile(log);
        const size_t startLines = std::count(start.begin(), start.end(), '\n');
        const double t0 = NowMs();
        PressKey(VK_F3);
        WaitFor(
            [&] {
                const std::string now = ReadTextFile(log);
                return static_cast<size_t>(std::count(now.begin(), now.end(), '\n')) >= startLines + 5;
            },
            10000);
        automatic.push_back(NowMs() - t0);
        Settle(500);
    }

    std::printf(
        "F3 to overlay visible, median of %d: %.1f ms (of which 50 ms is the prescribed wait: %.1f ms beyond "
        "it)\n",
        runs, Median(f3ToOverlay), Median(f3ToOverlay) - 50.0);
    std::printf("  fastest %.1f ms, slowest %.1f ms\n",
                *std::min_element(f3ToOverlay.begin(), f3ToOverlay.end()),
                *std::max_element(f3ToOverlay.begin(), f3ToOverlay.end()));
    std::printf(
        "automatic pass, F3 to the fifth click received, median of 3: %.0f ms (4 x 300 ms of waits "
        "between the clicks included)\n",
        Median(automatic));
    std::printf("idle processor time while searching: %.3f %% of one core (%.1f ms per minute)\n", searching,
                searching * 600.0);
    std::printf("idle processor time while tracking: %.3f %% of one core (%.1f ms per minute)\n", tracking,
                tracking * 600.0);
    std::printf(
        "for comparison, a bare window with a 100 ms timer: %.3f %%, rewriting its caption every other tick: "
        "%.3f %%\n",
        baseline, baselineCaption);
    return 0;
}
