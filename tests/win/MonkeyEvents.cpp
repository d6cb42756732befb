// The monkey's events: what a player does and what happens to the game
// window, each with what the checker should see afterwards.
#include <algorithm>
#include <iterator>

#include "analysis/PictureLayout.h"
#include "app/Resource.h"
#include "tests/win/CompositeCheck.h"
#include "tests/win/Monkey.h"

using namespace desktop;

namespace monkey {

namespace {

constexpr int kLabels[] = {IDC_LABEL_HINT, IDC_LABEL_AUTO, IDC_TIP_ANALYSE, IDC_TIP_HIDE,
                           IDC_TIP_EXIT,   IDC_LINK_HELP,  IDC_LINK_BLOG};
constexpr int kModeControls[] = {IDC_RADIO_HINT, IDC_RADIO_AUTO, IDC_LABEL_HINT, IDC_LABEL_AUTO};
constexpr DWORD kAutomaticPassMs = 2500;  // five clicks 300 ms apart, with room
constexpr DWORD kPassMs = 700;            // a pass under Wine, with room
constexpr DWORD kTimerTickMs = 100;       // the assistant's tracking timer
constexpr DWORD kInputSettleMs = 300;     // the assistant takes up the last event's input
constexpr DWORD kLostCommandMs = 5000;    // an ask not taken up by then never will be

POINT Center(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void SendKeys(WORD vk, int downs)
{
    // Auto-repeat: several presses before the one release.
    std::vector<INPUT> keys(static_cast<size_t>(downs) + 1);
    for (INPUT& in : keys) {
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
    }
    keys.back().ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

}  // namespace

const Monkey::EventKind Monkey::kEvents[] = {
    {"F3", 14, &Monkey::Always, &Monkey::PressF3},
    {"F4", 6, &Monkey::Always, &Monkey::PressF4},
    {"F3 held down", 2, &Monkey::Always, &Monkey::HoldF3},
    {"the analyse button", 5, &Monkey::MainReachable, &Monkey::ClickAnalyze},
    {"the hide button", 4, &Monkey::MainReachable, &Monkey::ClickHide},
    {"a mode radio or label", 6, &Monkey::MainReachable, &Monkey::ClickMode},
    {"hover over a label", 6, &Monkey::MainReachable, &Monkey::HoverLabel},
    {"a click on the overlay", 10, &Monkey::OverlayClickable, &Monkey::ClickOverlay},
    {"Enter in the main dialog", 3, &Monkey::MainReachable, &Monkey::PressEnter},
    {"Escape in the main dialog", 3, &Monkey::MainReachable, &Monkey::PressEscape},
    {"the About button", 2, &Monkey::MainReachable, &Monkey::OpenAboutByButton},
    {"the About item of the system menu", 2, &Monkey::MainEnabled, &Monkey::OpenAboutByMenu},
    {"close the About box", 4, &Monkey::AboutOpen, &Monkey::CloseAbout},
    {"move a board", 6, &Monkey::HasBoard, &Monkey::MoveBoard},
    {"resize a board below 784 x 414", 2, &Monkey::HasBoard, &Monkey::ResizeBoardSmall},
    {"resize a board above 784 x 414", 3, &Monkey::HasBoard, &Monkey::ResizeBoardLarge},
    {"make a board taller than 600", 2, &Monkey::HasBoard, &Monkey::MakeBoardTall},
    {"minimise a board", 2, &Monkey::HasBoard, &Monkey::MinimizeBoard},
    {"restore a board", 3, &Monkey::HasMinimizedBoard, &Monkey::RestoreBoard},
    {"close a board and start a new one", 2, &Monkey::HasBoard, &Monkey::ReplaceBoard},
    {"start a second board", 2, &Monkey::HasOneBoard, &Monkey::AddSecondBoard},
    {"the exit button, answered No", 2, &Monkey::MainReachable, &Monkey::ExitAndAnswerNo},
};

const size_t Monkey::kEventCount = std::size(kEvents);

// ---- conditions --------------------------------------------------------------

bool Monkey::MainReachable() const
{
    return m_world.MainOnScreen();
}

bool Monkey::MainEnabled() const
{
    // A player reaches the system menu only while no modal box disables the dialog.
    return m_world.MainEnabled();
}

bool Monkey::OverlayClickable() const
{
    HWND overlay = m_world.Overlay();
    if (overlay == nullptr || !::IsWindowVisible(overlay)) {
        return false;
    }
    const RECT o = WindowRect(overlay);
    return o.left >= 0 && o.top >= 0 && o.right + 393 < ::GetSystemMetrics(SM_CXSCREEN) &&
           o.bottom < ::GetSystemMetrics(SM_CYSCREEN);
}

bool Monkey::AboutOpen() const
{
    const std::vector<Dialog> dialogs = m_world.Dialogs();
    return std::any_of(dialogs.begin(), dialogs.end(), [](const Dialog& d) { return d.IsAboutBox(); });
}

bool Monkey::HasMinimizedBoard() const
{
    const std::vector<Board>& boards = m_world.Boards();
    return std::any_of(boards.begin(), boards.end(),
                       [](const Board& b) { return ::IsIconic(b.window) != 0; });
}

// ---- helpers -------------------------------------------------------------------

// Waits until the main dialog has stood still for longer than a tick (it
// follows a board that moved, or was minimised, at its next timer tick);
// whether it then stands wholly on the screen, where its controls can be
// clicked. Beside a minimised board it stands below the screen's bottom edge.
bool Monkey::MainAtRest()
{
    RECT before = WindowRect(m_world.Main());
    for (int i = 0; i < 10; ++i) {
        Settle(kTimerTickMs + 20);
        const RECT now = WindowRect(m_world.Main());
        if (::EqualRect(&now, &before)) {
            break;
        }
        before = now;
    }
    return m_world.MainOnScreen();
}

// Clicks a control of the main dialog, which MainAtRest() found on the
// screen, as a player does: the pointer goes there first (a label tip in the
// way hides when the pointer reaches it), then the click.
void Monkey::ClickItem(int id)
{
    const POINT at = Center(m_world.ItemRect(id));
    MoveCursor(at.x, at.y);
    Settle(60);
    Click(at.x, at.y);
}

// Clicks the explanatory text beside the exit button, which does nothing,
// so that the main dialog has the keyboard. False when it does not get it
// (a modal box disables it, say): then a key would go elsewhere.
bool Monkey::FocusMain()
{
    if (!MainAtRest()) {
        return false;
    }
    ClickItem(IDC_TIP_EXIT);
    HWND main = m_world.Main();
    return WaitFor(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            return ::GetForegroundWindow() == main &&
                   ::GetGUIThreadInfo(::GetWindowThreadProcessId(main, nullptr), &info) &&
                   (info.hwndFocus == main || ::IsChild(main, info.hwndFocus));
        },
        300);
}

// Whether Enter in the main dialog is an analyse command: the dialog
// presses the focused push button, and the default one (analyse) when the
// focus is on anything else.
bool Monkey::EnterAnalyzes() const
{
    HWND main = m_world.Main();
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(main, nullptr), &info) || info.hwndFocus == nullptr ||
        !::IsChild(main, info.hwndFocus)) {
        return true;
    }
    DWORD_PTR code = 0;
    if (!::SendMessageTimeoutA(info.hwndFocus, WM_GETDLGCODE, 0, 0, SMTO_ABORTIFHUNG, 1000, &code)) {
        return true;
    }
    const bool pushButton = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    return !pushButton || ::GetDlgCtrlID(info.hwndFocus) == IDOK;
}

// A board for the event to act on; the replay list says which.
size_t Monkey::SomeBoard()
{
    const size_t index =
        static_cast<size_t>(m_world.Uniform(0, static_cast<int>(m_world.Boards().size()) - 1));
    if (!m_recent.empty()) {
        m_recent.back() += " (board " + std::to_string(index) + ")";
    }
    return index;
}

RECT Monkey::RandomBoardPlace(int height)
{
    const int x = m_world.Uniform(0, 160);
    const int y = m_world.Uniform(0, std::max(0, ::GetSystemMetrics(SM_CYSCREEN) - height - 10));
    return RECT{x, y, x + 800, y + height};
}

// The board's left picture is all on the screen, where the overlay will be
// looked at, and no other board overlaps the board: nothing of another
// process can change over its pictures between two looks at the screen.
bool Monkey::Unobstructed(int board) const
{
    const std::vector<Board>& boards = m_world.Boards();
    const RECT mine = WindowRect(boards[static_cast<size_t>(board)].window);
    const RECT picture = LeftPictureRect(mine);
    const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT seen;
    if (!::IntersectRect(&seen, &picture, &screen) || !::EqualRect(&seen, &picture)) {
        return false;
    }
    for (size_t i = 0; i < boards.size(); ++i) {
        RECT other = WindowRect(boards[i].window);
        RECT overlap;
        if (static_cast<int>(i) != board && ::IntersectRect(&overlap, &mine, &other)) {
            return false;
        }
    }
    return true;
}

// The world as an analyse command finds it. The composite is worked out from
// the screen only when the left picture is in view (no overlay shown) and no
// automatic pass is still clicking the board.
Expect Monkey::BeforePass(bool checkComposite, bool asksForCommand)
{
    Expect e;
    e.kind = Expect::Kind::kPass;
    e.board = m_tracked;
    e.overlay = m_world.Overlay();
    e.overlayShown = e.overlay != nullptr && ::IsWindowVisible(e.overlay);
    e.autoMode = m_world.AutoMode();
    e.noBoards = m_world.Boards().empty();
    e.passesBusy = PassesBusy();
    if (e.board >= 0) {
        HWND board = m_world.Boards()[static_cast<size_t>(e.board)].window;
        e.usable = Usable(board);
        // Another window of the assistant (a label tip, the About box, a
        // message box) may stand over the pictures and change as the pointer
        // or the activation moves: then the screen of the pass is not the one
        // seen here. So may the board's own caption, where it lies in the
        // pictures: the board repaints it at its own pace after a click on
        // the assistant takes the activation.
        if (checkComposite && e.usable && !e.autoMode && m_world.Dialogs().empty() && Unobstructed(e.board) &&
            PicturesInClientArea(board) && !PassesBusy()) {
            if (e.overlayShown) {
                e.peek = true;
            } else {
                e.composite = StableComposite(WindowRect(board));
            }
        }
    }
    // A pass stores the window's place; a move the tracking has not followed
    // yet is then not followed until the window moves again.
    if (e.board >= 0 && m_world.BoardBeside() != e.board) {
        m_staleAllowed = true;
        m_staleRect = WindowRect(m_world.Main());
    }
    // Passes queue up behind each other (a held F3 sends several): until
    // they are through, the screen, the overlay and the stored place of the
    // window may change under any later event.
    // Where the program tells its counts, they say how long that is, and the
    // time is only the least a pass is given from this ask: a time summed
    // over queued passes, and stretched by a switch to automatic, ran ahead
    // of the clock for good once F3s came faster than it ran out.
    const DWORD now = ::GetTickCount();
    if (m_commandsAsked >= 0) {
        m_passesBusyUntil = now + kPassMs;
    } else {
        const DWORD from = e.passesBusy ? m_passesBusyUntil : now;
        m_passesBusyUntil = from + kPassMs + (e.autoMode ? kAutomaticPassMs : 0);
        m_passesQueued = e.passesBusy ? m_passesQueued + 1 : 1;
    }
    if (asksForCommand && m_commandsAsked >= 0) {
        ++m_commandsAsked;
        m_lastPassActivity = now;
        m_passesThrough = false;
    }
    return e;
}

// Passes are busy for at least the time they take on a quiet machine, and
// then for as long as the assistant says: an analyse command asked for and
// not yet taken up (it waits in the queue behind a pass, say, on a loaded
// machine), or a pass still running.
bool Monkey::PassesBusy()
{
    return PassTimeLeft() || !PassesThrough();
}

bool Monkey::PassTimeLeft() const
{
    return static_cast<int>(::GetTickCount() - m_passesBusyUntil) < 0;
}

bool Monkey::PassesThrough()
{
    if (m_passesThrough) {
        return true;  // nothing asked for since: no need to ask the program again
    }
    int64_t taken = -1;
    int64_t running = -1;
    if (m_probe == nullptr || m_commandsAsked < 0 || !m_probe->ReadPasses(&taken, &running) || taken < 0 ||
        running < 0) {
        return true;  // the program says nothing: the time alone tells
    }
    const DWORD now = ::GetTickCount();
    m_passesRunning = running;
    if (taken != m_commandsTaken) {
        m_commandsTaken = taken;
        m_lastPassActivity = now;
    }
    if (taken >= m_commandsAsked) {
        m_commandsAsked = taken;  // Enter in the About box that reached the dialog, say
        m_passesThrough = running == 0;
        return m_passesThrough;
    }
    // An ask that never becomes a command (a click a modal box swallowed):
    // nothing taken up and nothing running for a long while.
    if (running == 0 && now - m_lastPassActivity > Scaled(kLostCommandMs)) {
        m_commandsLost += static_cast<int>(m_commandsAsked - taken);
        m_commandsAsked = taken;
        m_passesThrough = true;
        return true;
    }
    return false;
}

// Why PassesBusy() last said busy, for the summary of checks not made.
const char* Monkey::WhyBusy() const
{
    if (PassTimeLeft()) {
        return "the time a pass takes";
    }
    if (m_commandsAsked > m_commandsTaken) {
        return "commands not yet taken up";
    }
    if (m_passesRunning > 0 && !m_world.Dialogs().empty()) {
        return "a pass running under a box";
    }
    return "a pass running";
}

// Takes the program's count of analyse commands as the starting point.
void Monkey::CountCommandsTaken()
{
    int64_t running = -1;
    if (m_probe != nullptr && m_probe->ReadPasses(&m_commandsTaken, &running) && m_commandsTaken >= 0) {
        m_commandsAsked = m_commandsTaken;
        m_lastPassActivity = ::GetTickCount();
    }
}

// After board `index` moved or changed size: if it is the tracked board, the
// dialog follows within a few ticks, unless a pass still to run stores the
// new place first (then it stays where it is until the board moves again).
// A change of another board, or one that left the place as it was, leaves
// the dialog where the tracking had it, a place a pass kept included.
void Monkey::NoteBoardChange(size_t index, bool changed)
{
    if (static_cast<int>(index) != m_tracked || !changed) {
        return;
    }
    m_staleAllowed = PassesBusy();
    if (m_staleAllowed) {
        m_staleRect = WindowRect(m_world.Main());
    }
}

// ---- the player's events ---------------------------------------------------------

Expect Monkey::PressF3()
{
    // Some presses wait until the passes before them are through, so that
    // the composite of the moment can be told and checked. A pass stays
    // running while a box opened in the waits between its automatic clicks
    // (the About box, say) is open: then the press goes ahead unchecked.
    if (m_world.Chance(40)) {
        WaitFor([&] { return !PassesBusy(); }, kPassWaitMs);
        Settled();
    }
    Expect e = BeforePass(true);
    PressKey(VK_F3);
    return e;
}

Expect Monkey::HoldF3()
{
    const int repeats = m_world.Uniform(2, 6);
    Expect e;
    for (int i = 0; i < repeats; ++i) {
        e = BeforePass(false);  // each repeat is a pass of its own
    }
    SendKeys(VK_F3, repeats);
    return e;
}

Expect Monkey::ClickAnalyze()
{
    if (!MainAtRest()) {
        return Expect{};
    }
    // Checked like the other buttons: once the last input is taken up and no
    // pass is still to run.
    const bool enabled = m_world.MainEnabled();  // a modal box takes the click
    const bool checked = Settled() && enabled;
    Expect e = BeforePass(checked, enabled);  // a pass may run either way
    if (!checked) {
        e = Expect{};
    }
    ClickItem(IDOK);
    return e;
}

// Input reaches the assistant's queue at once but is taken up in its own
// time: a box opened by the previous event (the exit question, the About
// box) may stand over or disable what this event aims at only a moment
// later. Events whose outcome is checked wait for that moment; while passes
// may still run they are not checked at all (a pass replaces the overlay
// and stores the window's place under them).
bool Monkey::Settled()
{
    if (PassesBusy()) {
        return false;
    }
    const DWORD since = ::GetTickCount() - m_lastEventAt;
    if (since < kInputSettleMs) {
        Settle(kInputSettleMs - since);
    }
    AnswerDialogs(false);
    return !PassesBusy();
}

Expect Monkey::BeforeToggle()
{
    Expect e;
    if (!Settled()) {
        return e;
    }
    e.kind = Expect::Kind::kToggle;
    e.overlay = m_world.Overlay();
    e.overlayShown = e.overlay != nullptr && ::IsWindowVisible(e.overlay);
    return e;
}

Expect Monkey::PressF4()
{
    Expect e = BeforeToggle();
    PressKey(VK_F4);
    return e;
}

Expect Monkey::ClickHide()
{
    if (!MainAtRest()) {
        return Expect{};
    }
    Expect e = BeforeToggle();
    if (!m_world.MainEnabled()) {
        e = Expect{};
    }
    ClickItem(IDC_HIDE);
    return e;
}

Expect Monkey::ClickMode()
{
    const int id = kModeControls[m_world.Uniform(0, 3)];
    Expect e;
    if (!MainAtRest()) {
        return e;
    }
    const bool automatic = id == IDC_RADIO_AUTO || id == IDC_LABEL_AUTO;
    if (Settled() && m_world.MainEnabled()) {
        e.kind = Expect::Kind::kMode;
        e.autoMode = automatic;
    }
    // Passes still queued read the mode when they run: switched to automatic
    // under them, each clicks its five regions too (the program's counts
    // show that where it tells them).
    if (m_commandsAsked < 0 && automatic && PassesBusy() && !m_world.AutoMode()) {
        m_passesBusyUntil += static_cast<DWORD>(m_passesQueued) * kAutomaticPassMs;
    }
    ClickItem(id);
    return e;
}

Expect Monkey::HoverLabel()
{
    const POINT at = Center(m_world.ItemRect(kLabels[m_world.Uniform(0, 6)]));
    MoveCursor(at.x + m_world.Uniform(-5, 5), at.y);
    return Expect{};
}

Expect Monkey::ClickOverlay()
{
    const RECT o = WindowRect(m_world.Overlay());
    const int x = m_world.Uniform(0, kGameLayout.width - 1);
    const int y = m_world.Uniform(0, kGameLayout.height - 1);
    Expect e;
    e.kind = Expect::Kind::kForwardedClick;
    // The same point of the right picture of the board the overlay lies over,
    // when one does and nothing covers that point. A board made smaller than
    // the pictures after the pass still has the overlay follow it, and the
    // point may then fall on its caption, where a click is the caption's.
    e.target = POINT{o.left + RightPictureColumn(kGameLayout) - kGameLayout.leftOffset + x, o.top + y};
    // A pass still to run replaces the overlay, and the click may land on
    // the board in between.
    const bool settled = Settled();
    const std::vector<Board>& boards = m_world.Boards();
    for (size_t i = 0; i < boards.size() && settled; ++i) {
        const RECT picture = LeftPictureRect(WindowRect(boards[i].window));
        if (::EqualRect(&picture, &o) && ::WindowFromPoint(e.target) == boards[i].window &&
            HitTest(boards[i].window, e.target) == HTCLIENT) {
            e.board = static_cast<int>(i);
        }
    }
    e.before = m_world.Describe() + "; at the target: " + m_world.OwnerAt(e.target);
    MoveCursor(o.left + x, o.top + y);
    Settle(30);
    Click(o.left + x, o.top + y);
    return e;
}

Expect Monkey::PressEnter()
{
    // Enter presses the focused push button, or the analyse button when none
    // is focused: checked as an analyse command that may not run.
    if (!FocusMain()) {
        return Expect{};
    }
    Expect e = BeforePass(false, EnterAnalyzes());
    e.kind = Expect::Kind::kNothing;
    PressKey(VK_RETURN);
    return e;
}

Expect Monkey::PressEscape()
{
    if (FocusMain()) {
        PressKey(VK_ESCAPE);
    }
    return Expect{};
}

Expect Monkey::OpenAboutByButton()
{
    if (MainAtRest()) {
        ClickItem(IDC_ABOUT);
    }
    return Expect{};
}

Expect Monkey::OpenAboutByMenu()
{
    ::PostMessageA(m_world.Main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    return Expect{};
}

Expect Monkey::CloseAbout()
{
    for (const Dialog& d : m_world.Dialogs()) {
        if (d.IsAboutBox()) {
            ::PostMessageA(::GetDlgItem(d.hwnd, IDOK), BM_CLICK, 0, 0);
        }
    }
    return Expect{};
}

Expect Monkey::ExitAndAnswerNo()
{
    Expect e;
    if (!MainAtRest()) {
        return e;
    }
    if (m_world.MainEnabled()) {
        e.kind = Expect::Kind::kExitQuestion;
    }
    ClickItem(IDCANCEL);
    return e;
}

// ---- the game window's life --------------------------------------------------------

Expect Monkey::MoveBoard()
{
    const size_t index = SomeBoard();
    HWND board = m_world.Boards()[index].window;
    const RECT r = WindowRect(board);
    const RECT to = RandomBoardPlace(std::min<LONG>(r.bottom - r.top, 600));
    ::SetWindowPos(board, nullptr, to.left, to.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT now = WindowRect(board);
    NoteBoardChange(index, !::EqualRect(&r, &now));
    return Expect{};
}

void Monkey::ResizeBoard(int width, int height)
{
    const size_t index = SomeBoard();
    HWND board = m_world.Boards()[index].window;
    const RECT r = WindowRect(board);
    ::SetWindowPos(board, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT now = WindowRect(board);
    NoteBoardChange(index, !::EqualRect(&r, &now));
}

Expect Monkey::ResizeBoardSmall()
{
    const bool narrow = m_world.Chance(50);
    ResizeBoard(narrow ? m_world.Uniform(500, 783) : 800, narrow ? 600 : m_world.Uniform(300, 413));
    return Expect{};
}

Expect Monkey::ResizeBoardLarge()
{
    ResizeBoard(m_world.Uniform(784, 820), m_world.Uniform(414, 600));
    return Expect{};
}

Expect Monkey::MakeBoardTall()
{
    ResizeBoard(800, m_world.Uniform(601, 700));
    return Expect{};
}

Expect Monkey::MinimizeBoard()
{
    const size_t index = SomeBoard();
    ::ShowWindowAsync(m_world.Boards()[index].window, SW_MINIMIZE);
    NoteBoardChange(index, true);
    return Expect{};
}

Expect Monkey::RestoreBoard()
{
    const std::vector<Board>& boards = m_world.Boards();
    for (size_t i = 0; i < boards.size(); ++i) {
        if (::IsIconic(boards[i].window)) {
            ::ShowWindowAsync(boards[i].window, SW_RESTORE);
            NoteBoardChange(i, true);
            break;
        }
    }
    return Expect{};
}

// Before board `index` leaves the world: the tracked board's index follows.
void Monkey::NoteBoardGoes(size_t index)
{
    if (static_cast<int>(index) == m_tracked) {
        m_tracked = -1;
        m_staleAllowed = false;  // a place kept for another board is moot
    } else if (static_cast<int>(index) < m_tracked) {
        --m_tracked;
    }
}

Expect Monkey::ReplaceBoard()
{
    const size_t index = SomeBoard();
    NoteBoardGoes(index);
    m_world.CloseBoard(index);
    if (!m_world.StartBoard(RandomBoardPlace(m_world.Uniform(420, 600)))) {
        Violation("a new practice board did not start");
    }
    return Expect{};
}

Expect Monkey::AddSecondBoard()
{
    if (!m_world.StartBoard(RandomBoardPlace(m_world.Uniform(420, 600)))) {
        Violation("a second practice board did not start");
    }
    return Expect{};
}

}  // namespace monkey
