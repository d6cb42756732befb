// A seeded monkey against the real assistant and practice boards under Wine.
// Usage: monkey.exe [--events N] [--seed S] [--keep-going] [--drift-every N]
// Prints a summary; exits 1 on an invariant violation (after printing the
// seed and the last events, so that --seed S replays the same sequence).
#include "tests/win/Monkey.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "app/Resource.h"
#include "tests/win/ProcessProbe.h"

using namespace desktop;

namespace monkey {

namespace {

constexpr size_t kRecentEvents = 15;
// Heap bytes the assistant may hold more at the end than after its first
// pass: caches of the system libraries settle; a leak per event would not.
constexpr int64_t kHeapSlack = 64 * 1024;
// The type bytes of GDI handle table entries, and the most display DCs Wine
// keeps in its DC cache.
constexpr int kGdiDc = 0x01;
constexpr int kGdiRegion = 0x04;
constexpr int kGdiBitmap = 0x05;
constexpr int kWineDcCacheSize = 64;

constexpr int kWarmUpItems[] = {
    IDC_LABEL_HINT,      IDC_LABEL_AUTO, IDC_TIP_ANALYSE, IDC_TIP_HIDE, IDC_TIP_EXIT, IDC_LINK_HELP,
    IDC_LINK_BLOG,       IDOK,           IDC_HIDE,        IDCANCEL,     IDC_ABOUT,    IDC_DOWNLOAD_DUNMARROW,
    IDC_DOWNLOAD_KESTILE};

// The GDI objects by type that differ, " type 0x1: +2 ...".
std::string GdiGrowth(const ProbeCounts& from, const ProbeCounts& to)
{
    std::string grew;
    for (int type = 0; type < 128; ++type) {
        const int delta = to.gdiByType[type] - from.gdiByType[type];
        if (delta != 0) {
            char item[32];
            std::snprintf(item, sizeof(item), " type %#x: %+d", type, delta);
            grew += item;
        }
    }
    return grew;
}

}  // namespace

Monkey::Monkey(uint32_t seed, bool keepGoing, int driftEvery)
    : m_world(seed), m_seed(seed), m_keepGoing(keepGoing), m_driftEvery(driftEvery)
{
}

// Read once the passes asked for are through: the probe runs a thread in the
// assistant, which is only safe while it rests (ProcessProbe.h), and a
// running pass's planes are not what the drift is about.
void Monkey::ReportDrift()
{
    // A pass held up by a box opened between its automatic clicks holds its
    // two planes until the box is closed: the reading says so.
    const bool busy = !WaitFor([&] { return !PassesBusy(); }, kPassWaitMs);
    ProbeCounts now;
    if (m_probe->Read(&now) && m_probe->KeepFewestGdiObjects(&now)) {
        std::printf(
            "monkey: after %d events%s%s: GDI objects %+lld (DCs %+d, regions %+d, bitmaps %+d), "
            "windows %+lld, heap bytes %+lld (the process heap's %+lld, of them Wine's kept for destroyed "
            "statics %+lld; our C++ code's %+lld), our holders %+lld against the first pass\n",
            m_eventIndex, busy ? ", still busy: " : "", busy ? WhyBusy() : "",
            static_cast<long long>(now.gdiObjects - m_baseline.gdiObjects),
            now.gdiByType[kGdiDc] - m_baseline.gdiByType[kGdiDc],
            now.gdiByType[kGdiRegion] - m_baseline.gdiByType[kGdiRegion],
            now.gdiByType[kGdiBitmap] - m_baseline.gdiByType[kGdiBitmap],
            static_cast<long long>(now.userObjects - m_baseline.userObjects),
            static_cast<long long>(now.heapBytes - m_baseline.heapBytes),
            static_cast<long long>(now.processHeapBytes - m_baseline.processHeapBytes),
            static_cast<long long>(now.wineStaticBytes - m_baseline.wineStaticBytes),
            static_cast<long long>(now.newBytes - m_baseline.newBytes),
            static_cast<long long>(now.liveHolders - m_baseline.liveHolders));
        std::fflush(stdout);
    }
}

void Monkey::Violation(const std::string& what)
{
    ++m_violations;
    std::printf("VIOLATION after event %d: %s\n", m_eventIndex, what.c_str());
    std::printf("  replay with: ./run.sh monkey --seed %u --events %d\n  the last events:\n", m_seed,
                m_eventIndex);
    for (const std::string& e : m_recent) {
        std::printf("    %s\n", e.c_str());
    }
    std::printf("  now: %s\n", m_world.Describe().c_str());
    std::fflush(stdout);
}

const Monkey::EventKind& Monkey::Choose()
{
    // Draws among all events by weight, then redraws while the drawn one is
    // not possible now: the sequence depends only on the seed and the world.
    int total = 0;
    for (size_t i = 0; i < kEventCount; ++i) {
        total += kEvents[i].weight;
    }
    for (;;) {
        int draw = m_world.Uniform(1, total);
        for (size_t i = 0; i < kEventCount; ++i) {
            const EventKind& e = kEvents[i];
            draw -= e.weight;
            if (draw <= 0) {
                if ((this->*e.possible)()) {
                    return e;
                }
                break;
            }
        }
    }
}

// A label makes its tip window (and its own font) on its first hover, and a
// tip made later in the run would be counted as growth of the holders at
// rest. On a loaded machine the program can see a hover late or not at all,
// so the warm-up waits until there is one more label tip, and when none
// comes, hovers again from a point away from the labels once no tip is
// shown. Any new window would not do as the sign: the buttons' tooltips are
// made at their first paint, which a loaded machine can put in the same
// moments, and a label left without its tip makes it at its first hover in
// the run: two handles more in the holders at rest, read as a leak.
void Monkey::HoverToWarmUp(int id)
{
    const HWND item = ::GetDlgItem(m_world.Main(), id);
    char className[32] = {};
    ::GetClassNameA(item, className, sizeof(className));
    const RECT r = m_world.ItemRect(id);
    const POINT center{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (::lstrcmpiA(className, "Static") != 0) {
        MoveCursor(center.x, center.y);
        Settle(60);
        return;
    }
    const size_t tipsBefore = m_world.LabelTips(false);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            MoveCursor(5, ::GetSystemMetrics(SM_CYSCREEN) - 5);
            WaitFor([&] { return m_world.LabelTips(true) == 0; });
        }
        MoveCursor(center.x, center.y);
        if (WaitFor([&] { return m_world.LabelTips(false) > tipsBefore; })) {
            return;
        }
        std::printf("monkey: warm-up: the label %d showed no tip window (hover %d)\n", id, attempt + 1);
    }
}

// Everything the program makes once and keeps (the label tips, the buttons'
// tooltips, the overlay of a first pass) is made before the figures are
// taken that the end is compared with.
bool Monkey::WarmUp()
{
    for (int id : kWarmUpItems) {
        HoverToWarmUp(id);
    }
    OpenAboutByButton();
    WaitFor([&] { return AboutOpen(); });
    CloseAbout();
    WaitFor([&] { return !AboutOpen(); });
    ExitAndAnswerNo();
    AnswerDialogs(true);
    MoveCursor(5, ::GetSystemMetrics(SM_CYSCREEN) - 5);
    const Expect first = PressF3();
    CheckPass(first);
    Rest();
    Settle(500);
    m_probe = std::make_unique<ProcessProbe>(m_world.Assistant().Id());
    CountCommandsTaken();
    return m_probe->Read(&m_baseline) && m_probe->KeepFewestGdiObjects(&m_baseline);
}

int Monkey::Run(int events)
{
    std::printf("monkey: seed %u, %d events\n", m_seed, events);
    if (!m_world.Start() || !WarmUp()) {
        std::printf("monkey: the assistant and a practice board could not be set up\n");
        return -1;
    }
    m_tracked = m_world.BoardBeside();
    std::map<std::string, int> counts;
    for (m_eventIndex = 1; m_eventIndex <= events; ++m_eventIndex) {
        const EventKind& event = Choose();
        m_recent.push_back(std::to_string(m_eventIndex) + ". " + event.name);
        if (m_recent.size() > kRecentEvents) {
            m_recent.pop_front();
        }
        ++counts[event.name];
        const Expect expect = (this->*event.run)();
        m_lastEventAt = ::GetTickCount();
        Check(event, expect);
        if (m_violations > 0 && !m_keepGoing) {
            return m_violations;
        }
        if (m_driftEvery > 0 && m_eventIndex % m_driftEvery == 0) {
            ReportDrift();
        }
        Settle(static_cast<DWORD>(m_world.Uniform(0, 400)));
    }
    m_eventIndex = events;
    const bool flat = CheckLeaks();
    std::printf(
        "monkey: %d events, %d invariant violations, %d composites compared, %d idle holder counts "
        "checked, %d asks that were not analyse commands, %d boards closed by the program's clicks on "
        "their caption in the pictures%s\n",
        events, m_violations, m_compositesChecked, m_holderChecks, m_commandsLost, m_closedFromCaption,
        flat ? "" : ", resources grew");
    for (const auto& c : counts) {
        std::printf("  %5d  %s\n", c.second, c.first.c_str());
    }
    std::printf("monkey: idle checks held while passes were busy, by why:\n");
    for (const auto& held : m_heldChecks) {
        std::printf("  %5d  %s\n", held.second, held.first.c_str());
    }
    return m_violations;
}

// The assistant's top-level windows, for a report.
void Monkey::DumpWindows() const
{
    for (HWND w : m_world.AssistantWindows()) {
        char caption[128] = {};
        char className[64] = {};
        ::GetWindowTextA(w, caption, sizeof(caption));
        ::GetClassNameA(w, className, sizeof(className));
        std::printf("  window %s \"%s\"%s%s\n", className, caption, ::IsWindowVisible(w) ? "" : " (hidden)",
                    ::IsWindowEnabled(w) ? "" : " (disabled)");
    }
}

// Waits until the assistant is at rest: no About box or message box, shown
// or still unwinding under a pass, and the main dialog enabled again.
bool Monkey::Rest()
{
    return WaitFor(
        [&] {
            CloseAbout();
            AnswerDialogs(false);
            return m_world.MainEnabled() && m_world.Dialogs().empty();
        },
        15000);
}

// At the end, after the board is closed and two passes have run, the
// assistant holds what it held after its first pass. Wine keeps the device
// contexts of window painting in a cache of its own (win32u's DCE cache, up
// to 64 display DCs, each with its visible region and surface), which grows
// to the most such DCs ever in use at once and is never given back: that
// growth is Wine's, told apart by its shape and left out, by name. Its GDI
// objects, here and after the first pass, are the fewest of several readings,
// past Wine's repaints of the animated caption (ProcessProbe.cpp).
bool Monkey::CheckLeaks()
{
    Rest();
    while (!m_world.Boards().empty()) {
        m_world.CloseBoard(0);
    }
    m_tracked = -1;
    if (!m_world.StartBoard(RECT{20, 30, 820, 570}) || !WaitFor([&] { return m_world.BoardBeside() == 0; })) {
        Violation("the last practice board was not taken up");
        return false;
    }
    m_tracked = 0;
    for (int pass = 0; pass < 2; ++pass) {
        CheckPass(PressF3());
        Settle(2500);  // an automatic pass clicks for 1.2 s
    }
    m_world.CloseBoard(0);
    if (!Rest()) {
        Violation("the assistant did not come to rest after the last passes");
    }
    Settle(1000);
    ProbeCounts end;
    if (!m_probe->Read(&end) || !m_probe->KeepFewestGdiObjects(&end)) {
        Violation("the assistant's resources could not be read");
        return false;
    }
    return CompareWithFirstPass(end);
}

bool Monkey::CompareWithFirstPass(const ProbeCounts& end)
{
    const int dcCache = end.gdiByType[kGdiDc] - m_baseline.gdiByType[kGdiDc];
    ProbeCounts withoutCache = end;
    for (int type : {kGdiDc, kGdiRegion, kGdiBitmap}) {
        withoutCache.gdiByType[type] -= dcCache;
    }
    withoutCache.gdiObjects -= 3 * dcCache;
    const std::string grew = GdiGrowth(m_baseline, withoutCache);
    // What Wine keeps for the text statics destroyed (tests/win/ProbeDll.cpp)
    // is allowed on top of the slack; every other byte has to fit the slack.
    const int64_t staticBytes = end.wineStaticBytes - m_baseline.wineStaticBytes;
    std::printf(
        "monkey: after the first pass and at the end: GDI objects %lld, %lld (DCs %d, %d; regions %d, %d; "
        "bitmaps %d, %d; Wine's DC cache %+d); windows %lld, %lld; heap bytes %lld, %lld (the process heap's "
        "%lld, %lld; Wine's kept for destroyed statics %lld, %lld; our C++ code's %lld, %lld); our holders "
        "%lld, %lld\n",
        static_cast<long long>(m_baseline.gdiObjects), static_cast<long long>(withoutCache.gdiObjects),
        m_baseline.gdiByType[kGdiDc], end.gdiByType[kGdiDc], m_baseline.gdiByType[kGdiRegion],
        end.gdiByType[kGdiRegion], m_baseline.gdiByType[kGdiBitmap], end.gdiByType[kGdiBitmap], dcCache,
        static_cast<long long>(m_baseline.userObjects), static_cast<long long>(end.userObjects),
        static_cast<long long>(m_baseline.heapBytes), static_cast<long long>(end.heapBytes),
        static_cast<long long>(m_baseline.processHeapBytes), static_cast<long long>(end.processHeapBytes),
        static_cast<long long>(m_baseline.wineStaticBytes), static_cast<long long>(end.wineStaticBytes),
        static_cast<long long>(m_baseline.newBytes), static_cast<long long>(end.newBytes),
        static_cast<long long>(m_baseline.liveHolders), static_cast<long long>(end.liveHolders));
    const bool flat =
        dcCache >= 0 && dcCache <= kWineDcCacheSize && grew.empty() &&
        end.userObjects == m_baseline.userObjects &&
        end.heapBytes <= m_baseline.heapBytes + kHeapSlack + std::max<int64_t>(staticBytes, 0) &&
        end.liveHolders == m_baseline.liveHolders;
    if (end.userObjects != m_baseline.userObjects) {
        DumpWindows();
    }
    if (!flat) {
        Violation(
            "the assistant holds more at the end than after its first pass (GDI objects by type, Wine's DC "
            "cache left out:" +
            grew + ")");
    }
    return flat;
}

}  // namespace monkey

int main(int argc, char** argv)
{
    int events = 300;
    uint32_t seed = static_cast<uint32_t>(::GetTickCount());
    bool keepGoing = false;
    int driftEvery = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc) {
            events = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--keep-going") == 0) {
            keepGoing = true;
        } else if (std::strcmp(argv[i], "--drift-every") == 0 && i + 1 < argc) {
            driftEvery = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: monkey.exe [--events N] [--seed S] [--keep-going] [--drift-every N]\n");
            return 2;
        }
    }
    monkey::Monkey monkey(seed, keepGoing, driftEvery);
    const int violations = monkey.Run(events);
    return violations == 0 ? 0 : 1;
}
