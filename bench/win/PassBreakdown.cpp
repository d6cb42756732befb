// Where the time of one hint pass goes under Wine, and what of it is ours:
// the real pass and the bare pass (only the platform calls, BarePass.h) run
// alternately in-process against a practice board. Both report their steps;
// the table sets them side by side. Prints; it asserts nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "app/AssistDlg.h"
#include "bench/win/BarePass.h"
#include "bench/win/Timing.h"
#include "overlay/OverlayWnd.h"
#include "practice/BoardDlg.h"
#include "tests/win/DesktopDriver.h"

namespace {

// The real pass's steps, timed from the start of the command.
class StepClock : public PassObserver {
public:
    void Start()
    {
        m_start = timing::NowMs();
        m_at.assign(static_cast<size_t>(PassStep::kFinished) + 1, 0.0);
    }
    void OnPassStep(PassStep step) override { m_at[static_cast<size_t>(step)] = timing::NowMs() - m_start; }
    double At(PassStep step) const { return m_at[static_cast<size_t>(step)]; }

private:
    double m_start = 0.0;
    std::vector<double> m_at;
};

// The bare pass's steps, likewise.
struct BareClock {
    double start = 0.0;
    double at[bare::kStepCount] = {};
    static void Note(bare::Step step, void* context)
    {
        BareClock* clock = static_cast<BareClock*>(context);
        clock->at[step] = timing::NowMs() - clock->start;
    }
};

// One row: a stretch of the pass in both forms, in ms from the command's start.
struct Row {
    const char* name;
    const char* note;
    double (*ours)(const StepClock&);
    double (*theirs)(const BareClock&);
};

const Row kRows[] = {
    {"hide the old overlay", "", [](const StepClock& c) { return c.At(PassStep::kOverlayHidden); },
     [](const BareClock& c) { return c.at[bare::kHidden]; }},
    {"capture the window", "(BitBlt from the display)",
     [](const StepClock& c) { return c.At(PassStep::kCaptured) - c.At(PassStep::kWaited); },
     [](const BareClock& c) { return c.at[bare::kCaptured] - c.at[bare::kWaited]; }},
    {"extract the pictures", "(GetDIBits; luma in ours)",
     [](const StepClock& c) { return c.At(PassStep::kExtracted) - c.At(PassStep::kCaptured); },
     [](const BareClock& c) { return c.at[bare::kTransferred] - c.at[bare::kCaptured]; }},
    {"marks and vote", "",
     [](const StepClock& c) { return c.At(PassStep::kMarked) - c.At(PassStep::kExtracted); },
     [](const BareClock&) { return 0.0; }},
    {"new overlay", "(window, composite from the screen, show)",
     [](const StepClock& c) { return c.At(PassStep::kOverlayShown) - c.At(PassStep::kMarked); },
     [](const BareClock& c) { return c.at[bare::kShown] - c.at[bare::kTransferred]; }},
    {"total, wait left out", "",
     [](const StepClock& c) {
         return c.At(PassStep::kOverlayShown) - (c.At(PassStep::kWaited) - c.At(PassStep::kOverlayHidden));
     },
     [](const BareClock& c) { return c.at[bare::kShown] - (c.at[bare::kWaited] - c.at[bare::kHidden]); }},
};

void ShowPopup(HWND popup, bool show)
{
    if (popup != nullptr) {
        ::ShowWindow(popup, show ? SW_SHOWNOACTIVATE : SW_HIDE);
        desktop::Settle(20);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    BoardOptions options;
    CBoardDlg board(options);
    board.Create(nullptr);
    board.ShowWindow(SW_SHOW);
    desktop::Settle(100);
    CAssistDlg dlg;
    dlg.Create(nullptr);
    desktop::Settle(100);
    bare::BarePass barePass(::GetModuleHandleA(nullptr), dlg);

    StepClock ours;
    BareClock theirs;
    dlg.SetPassObserver(&ours);
    std::vector<std::vector<double>> oursTimes(std::size(kRows));
    std::vector<std::vector<double>> theirTimes(std::size(kRows));
    // The first pass of each has no overlay to hide and so no wait.
    for (int run = 0; run <= runs; ++run) {
        // Each pass starts as after F3: its own overlay up, the other one's down.
        ShowPopup(barePass.Popup(), false);
        ShowPopup(dlg.m_pOverlay != nullptr ? dlg.m_pOverlay->GetSafeHwnd() : nullptr, true);
        ours.Start();
        dlg.OnAnalyze();
        desktop::Settle(60);
        ShowPopup(dlg.m_pOverlay != nullptr ? dlg.m_pOverlay->GetSafeHwnd() : nullptr, false);
        ShowPopup(barePass.Popup(), true);
        theirs.start = timing::NowMs();
        barePass.Run(board, BareClock::Note, &theirs);
        desktop::Settle(60);
        for (size_t i = 0; run > 0 && i < std::size(kRows); ++i) {
            oursTimes[i].push_back(kRows[i].ours(ours));
            theirTimes[i].push_back(kRows[i].theirs(theirs));
        }
    }
    dlg.SetPassObserver(nullptr);

    std::printf("one hint pass in-process, medians of %d (ms): the pass, and its platform calls alone\n",
                runs);
    std::printf("  %-22s %8s %8s\n", "", "pass", "platform");
    for (size_t i = 0; i < std::size(kRows); ++i) {
        std::printf("  %-22s %8.1f %8.1f   %s\n", kRows[i].name, timing::Median(oursTimes[i]),
                    timing::Median(theirTimes[i]), kRows[i].note);
    }
    dlg.DestroyWindow();
    board.DestroyWindow();
    return 0;
}
