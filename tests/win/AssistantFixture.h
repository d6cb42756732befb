// The fixture of the end-to-end tests: the practice board and the assistant
// as processes of their own, watched and driven like a player would.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/PictureLayout.h"
#include "app/Resource.h"
#include "tests/win/DesktopDriver.h"

namespace e2e {

using namespace desktop;

inline int CountOccurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The program under test: Vellaro.exe beside the tests, or the one that
// VELLARO_EXE names (the player's own file, unpacked from the release zip).
inline std::string AssistantProgram()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("VELLARO_EXE", path, sizeof(path));
    return length > 0 && length < sizeof(path) ? std::string(path) : std::string("Vellaro.exe");
}

// Where the board's window goes in the tests that start it beside the
// assistant: (20, 30), unless VELLARO_BOARD_AT says "x,y" (the monitor
// layouts' run puts it on a monitor left of or above the primary one).
inline POINT BoardOrigin()
{
    char text[32] = {};
    POINT at{20, 30};
    const DWORD length = ::GetEnvironmentVariableA("VELLARO_BOARD_AT", text, sizeof(text));
    if (length > 0 && length < sizeof(text) && std::sscanf(text, "%ld,%ld", &at.x, &at.y) != 2) {
        at = POINT{20, 30};
    }
    return at;
}

class Assistant : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_assistant.Stop();
        m_board.Stop();
    }

    HWND StartBoard(const std::string& rect, const std::string& extra = "")
    {
        m_clickLog = TempFile("clicks.log");
        EXPECT_TRUE(
            m_board.Start("PracticeBoard.exe", "--rect " + rect + " --log \"" + m_clickLog + "\" " + extra));
        HWND board = nullptr;
        EXPECT_TRUE(
            WaitFor([&] { return (board = FirstWindowOf(m_board.Id(), "#32770", "Morvenna")) != nullptr; }));
        return board;
    }

    HWND StartAssistant()
    {
        EXPECT_TRUE(m_assistant.Start(AssistantProgram(), "")) << AssistantProgram();
        EXPECT_TRUE(WaitFor([&] { return (m_main = AssistantMainWindow(m_assistant.Id())) != nullptr; }));
        return m_main;
    }

    // The board at BoardOrigin(), 800 x 600, and the assistant settled beside it.
    HWND StartBoardAndAssistant(const std::string& extra = "")
    {
        const POINT at = BoardOrigin();
        HWND board = StartBoard(std::to_string(at.x) + "," + std::to_string(at.y) + ",800,600", extra);
        StartAssistant();
        EXPECT_TRUE(WaitFor([&] { return WindowRect(m_main).left == at.x + 805; }));
        return board;
    }

    // Puts the pointer at `p` and waits until this process, the board and
    // the assistant have taken in where it is. Under Wine every process
    // that sees the pointer move (over a window of its own, or over the
    // screen's root window, as this one does) reports the move to the server
    // as a move of its own when its thread next reads its queue. A report of
    // this move still on its way when the assistant warps and presses would
    // bring the press down here: traced in the emulated guest, this process
    // reported its own move 112 ms after making it, 30 ms before the
    // assistant warped for the click that followed.
    void RestPointerAt(POINT p)
    {
        MoveCursor(p.x, p.y);
        const auto there = [&] {
            const POINT at = CursorPos();
            return at.x == p.x && at.y == p.y;
        };
        EXPECT_TRUE(WaitFor(there)) << "the pointer did not come to " << p.x << "," << p.y;
        // A sent message is taken when its thread next reads its queue, where
        // Wine also reads what the X server sent it before; this thread reads
        // its own queue last.
        for (HWND w : {FirstWindowOf(m_board.Id(), "#32770", "Morvenna"), m_main}) {
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, Scaled(5000), &answer);
        }
        PumpThreadMessages();
        EXPECT_TRUE(WaitFor(there)) << "the pointer left " << p.x << "," << p.y;
    }

    HWND WaitForMessageBox()
    {
        HWND box = nullptr;
        WaitFor([&] { return (box = FindMessageBox(m_assistant.Id(), m_main)) != nullptr; });
        return box;
    }

    void Answer(HWND box, int button)
    {
        ::SendMessageA(::GetDlgItem(box, button), BM_CLICK, 0, 0);
        WaitFor([&] { return !::IsWindow(box) || !::IsWindowVisible(box); });
    }

    HWND Overlay() { return AssistantOverlay(m_assistant.Id(), m_main); }

    HWND WaitForOverlay()
    {
        HWND overlay = nullptr;
        WaitFor([&] { return (overlay = Overlay()) != nullptr; });
        return overlay;
    }

    std::string ButtonText(int id) { return WindowText(::GetDlgItem(m_main, id)); }

    int Check(int id)
    {
        return static_cast<int>(::SendMessageA(::GetDlgItem(m_main, id), BM_GETCHECK, 0, 0));
    }

    Process m_board;
    Process m_assistant;
    HWND m_main = nullptr;
    std::string m_clickLog;
};

}  // namespace e2e
