// Where the time of one hint pass goes under Wine: the pass runs in-process
// against a practice board and reports its own steps to an observer, which
// takes the time at each. Prints a table; it asserts nothing.
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <vector>

#include "app/AssistDlg.h"
#include "bench/win/Timing.h"
#include "practice/BoardDlg.h"
#include "tests/win/DesktopDriver.h"

namespace {

constexpr int kSteps = static_cast<int>(PassStep::kFinished) + 1;

// The times of the steps of one pass, from the start of the command.
class StepClock : public PassObserver {
public:
    void Start()
    {
        m_start = timing::NowMs();
        m_at.assign(kSteps, 0.0);
    }
    void OnPassStep(PassStep step) override { m_at[static_cast<size_t>(step)] = timing::NowMs() - m_start; }
    double At(PassStep step) const { return m_at[static_cast<size_t>(step)]; }
    double Between(PassStep from, PassStep to) const { return At(to) - At(from); }

private:
    double m_start = 0.0;
    std::vector<double> m_at;
};

struct Row {
    const char* name;
    const char* note;
    PassStep from;  // kFinished as `from` means: from the start of the command
    PassStep to;
};

const Row kRows[] = {
    {"hide the old overlay", "", PassStep::kFinished, PassStep::kOverlayHidden},
    {"capture the window", "(BitBlt from the display)", PassStep::kWaited, PassStep::kCaptured},
    {"extract the pictures", "(GetDIBits and luma)", PassStep::kCaptured, PassStep::kExtracted},
    {"marks and vote", "", PassStep::kExtracted, PassStep::kMarked},
    {"new overlay", "(window, composite from the screen, show)", PassStep::kMarked, PassStep::kOverlayShown},
};

}  // namespace

int main()
{
    BoardOptions options;
    CBoardDlg board(options);
    board.Create(nullptr);
    board.ShowWindow(SW_SHOW);
    desktop::Settle(100);
    CAssistDlg dlg;
    dlg.Create(nullptr);
    desktop::Settle(100);

    StepClock clock;
    dlg.SetPassObserver(&clock);
    std::vector<std::vector<double>> times(std::size(kRows));
    std::vector<double> total;
    for (int run = 0; run < 21; ++run) {
        clock.Start();
        dlg.OnAnalyze();
        // The first pass has no overlay to hide and so no wait.
        if (run > 0) {
            for (size_t i = 0; i < std::size(kRows); ++i) {
                const Row& r = kRows[i];
                times[i].push_back(r.from == PassStep::kFinished ? clock.At(r.to)
                                                                 : clock.Between(r.from, r.to));
            }
            total.push_back(clock.At(PassStep::kFinished) -
                            clock.Between(PassStep::kOverlayHidden, PassStep::kWaited));
        }
        desktop::Settle(60);
    }
    dlg.SetPassObserver(nullptr);

    std::printf("one hint pass in-process, medians of 20 (ms), the 50 ms wait left out:\n");
    for (size_t i = 0; i < std::size(kRows); ++i) {
        std::printf("  %-22s %6.1f   %s\n", kRows[i].name, timing::Median(times[i]), kRows[i].note);
    }
    std::printf("  %-22s %6.1f\n", "total", timing::Median(total));
    dlg.DestroyWindow();
    board.DestroyWindow();
    return 0;
}
