// The monkey's world: the running assistant, the practice boards it plays
// against, and what the monkey can see of them from outside: windows,
// positions, message boxes, click logs.
#pragma once

#include <windows.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/win/DesktopDriver.h"

namespace monkey {

// One practice board process and what the monkey knows of it.
struct Board {
    std::unique_ptr<desktop::Process> process;
    HWND window = nullptr;
    std::string log;    // its click log
    RECT seen{};        // its window at the last check
    RECT seenClient{};  // and its client area there, on the screen
};

// A dialog of the assistant other than its main dialog.
struct Dialog {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;  // the message of a message box
    bool IsMessageBox() const;
    bool IsAboutBox() const;
    bool IsLabelTip() const;  // no caption and no controls
};

class World {
public:
    explicit World(uint32_t seed);
    ~World();

    // Starts the assistant beside one board; false when either does not come.
    bool Start();
    bool StartBoard(const RECT& place);
    // Asks a board to close (as its close button does) and forgets it.
    void CloseBoard(size_t index);
    // Forgets a board, stopping its process if it still runs.
    void ForgetBoard(size_t index);

    std::mt19937& Random() { return m_random; }
    int Uniform(int low, int high);  // low..high inclusive
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }

    const desktop::Process& Assistant() const { return m_assistant; }
    HWND Main() const { return m_main; }
    std::vector<Board>& Boards() { return m_boards; }
    const std::vector<Board>& Boards() const { return m_boards; }

    // Observations.
    bool AssistantAnswers() const;
    HWND Overlay() const;
    // The assistant's top-level windows, hidden ones included.
    std::vector<HWND> AssistantWindows() const;
    std::vector<Dialog> Dialogs() const;  // shown ones, other than the main dialog and the overlay
    // The labels' tip windows, the shown ones or all that are made.
    size_t LabelTips(bool shownOnly) const;
    RECT ItemRect(int id) const;
    bool MainOnScreen() const;
    bool AutoMode() const;
    bool Checked(int id) const;  // a radio button of the main dialog
    // False while a modal box (or a pass nested below one that was closed)
    // keeps the main dialog disabled: then its controls take no clicks.
    bool MainEnabled() const;
    // The board the main dialog stands beside (right + 5, top + 5), or -1.
    int BoardBeside() const;
    // Visible windows of processes other than ours (a crash dialog, say).
    std::vector<std::string> ForeignWindows() const;
    std::vector<POINT> ClicksOf(size_t board) const;
    // The boards, the overlay and the main dialog as they stand, for a report.
    std::string Describe() const;
    // Whose window is at a point: "board 1", "the overlay", "the main dialog", ...
    std::string OwnerAt(POINT p) const;

private:
    // Among `windows`, the dialogs (#32770) other than the main one and the overlay.
    std::vector<Dialog> DialogsAmong(const std::vector<HWND>& windows) const;

    std::mt19937 m_random;
    desktop::Process m_assistant;
    HWND m_main = nullptr;
    std::vector<Board> m_boards;
    int m_nextLog = 0;
};

// What a window says is at a screen point (HTCLIENT, HTCAPTION, ...).
LRESULT HitTest(HWND window, POINT p);
// A rectangle as "(left, top)-(right, bottom)".
std::string DescribeRect(const RECT& r);
// Where a board's pictures lie for a window rectangle.
RECT LeftPictureRect(const RECT& game);
RECT RightPictureRect(const RECT& game);
// Both pictures lie in the board's client area. A board made lower than
// the game ever is has its caption in them, drawn as the activation stands.
bool PicturesInClientArea(HWND board);
// The point lies in the board's pictures and outside its client area, both
// as the last check saw them: on its caption or frame, where the pictures
// reach into them.
bool OnCaptionInPictures(const Board& board, POINT p);
bool Beside(const RECT& main, const RECT& game);
// A window the assistant takes for the game (caption, class, size rule).
bool LooksLikeGame(HWND hwnd);
bool LooksLikeSelbrin(HWND hwnd);
bool Usable(HWND board);  // a pass would run on it: not minimised, large enough
// The composite a pass on the board would show, from the screen once it has
// stopped changing; empty when it does not settle.
desktop::ScreenImage StableComposite(const RECT& board);

}  // namespace monkey
