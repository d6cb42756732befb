// A seeded monkey against the running assistant and practice boards: random
// player actions and changes of the game window's life, with the invariants
// checked after every event. The same seed gives the same sequence of events.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "tests/win/DesktopDriver.h"
#include "tests/win/MonkeyWorld.h"
#include "tests/win/ProbeCounts.h"
#include "tests/win/ProcessProbe.h"

namespace monkey {

constexpr DWORD kPassWaitMs = 15000;  // passes asked for are through by then, or held up

// What the checker should see after an event, as the event found the world.
struct Expect {
    enum class Kind {
        kNothing,         // only the invariants that always hold
        kPass,            // an analyse command: a pass, a refusal or a message
        kToggle,          // F4 or the hide button: the overlay's visibility flips
        kForwardedClick,  // a click on the overlay reaches the right picture
        kMode,            // a mode control: the radios show the chosen mode
        kExitQuestion,    // the exit button: the question, answered No
    };
    Kind kind = Kind::kNothing;
    int board = -1;           // the tracked board at the event
    bool noBoards = false;    // not one board was there
    bool usable = false;      // a pass would run on it
    bool passesBusy = false;  // passes before this one may still run
    HWND overlay = nullptr;   // the overlay before the event
    bool overlayShown = false;
    desktop::ScreenImage composite;  // what a pass must show, seen before it
    bool peek = false;               // else: look under the new overlay for it
    POINT target{};                  // where a forwarded click must land
    bool autoMode = false;           // the mode a mode control chose
    std::string before;              // the world as the event found it, for a report
};

class Monkey {
public:
    // `driftEvery` > 0 prints the assistant's resources against its first
    // pass every that many events.
    Monkey(uint32_t seed, bool keepGoing, int driftEvery);

    // Runs `events` events; the number of invariant violations (-1 when the
    // world could not be set up).
    int Run(int events);

private:
    struct EventKind {
        const char* name;
        int weight;
        bool (Monkey::*possible)() const;
        Expect (Monkey::*run)();
    };
    static const EventKind kEvents[];
    static const size_t kEventCount;

    const EventKind& Choose();
    bool WarmUp();
    void HoverToWarmUp(int id);
    void Check(const EventKind& event, const Expect& expect);
    bool CheckLeaks();
    bool Rest();
    void DumpWindows() const;
    bool CompareWithFirstPass(const ProbeCounts& end);
    void Violation(const std::string& what);
    void ReportDrift();

    // Invariants.
    void AnswerDialogs(bool waitForOne);
    void CheckPass(const Expect& e);
    void CheckComposite(HWND overlay, HWND board, const desktop::ScreenImage& known);
    void CheckToggle(const Expect& e);
    void CheckForwardedClick(const Expect& e);
    void CheckMode(const Expect& e);
    void CheckBoardsThere();
    void CheckTracking();
    void CheckHolders();
    int IdleState() const;

    // Conditions of the events.
    bool Always() const { return true; }
    bool MainReachable() const;
    bool MainEnabled() const;
    bool OverlayClickable() const;
    bool AboutOpen() const;
    bool HasOneBoard() const { return m_world.Boards().size() == 1; }
    bool HasBoard() const { return !m_world.Boards().empty(); }
    bool HasMinimizedBoard() const;

    // Events.
    Expect PressF3();
    Expect PressF4();
    Expect HoldF3();
    Expect ClickAnalyze();
    Expect ClickHide();
    Expect ClickMode();
    Expect HoverLabel();
    Expect ClickOverlay();
    Expect PressEnter();
    Expect PressEscape();
    Expect OpenAboutByButton();
    Expect OpenAboutByMenu();
    Expect CloseAbout();
    Expect MoveBoard();
    Expect ResizeBoardSmall();
    Expect ResizeBoardLarge();
    Expect MakeBoardTall();
    Expect MinimizeBoard();
    Expect RestoreBoard();
    Expect ReplaceBoard();
    Expect AddSecondBoard();
    Expect ExitAndAnswerNo();

    Expect BeforePass(bool checkComposite, bool asksForCommand = true);
    bool Unobstructed(int board) const;
    Expect BeforeToggle();
    bool PassesBusy();
    bool PassesThrough();
    bool PassTimeLeft() const;  // the least time given to the passes asked for is not over
    const char* WhyBusy() const;
    void CountCommandsTaken();
    bool Settled();
    void NoteBoardChange(size_t index, bool changed);
    void NoteBoardGoes(size_t index);
    void ResizeBoard(int width, int height);
    bool MainAtRest();
    void ClickItem(int id);
    bool FocusMain();
    bool EnterAnalyzes() const;
    size_t SomeBoard();
    RECT RandomBoardPlace(int height);

    World m_world;
    uint32_t m_seed;
    bool m_keepGoing;
    int m_driftEvery;
    int m_violations = 0;
    int m_eventIndex = 0;
    std::deque<std::string> m_recent;  // the last events, for a replay
    std::string m_worldChecked;        // the world as the last check left it
    int m_tracked = -1;                // the board the main dialog stands beside
    bool m_staleAllowed = false;       // a pass kept the dialog where it was
    RECT m_staleRect{};
    DWORD m_passesBusyUntil = 0;  // passes may still be queued, running or clicking
    int m_passesQueued = 0;       // passes asked for since they were last all through
    // The program's own count of analyse commands taken up, and how many it
    // should have taken up by the monkey's count (-1 until first read).
    int64_t m_commandsTaken = -1;
    int64_t m_commandsAsked = -1;
    DWORD m_lastPassActivity = 0;             // the last ask, or the last command taken up
    int m_closedFromCaption = 0;              // boards the program's clicks closed from their caption
    int m_commandsLost = 0;                   // asks that never became a command
    bool m_passesThrough = true;              // all taken up and none running, the last time asked
    int64_t m_passesRunning = 0;              // the program's passes running, the last time asked
    std::map<std::string, int> m_heldChecks;  // idle checks not made, by why passes were busy
    DWORD m_lastEventAt = 0;                  // when the last event's input was sent
    bool m_missedMessage = false;             // an expected message box did not come
    int m_compositesChecked = 0;
    ProbeCounts m_baseline;
    std::unique_ptr<desktop::ProcessProbe> m_probe;  // loaded into the assistant once
    std::map<int, int64_t> m_idleHolders;            // our holders' handles when idle, by IdleState()
    int m_holderChecks = 0;
};

}  // namespace monkey
