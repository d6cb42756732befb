// The monkey's invariants, checked after every event.
#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "app/Resource.h"
#include "tests/win/CompositeCheck.h"
#include "tests/win/Monkey.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/PictureFile.h"

using namespace desktop;

namespace monkey {

namespace {

const char kNoGame[] = "还没启动 Morvenna 游戏!";
const char kSelbrin[] = "不支持 Selbrin ，请进入Morvenna!";
const char kExitQuestion[] = "是否退出 Vellaro ？";

// Writes the images as BMP files into the temp folder; their common prefix.
std::string SaveImages(const std::vector<std::pair<const char*, ScreenImage>>& images)
{
    const std::string prefix = TempFile("composite-" + std::to_string(::GetTickCount()));
    for (const auto& image : images) {
        if (image.second.width > 0) {
            WriteFileBytes(
                prefix + "-" + image.first + ".bmp",
                EncodeBmpFromBgr(image.second.width, image.second.height, image.second.bgr.data()));
        }
    }
    return prefix + "-*.bmp";
}

bool Contains(const std::vector<POINT>& clicks, POINT p)
{
    return std::any_of(clicks.begin(), clicks.end(),
                       [&](const POINT& c) { return c.x == p.x && c.y == p.y; });
}

}  // namespace

void Monkey::Check(const EventKind&, const Expect& e)
{
    const bool messageExpected =
        e.kind == Expect::Kind::kExitQuestion || (e.kind == Expect::Kind::kPass && e.board < 0);
    AnswerDialogs(messageExpected);
    if (!m_world.AssistantAnswers()) {
        Violation("the assistant is gone or does not answer within 2 s");
        return;
    }
    for (const std::string& window : m_world.ForeignWindows()) {
        Violation("a window of another program is showing: " + window);
    }
    switch (e.kind) {
    case Expect::Kind::kPass:
        CheckPass(e);
        break;
    case Expect::Kind::kToggle:
        CheckToggle(e);
        break;
    case Expect::Kind::kForwardedClick:
        CheckForwardedClick(e);
        break;
    case Expect::Kind::kMode:
        CheckMode(e);
        break;
    case Expect::Kind::kExitQuestion:
        if (m_missedMessage) {
            Violation("the exit button did not ask before closing");
        }
        m_missedMessage = false;
        break;
    case Expect::Kind::kNothing:
        break;
    }
    CheckBoardsThere();
    CheckTracking();
    CheckHolders();
    m_worldChecked = m_world.Describe();
    for (Board& board : m_world.Boards()) {
        if (::IsWindow(board.window)) {
            board.seen = WindowRect(board.window);
            board.seenClient = ClientRectOnScreen(board.window);
        }
    }
}

// Only the monkey closes boards, with one exception: a board lower than the
// game has its caption in the rows the pictures are read from, so a pass
// finds differences there and the program's clicks (an automatic pass's, or
// one forwarded from the overlay) can reach its system menu box or close
// button. A board its log says was closed with the pointer there is
// forgotten and counted. Any other board whose window went away by itself
// (its process crashed, a key closed it) is reported once, with how its
// process ended, and forgotten, so that the tracking is not checked against
// a window that is no more.
void Monkey::CheckBoardsThere()
{
    std::vector<Board>& boards = m_world.Boards();
    for (size_t i = boards.size(); i-- > 0;) {
        if (::IsWindow(boards[i].window)) {
            continue;
        }
        POINT pointer{};
        const std::string log = ReadTextFile(boards[i].log + ".closed");
        if (std::sscanf(log.c_str(), "pointer at (%ld, %ld)", &pointer.x, &pointer.y) == 2 &&
            log.find("Escape") == std::string::npos && OnCaptionInPictures(boards[i], pointer)) {
            ++m_closedFromCaption;
            NoteBoardGoes(i);
            m_world.ForgetBoard(i);
            continue;
        }
        const DWORD code = boards[i].process->ExitCode();
        char ended[64];
        std::snprintf(ended, sizeof(ended), code == STILL_ACTIVE ? "still runs" : "exited with code %#lx",
                      static_cast<unsigned long>(code));
        const std::string how = log.substr(0, log.find_first_of("\r\n"));
        const std::string closed =
            how.empty() ? "; it was not closed as a dialog" : "; it was closed with the " + how;
        // The report's picture of the world still shows the board and its
        // clicks; where it stood is in the world the check before saw.
        Violation("board " + std::to_string(i) +
                  "'s window went away without the monkey closing it: its process " + ended + closed +
                  "; the check before saw: " + m_worldChecked);
        NoteBoardGoes(i);
        m_world.ForgetBoard(i);
    }
}

// The state the assistant's own holders depend on when it is idle: whether
// an overlay (its picture and DC) is there, and whether the About box (its
// buttons' icons, its labels' fonts) is open.
int Monkey::IdleState() const
{
    return (m_world.Overlay() != nullptr ? 1 : 0) | (AboutOpen() ? 2 : 0);
}

// Whenever the assistant is idle (no pass to run or running, no message box),
// its holders hold as many handles as the last time it was idle in the same
// state; window DCs, given back after each paint, included. A handle a
// holder takes and never gives back fails here, at the event that took it.
// The probe reads the count from another thread, so a paint in progress may
// hold a DC for a moment: the count is given time to come back.
void Monkey::CheckHolders()
{
    if (PassesBusy()) {
        ++m_heldChecks[WhyBusy()];
        return;
    }
    if (!m_world.AssistantAnswers()) {
        return;
    }
    for (const Dialog& d : m_world.Dialogs()) {
        if (d.IsMessageBox()) {
            return;
        }
    }
    int state = -1;
    int64_t live = -1;
    int64_t previous = -1;
    const bool settled = WaitFor(
        [&] {
            const int before = IdleState();
            int64_t now = -1;
            if (!m_probe->ReadHolders(&now) || now < 0 || IdleState() != before) {
                return false;
            }
            state = before;
            const auto known = m_idleHolders.find(state);
            const bool agrees = known != m_idleHolders.end() ? now == known->second : now == live;
            live = now;
            return agrees;
        },
        2000);
    if (state < 0 || live < 0) {
        return;  // never read in one state: nothing to compare
    }
    const auto known = m_idleHolders.find(state);
    if (known == m_idleHolders.end()) {
        if (settled) {
            m_idleHolders[state] = live;
        }
        return;
    }
    ++m_holderChecks;
    previous = known->second;
    if (!settled) {
        Violation("the assistant's holders hold " + std::to_string(live) + " handles at rest, " +
                  std::to_string(previous) + " the last time it rested " +
                  (state & 1 ? "with an overlay" : "without an overlay") +
                  (state & 2 ? " and the About box open" : ""));
        m_idleHolders[state] = live;  // report a leak once, not after every event
    }
}

// Reads and dismisses the program's message boxes: each must say one of the
// program's own texts; the exit question is answered No, the others OK. With
// `waitForOne`, waits a little for the one the event should bring.
void Monkey::AnswerDialogs(bool waitForOne)
{
    static const std::set<std::string> own = {kNoGame, kSelbrin, kExitQuestion};
    const DWORD start = ::GetTickCount();
    bool answered = false;
    for (;;) {
        for (const Dialog& d : m_world.Dialogs()) {
            if (d.IsAboutBox() || d.IsLabelTip()) {
                continue;  // the About box is closed by an event of its own
            }
            if (!d.IsMessageBox()) {
                Violation("a dialog the program does not have: \"" + d.caption + "\"");
                continue;
            }
            if (own.count(d.text) == 0) {
                Violation("a message box with a text that is not the program's own: \"" + d.text + "\"");
            }
            ::PostMessageA(::GetDlgItem(d.hwnd, d.text == kExitQuestion ? IDNO : IDOK), BM_CLICK, 0, 0);
            WaitFor([&] { return !::IsWindow(d.hwnd) || !::IsWindowVisible(d.hwnd); }, 2000);
            answered = true;
        }
        // Stretched like every other limit: in the emulated guest a box a
        // click brings can take longer than 1.5 s to come.
        if (!waitForOne || answered || ::GetTickCount() - start > Scaled(1500)) {
            break;
        }
        Settle(20);
    }
    if (waitForOne && !answered) {
        m_missedMessage = true;
    }
}

// An analyse command: on a usable tracked board a new overlay exactly over its
// left picture (showing the composite of that moment where it was worked out);
// on a minimised or too small one nothing changes; without one a message.
void Monkey::CheckPass(const Expect& e)
{
    if (e.board < 0) {
        // With no board at all the assistant can only say so. With boards the
        // monkey does not see it stand beside, it may still track one that is
        // minimised or too small, and then refuses silently.
        if (m_missedMessage && e.noBoards) {
            Violation("an analyse command without a game window brought no message");
        }
        m_missedMessage = false;
        return;
    }
    if (static_cast<size_t>(e.board) >= m_world.Boards().size()) {
        return;
    }
    HWND board = m_world.Boards()[static_cast<size_t>(e.board)].window;
    if (!e.usable) {
        // Passes asked for before may still replace the overlay, or take up
        // a toggle still in the queue, after this refusal.
        if (e.passesBusy) {
            return;
        }
        Settle(300);
        HWND overlay = m_world.Overlay();
        if (overlay != e.overlay ||
            (overlay != nullptr && (::IsWindowVisible(overlay) != 0) != e.overlayShown)) {
            Violation("a pass on a minimised or too small window changed the overlay");
        }
        return;
    }
    HWND overlay = nullptr;
    const bool placed = WaitFor(
        [&] {
            overlay = m_world.Overlay();
            const RECT at = WindowRect(overlay);
            const RECT picture = LeftPictureRect(WindowRect(board));
            return overlay != nullptr && overlay != e.overlay && ::IsWindowVisible(overlay) &&
                   ::EqualRect(&at, &picture);
        },
        3000);
    if (!placed) {
        Violation("no new overlay over the left picture " + DescribeRect(LeftPictureRect(WindowRect(board))) +
                  (overlay != nullptr ? ": the overlay is at " + DescribeRect(WindowRect(overlay))
                                      : ": no overlay"));
        return;
    }
    if (!e.composite.bgr.empty() || e.peek) {
        CheckComposite(overlay, board, e.composite);
    }
}

// The overlay shows the composite of the pass: the one seen before it, or
// else the one under the overlay now (hint mode: the board has not changed
// since), looked at by hiding the overlay for a moment.
void Monkey::CheckComposite(HWND overlay, HWND board, const ScreenImage& known)
{
    ScreenImage expected = known;
    if (expected.bgr.empty()) {
        ::ShowWindowAsync(overlay, SW_HIDE);
        WaitFor([&] { return !::IsWindowVisible(overlay); }, 1000);
        expected = StableComposite(WindowRect(board));
        ::ShowWindowAsync(overlay, SW_SHOWNOACTIVATE);
        WaitFor([&] { return ::IsWindowVisible(overlay) != 0; }, 1000);
    }
    int worst = 0;
    if (!WaitFor(
            [&] {
                return (worst = LargestChannelDifference(CaptureScreen(WindowRect(overlay)), expected)) <= 1;
            },
            1500)) {
        const std::string saved = SaveImages({{"expected", expected},
                                              {"shown", CaptureScreen(WindowRect(overlay))},
                                              {"board", CaptureScreen(WindowRect(board))}});
        Violation("the overlay does not show the composite of the pass (largest channel difference " +
                  std::to_string(worst) + "; pictures in " + saved + ")");
    }
    ++m_compositesChecked;
}

void Monkey::CheckToggle(const Expect& e)
{
    if (e.overlay == nullptr) {
        return;  // nothing to hide or show
    }
    if (!WaitFor(
            [&] {
                HWND now = m_world.Overlay();
                return now != e.overlay || (::IsWindowVisible(now) != 0) != e.overlayShown;
            },
            1500)) {
        Violation(std::string("F4 or the hide button did not ") + (e.overlayShown ? "hide" : "show") +
                  " the overlay");
    }
}

void Monkey::CheckForwardedClick(const Expect& e)
{
    if (e.board < 0 || static_cast<size_t>(e.board) >= m_world.Boards().size()) {
        return;
    }
    // Something that came up over the target since (a box of the assistant's)
    // takes the click instead.
    if (::WindowFromPoint(e.target) != m_world.Boards()[static_cast<size_t>(e.board)].window) {
        return;
    }
    if (!WaitFor([&] { return Contains(m_world.ClicksOf(static_cast<size_t>(e.board)), e.target); }, 2000)) {
        Violation("a click on the overlay did not reach the right picture of board " +
                  std::to_string(e.board) + " at (" + std::to_string(e.target.x) + ", " +
                  std::to_string(e.target.y) + "); there now: " + m_world.OwnerAt(e.target) +
                  "; before the click: " + e.before);
    }
}

void Monkey::CheckMode(const Expect& e)
{
    auto checked = [&](int id) { return m_world.Checked(id); };
    if (!WaitFor(
            [&] { return checked(IDC_RADIO_AUTO) == e.autoMode && checked(IDC_RADIO_HINT) == !e.autoMode; },
            1000)) {
        Violation(std::string("the mode controls do not show ") + (e.autoMode ? "automatic" : "hint") +
                  " mode");
    }
}

// The main dialog stands beside the tracked board (right + 5, top + 5) within
// a few timer ticks, unless a pass stored a place the tracking had not
// followed yet (then it stays until the board moves again); with no board
// tracked it takes up a board that looks like the game within a few ticks.
void Monkey::CheckTracking()
{
    std::vector<Board>& boards = m_world.Boards();
    if (m_tracked >= 0 && static_cast<size_t>(m_tracked) < boards.size()) {
        HWND board = boards[static_cast<size_t>(m_tracked)].window;
        const bool beside = WaitFor(
            [&] {
                const RECT main = WindowRect(m_world.Main());
                return Beside(main, WindowRect(board)) ||
                       (m_staleAllowed && ::EqualRect(&main, &m_staleRect));
            },
            1500);
        if (!beside) {
            Violation("the main dialog at " + DescribeRect(WindowRect(m_world.Main())) +
                      " is not beside the board at " + DescribeRect(WindowRect(board)));
        } else if (Beside(WindowRect(m_world.Main()), WindowRect(board))) {
            m_staleAllowed = false;
        }
        return;
    }
    const bool gameThere =
        std::any_of(boards.begin(), boards.end(), [](const Board& b) { return LooksLikeGame(b.window); });
    const bool selbrinThere =
        std::any_of(boards.begin(), boards.end(), [](const Board& b) { return LooksLikeSelbrin(b.window); });
    if (gameThere && !selbrinThere && !WaitFor([&] { return m_world.BoardBeside() >= 0; }, 1500)) {
        Violation("a game window is there but the main dialog does not stand beside it");
    }
    m_tracked = m_world.BoardBeside();
    m_staleAllowed = false;
}

}  // namespace monkey
