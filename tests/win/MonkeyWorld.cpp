/*
 * Drives and watches, from outside, an assistant process and practice-board processes for a
 * randomised monkey test. World owns those processes: Start launches one board, then the
 * assistant, and waits until the assistant's main dialog stands beside that board. StartBoard,
 * CloseBoard and ForgetBoard grow and shrink m_boards, and the indices into it are what ClicksOf,
 * BoardBeside, Describe and OwnerAt report. Observations walk top-level windows by process id,
 * pick the overlay out by picture size and the #32770 dialogs by class and caption. Free functions
 * map a board's window rectangle onto its picture rectangles through the game layout, and
 * StableComposite polls the screen until a board's composite stops changing.
 */
#include "tests/win/MonkeyWorld.h"

#include <cstring>

#include "analysis/PictureLayout.h"
#include "app/GameWindowMatch.h"
#include "app/Resource.h"
#include "tests/win/CompositeCheck.h"

namespace monkey {

namespace {

// The layout whose picture width and height identify the overlay and size the picture rectangles
// below.
const PictureLayout& L = kGameLayout;
// The application title captions the assistant's message boxes.
const char kMessageBoxCaption[] = "Vellaro";
const char kAboutCaption[] = "关于 Vellarov1.3";

// Context for EnumWindows; a processId of 0 accepts windows of every process.
struct Collected {
    std::vector<HWND> windows;
    DWORD processId;
};

// Keeps the visible windows that pass the process filter; returning TRUE lets the enumeration
// continue to the end.
BOOL CALLBACK CollectVisible(HWND hwnd, LPARAM lParam)
{
    auto* c = reinterpret_cast<Collected*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (::IsWindowVisible(hwnd) && (c->processId == 0 || pid == c->processId)) {
        c->windows.push_back(hwnd);
    }
    return TRUE;
}

}  // namespace

bool Dialog::IsMessageBox() const
{
    // An exact caption match; only boxes that pass it get their message text read in DialogsAmong.
    return caption == kMessageBoxCaption;
}

bool Dialog::IsAboutBox() const
{
    return caption == kAboutCaption;
}

bool Dialog::IsLabelTip() const
{
    // Without a caption and without any child window; a captioned dialog, or one holding controls,
    // is not a tip.
    return caption.empty() && ::GetWindow(hwnd, GW_CHILD) == nullptr;
}

// The seed fixes the whole random sequence, so the same seed repeats the same choices made through
// Uniform, Chance and Random.
World::World(uint32_t seed) : m_random(seed) {}

World::~World()
{
    m_assistant.Stop();
    for (Board& b : m_boards) {
        b.process->Stop();
    }
}

// Both bounds are inclusive: Uniform(0, 3) picks one of four scenes.
int World::Uniform(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

bool World::StartBoard(const RECT& place)
{
    Board board;
    board.process = std::make_unique<desktop::Process>();
    // m_nextLog advances even when the start fails, so no two boards of one World share a log
    // name; the first board logs to monkey-board-0.log.
    board.log = desktop::TempFile("monkey-board-" + std::to_string(m_nextLog++) + ".log");
    ::DeleteFileA((board.log + ".closed").c_str());  // how it was closed, if not by the monkey
    // The board takes its place as left,top,width,height: RECT{20, 30, 820, 570} becomes
    // "20,30,800,540".
    const std::string rect = std::to_string(place.left) + "," + std::to_string(place.top) + "," +
                             std::to_string(place.right - place.left) + "," +
                             std::to_string(place.bottom - place.top);
    if (!board.process->Start("PracticeBoard.exe", "--rect " + rect + " --scene " +
                                                       std::to_string(Uniform(0, 3)) + " --log \"" +
                                                       board.log + "\"")) {
        return false;
    }
    // The wait's lambda stores each window it finds in board.window, so on success the board
    // already holds its dialog; on any failure the local board is dropped and never enters
    // m_boards.
    const DWORD pid = board.process->Id();
    // A new Wine process on a busy machine may take some seconds to show its
    // window; that is not what the monkey is after.
    if (!desktop::WaitFor([&] { return (board.window = desktop::FirstWindowOf(pid, "#32770", "Morvenna")); },
                          15000)) {
        return false;
    }
    m_boards.push_back(std::move(board));
    return true;
}

void World::CloseBoard(size_t index)
{
    // The index must be valid; after up to 3 s of waiting, ForgetBoard stops the process whether
    // or not it exited.
    Board& b = m_boards[index];
    ::PostMessageA(b.window, WM_CLOSE, 0, 0);
    desktop::WaitFor([&] { return !b.process->Running(); }, 3000);
    ForgetBoard(index);
}

void World::ForgetBoard(size_t index)
{
    m_boards[index].process->Stop();
    // Erasing shifts every later board down one index, so an index held from before now names the
    // next board.
    m_boards.erase(m_boards.begin() + static_cast<std::ptrdiff_t>(index));
}

bool World::Start()
{
    // The first board is 800×540 at (20, 30); Start succeeds only once the main window exists and
    // BoardBeside reports board 0.
    if (!StartBoard(RECT{20, 30, 820, 570})) {
        return false;
    }
    if (!m_assistant.Start("Vellaro.exe", "")) {
        return false;
    }
    const DWORD pid = m_assistant.Id();
    // The first wait stores the main window in m_main as it polls; the second needs that handle to
    // measure the placement.
    return desktop::WaitFor([&] { return (m_main = desktop::AssistantMainWindow(pid)) != nullptr; }) &&
           desktop::WaitFor([&] { return BoardBeside() == 0; });
}

bool World::AssistantAnswers() const
{
    // A hung assistant, or one that does not handle WM_NULL within 2 s, counts as not answering
    // even while its process runs.
    DWORD_PTR result = 0;
    return m_assistant.Running() && ::IsWindow(m_main) &&
           ::SendMessageTimeoutA(m_main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

std::vector<HWND> World::AssistantWindows() const
{
    std::vector<HWND> found;
    // Walks the whole z-order from the top, hidden windows included, keeping those of the
    // assistant's process.
    for (HWND w = ::GetTopWindow(nullptr); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid == m_assistant.Id()) {
            found.push_back(w);
        }
    }
    return found;
}

HWND World::Overlay() const
{
    // Hidden or shown: any window of the assistant of a picture's size.
    for (HWND w : AssistantWindows()) {
        const RECT r = desktop::WindowRect(w);
        // Size alone decides, apart from the main dialog; the first match in z-order wins.
        if (w != m_main && r.right - r.left == L.width && r.bottom - r.top == L.height) {
            return w;
        }
    }
    return nullptr;
}

std::vector<Dialog> World::DialogsAmong(const std::vector<HWND>& windows) const
{
    std::vector<Dialog> found;
    const HWND overlay = Overlay();
    for (HWND w : windows) {
        char className[16] = {};
        ::GetClassNameA(w, className, sizeof(className));
        // Only #32770 dialogs count; a longer class name cut to the 15-character buffer still
        // cannot equal it.
        if (w == m_main || w == overlay || std::strcmp(className, "#32770") != 0) {
            continue;
        }
        Dialog d;
        d.hwnd = w;
        d.caption = desktop::WindowText(w);
        if (d.IsMessageBox()) {
            d.text = desktop::MessageBoxText(w);
        }
        found.push_back(d);
    }
    return found;
}

std::vector<Dialog> World::Dialogs() const
{
    return DialogsAmong(desktop::WindowsOf(m_assistant.Id(), "#32770"));
}

size_t World::LabelTips(bool shownOnly) const
{
    // A tip hides when the pointer leaves its label but stays made.
    size_t tips = 0;
    // With shownOnly false, all top-level windows are scanned, so tips hidden since the pointer
    // left are counted too.
    for (const Dialog& d : shownOnly ? Dialogs() : DialogsAmong(AssistantWindows())) {
        tips += d.IsLabelTip() ? 1 : 0;
    }
    return tips;
}

RECT World::ItemRect(int id) const
{
    return desktop::WindowRect(::GetDlgItem(m_main, id));
}

bool World::MainOnScreen() const
{
    const RECT r = desktop::WindowRect(m_main);
    // Measured against the primary screen's metrics only: any negative coordinate, or an edge past
    // them, counts as off screen.
    return r.left >= 0 && r.top >= 0 && r.right <= ::GetSystemMetrics(SM_CXSCREEN) &&
           r.bottom <= ::GetSystemMetrics(SM_CYSCREEN);
}

bool World::Checked(int id) const
{
    DWORD_PTR state = 0;
    ::SendMessageTimeoutA(::GetDlgItem(m_main, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
    return state == BST_CHECKED;
}

bool World::AutoMode() const
{
    return Checked(IDC_RADIO_AUTO);
}

bool World::MainEnabled() const
{
    return ::IsWindowEnabled(m_main) != 0;
}

int World::BoardBeside() const
{
    // The first board in m_boards order that matches wins; -1 when none does.
    const RECT main = desktop::WindowRect(m_main);
    for (size_t i = 0; i < m_boards.size(); ++i) {
        if (Beside(main, desktop::WindowRect(m_boards[i].window))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<std::string> World::ForeignWindows() const
{
    Collected all{{}, 0};
    ::EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&all));
    std::vector<std::string> foreign;
    for (HWND w : all.windows) {
        DWORD pid = 0;
        // Gone since the enumeration (a box of ours just closed): not showing.
        if (::GetWindowThreadProcessId(w, &pid) == 0 || !::IsWindowVisible(w)) {
            continue;
        }
        // This test process, the assistant and every board process count as ours.
        const bool ours = pid == ::GetCurrentProcessId() || pid == m_assistant.Id() ||
                          std::any_of(m_boards.begin(), m_boards.end(),
                                      [&](const Board& b) { return b.process->Id() == pid; });
        if (!ours) {
            char className[64] = {};
            ::GetClassNameA(w, className, sizeof(className));
            // Each entry reads like "Caption" (class X, process 123, at (0, 0)-(10, 10)).
            foreign.push_back("\"" + desktop::WindowText(w) + "\" (class " + className + ", process " +
                              std::to_string(pid) + ", at " + DescribeRect(desktop::WindowRect(w)) + ")");
        }
    }
    return foreign;
}

std::vector<POINT> World::ClicksOf(size_t board) const
{
    return desktop::ReadClicks(m_boards[board].log);
}

std::string DescribeRect(const RECT& r)
{
    // RECT{20, 30, 820, 570} gives "(20, 30)-(820, 570)".
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

std::string World::Describe() const
{
    std::string text = "main dialog at " + DescribeRect(desktop::WindowRect(m_main)) +
                       (MainEnabled() ? "" : " (disabled)") + (AutoMode() ? ", automatic" : "") +
                       "; tracked board " + std::to_string(BoardBeside());
    HWND overlay = Overlay();
    text += overlay == nullptr ? "; no overlay"
                               : "; overlay at " + DescribeRect(desktop::WindowRect(overlay)) +
                                     (::IsWindowVisible(overlay) ? "" : " (hidden)");
    for (size_t i = 0; i < m_boards.size(); ++i) {
        // Each report reads every board's click log again.
        const std::vector<POINT> clicks = ClicksOf(i);
        text += "; board " + std::to_string(i) + " (process " + std::to_string(m_boards[i].process->Id()) +
                ") at " + DescribeRect(desktop::WindowRect(m_boards[i].window)) +
                (::IsIconic(m_boards[i].window) ? " (minimised)" : "") + ", " +
                std::to_string(clicks.size()) + " clicks";
        if (!clicks.empty()) {
            text += ", the last at (" + std::to_string(clicks.back().x) + ", " +
                    std::to_string(clicks.back().y) + ")";
        }
    }
    POINT pointer{};
    ::GetCursorPos(&pointer);
    return text + "; pointer at (" + std::to_string(pointer.x) + ", " + std::to_string(pointer.y) + ")";
}

LRESULT HitTest(HWND window, POINT p)
{
    // hit starts as HTNOWHERE, so a window that times out reports nowhere; the point is in screen
    // coordinates.
    DWORD_PTR hit = HTNOWHERE;
    ::SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y), SMTO_ABORTIFHUNG, 2000, &hit);
    return static_cast<LRESULT>(hit);
}

std::string World::OwnerAt(POINT p) const
{
    // GA_ROOT lifts a child control to its top-level window, so a point on a board's control names
    // the board.
    HWND w = ::GetAncestor(::WindowFromPoint(p), GA_ROOT);
    for (size_t i = 0; i < m_boards.size(); ++i) {
        if (w == m_boards[i].window) {
            const LRESULT hit = HitTest(w, p);
            return "board " + std::to_string(i) +
                   (hit == HTCLIENT    ? ""
                    : hit == HTCAPTION ? " (its caption)"
                                       : " (hit test " + std::to_string(hit) + ")");
        }
    }
    if (w == m_main) {
        return "the main dialog";
    }
    // Overlay() gives nullptr when there is none, so a point over no window must not match it.
    if (w != nullptr && w == Overlay()) {
        return "the overlay";
    }
    char className[64] = {};
    ::GetClassNameA(w, className, sizeof(className));
    return std::string("a window of class ") + className + " \"" + desktop::WindowText(w) + "\"";
}

RECT LeftPictureRect(const RECT& game)
{
    // The layout gives a picture's top-left from the window rectangle; the picture size extends it
    // to a rectangle.
    const PixelPoint at = LeftPictureOrigin(PixelRect{game.left, game.top, game.right, game.bottom}, L);
    return RECT{at.x, at.y, at.x + L.width, at.y + L.height};
}

RECT RightPictureRect(const RECT& game)
{
    const PixelPoint at = RightPictureOrigin(PixelRect{game.left, game.top, game.right, game.bottom}, L);
    return RECT{at.x, at.y, at.x + L.width, at.y + L.height};
}

bool PicturesInClientArea(HWND board)
{
    const RECT client = desktop::ClientRectOnScreen(board);
    const RECT game = desktop::WindowRect(board);
    const RECT left = LeftPictureRect(game);
    const RECT right = RightPictureRect(game);
    RECT both;
    ::UnionRect(&both, &left, &right);
    RECT inside;
    // The intersection equals the union only when both pictures lie wholly in the client area; no
    // intersection gives false.
    return ::IntersectRect(&inside, &both, &client) && ::EqualRect(&inside, &both);
}

bool OnCaptionInPictures(const Board& board, POINT p)
{
    const RECT left = LeftPictureRect(board.seen);
    const RECT right = RightPictureRect(board.seen);
    // Uses the rectangles recorded at the last check, not the window's current place.
    return (::PtInRect(&left, p) || ::PtInRect(&right, p)) && !::PtInRect(&board.seenClient, p);
}

bool Beside(const RECT& main, const RECT& game)
{
    // Exact equality on both edges: a main dialog one pixel off is not beside the board.
    return main.left == game.right + kPlacementOffset && main.top == game.top + kPlacementOffset;
}

namespace {

TopLevelWindowInfo InfoOf(HWND hwnd)
{
    TopLevelWindowInfo info;
    // Gathers what ClassifyTopLevelWindow judges; onMonitor is false when the rectangle touches no
    // monitor.
    info.hasOwner = ::GetWindow(hwnd, GW_OWNER) != nullptr;
    info.visible = ::IsWindowVisible(hwnd) != 0;
    info.caption = desktop::WindowText(hwnd);
    char className[256] = {};
    ::GetClassNameA(hwnd, className, sizeof(className));
    info.className = className;
    const RECT r = desktop::WindowRect(hwnd);
    info.rect = PixelRect{r.left, r.top, r.right, r.bottom};
    info.onMonitor = ::MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
    return info;
}

}  // namespace

bool LooksLikeGame(HWND hwnd)
{
    // IsWindow is checked first, so a destroyed handle is never classified.
    return ::IsWindow(hwnd) && ClassifyTopLevelWindow(InfoOf(hwnd)) == WindowMatch::kGame;
}

bool LooksLikeSelbrin(HWND hwnd)
{
    return ::IsWindow(hwnd) && ClassifyTopLevelWindow(InfoOf(hwnd)) == WindowMatch::kSelbrin;
}

bool Usable(HWND board)
{
    const RECT r = desktop::WindowRect(board);
    // The window rectangle's size, frame included, is checked against the layout.
    return ::IsWindow(board) && !::IsIconic(board) && WindowFitsLayout(r.right - r.left, r.bottom - r.top, L);
}

// The composite of the board as the screen shows it once it has stopped
// changing (a window that just went leaves its area to be painted again);
// empty when it does not settle.
desktop::ScreenImage StableComposite(const RECT& board)
{
    // A board that has just been moved, resized or restored may stand there
    // a moment in its plain background colour before it paints: a picture
    // of one colour is never a scene, so it is waited out like a change.
    auto painted = [](const desktop::ScreenImage& image) {
        // Compares each byte with the same channel of the first pixel; any difference means more
        // than one colour. An all-one-colour or empty image gives false.
        for (size_t k = 3; k < image.bgr.size(); ++k) {
            if (image.bgr[k] != image.bgr[k % 3]) {
                return true;
            }
        }
        return false;
    };
    desktop::ScreenImage last = desktop::ExpectedComposite(board);
    // At most ten polls, 60 ms apart; a capture that equals the one before it and is painted ends
    // the wait.
    for (int i = 0; i < 10; ++i) {
        desktop::Settle(60);
        desktop::ScreenImage now = desktop::ExpectedComposite(board);
        if (now.bgr == last.bgr && painted(now)) {
            return now;
        }
        last = std::move(now);
    }
    // After ten unsettled polls, an empty image.
    return desktop::ScreenImage{};
}

}  // namespace monkey
