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

#include "app/Resource.h"
#include "bench/win/Timing.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;
using timing::Median;
using timing::NowMs;

namespace {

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

// Processor time per wall time, as a share of one core.
double IdleShare(const Process& p, DWORD seconds)
{
    const double cpu0 = CpuMs(p);
    const double wall0 = NowMs();
    Settle(seconds * 1000);
    const double cpu = CpuMs(p) - cpu0;
    const double wall = NowMs() - wall0;
    return 100.0 * cpu / wall;
}

// What a window with a 100 ms timer costs under Wine, for comparison.
double BareWindowShare(const char* arguments, DWORD seconds)
{
    Process bare;
    bare.Start("IdleBaseline.exe", arguments);
    Settle(1000);
    return IdleShare(bare, seconds);
}

// F3 to a new overlay visible, `runs` times after a first pass (which has no
// overlay to hide and so no wait). Empty when an overlay does not come.
std::vector<double> TimeF3ToOverlay(const Process& assistant, HWND main, int runs)
{
    std::vector<double> times;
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
            return {};
        }
        if (i > 0) {
            times.push_back(took);
        }
        previous = overlay;
        Settle(300);
    }
    return times;
}

size_t LineCount(const std::string& path)
{
    const std::string text = ReadTextFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Automatic passes: F3 to the fifth click the board logs.
std::vector<double> TimeAutomaticPasses(HWND main, const std::string& log, int passes)
{
    ::SendMessageA(::GetDlgItem(main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
    std::vector<double> times;
    for (int i = 0; i < passes; ++i) {
        const size_t before = LineCount(log);
        const double t0 = NowMs();
        PressKey(VK_F3);
        WaitFor([&] { return LineCount(log) >= before + 5; }, 10000);
        times.push_back(NowMs() - t0);
        Settle(500);
    }
    return times;
}

struct Report {
    std::vector<double> f3ToOverlay;
    std::vector<double> automatic;
    double searching = 0;
    double tracking = 0;
    double bare = 0;
    double bareCaption = 0;
};

void Print(const Report& r)
{
    const double f3 = Median(r.f3ToOverlay);
    std::printf(
        "F3 to overlay visible, median of %zu: %.1f ms (of which 50 ms is the prescribed wait: %.1f ms "
        "beyond it)\n",
        r.f3ToOverlay.size(), f3, f3 - 50.0);
    std::printf("  fastest %.1f ms, slowest %.1f ms\n",
                *std::min_element(r.f3ToOverlay.begin(), r.f3ToOverlay.end()),
                *std::max_element(r.f3ToOverlay.begin(), r.f3ToOverlay.end()));
    std::printf(
        "automatic pass, F3 to the fifth click received, median of %zu: %.0f ms (4 x 300 ms of waits "
        "between the clicks included)\n",
        r.automatic.size(), Median(r.automatic));
    std::printf("idle processor time while searching: %.3f %% of one core (%.1f ms per minute)\n",
                r.searching, r.searching * 600.0);
    std::printf("idle processor time while tracking: %.3f %% of one core (%.1f ms per minute)\n", r.tracking,
                r.tracking * 600.0);
    std::printf(
        "for comparison, a bare window with a 100 ms timer: %.3f %%, rewriting its caption every other "
        "tick: %.3f %%\n",
        r.bare, r.bareCaption);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    const DWORD idleSeconds = argc > 2 ? static_cast<DWORD>(std::max(2, std::atoi(argv[2]))) : 20;

    Report report;
    report.bare = BareWindowShare("", idleSeconds);
    report.bareCaption = BareWindowShare("--caption", idleSeconds);

    Process assistant;
    if (!assistant.Start("Vellaro.exe", "")) {
        std::fprintf(stderr, "cannot start Vellaro.exe\n");
        return 1;
    }
    HWND main = nullptr;
    WaitFor([&] { return (main = AssistantMainWindow(assistant.Id())) != nullptr; });
    Settle(1000);
    report.searching = IdleShare(assistant, idleSeconds);

    Process board;
    const std::string log = TempFile("measure-clicks.log");
    board.Start("PracticeBoard.exe", "--rect 20,30,800,600 --log \"" + log + "\"");
    WaitFor([&] { return WindowRect(main).left == 825; });
    Settle(500);
    report.tracking = IdleShare(assistant, idleSeconds);

    report.f3ToOverlay = TimeF3ToOverlay(assistant, main, runs);
    if (report.f3ToOverlay.empty()) {
        return 1;
    }
    report.automatic = TimeAutomaticPasses(main, log, 3);
    Print(report);
    return 0;
}
