// Plays one scripted round of the assistant on the practice board and saves
// screenshots: the board with the assistant, the overlay after a hint pass
// (and a forwarded click), and the board after an automatic pass.
// Usage: DemoRound.exe OUTPUT_FOLDER   (Windows path; the folder must exist)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/Resource.h"
#include "tests/win/DesktopDriver.h"
#include "vellaro-diff/io/BmpWriter.h"
#include "vellaro-diff/io/PictureFile.h"

using namespace desktop;

namespace {

bool SaveBmp(const ScreenImage& image, const std::string& path)
{
    if (image.width <= 0 || image.height <= 0) {
        return false;
    }
    return WriteFileBytes(path, EncodeBmpFromBgr(image.width, image.height, image.bgr.data()));
}

RECT Union(const RECT& a, const RECT& b)
{
    RECT u;
    ::UnionRect(&u, &a, &b);
    InflateRect(&u, 8, 8);
    u.left = std::max(0L, u.left);
    u.top = std::max(0L, u.top);
    return u;
}

size_t LineCount(const std::string& path)
{
    const std::string text = ReadTextFile(path);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Dark pixels of an overlay: the differences it shows.
int DarkPixels(const ScreenImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const COLORREF c = image.At(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110;
        }
    }
    return dark;
}

// One round, step by step; each step returns null or what went wrong.
class Round {
public:
    explicit Round(const std::string& out) : m_out(out), m_log(TempFile("demo-clicks.log")) {}

    const char* Start()
    {
        if (!m_board.Start("PracticeBoard.exe", "--rect 20,30,800,600 --scene 0 --log \"" + m_log + "\"")) {
            return "cannot start the practice board";
        }
        if (!WaitFor([&] {
                return (m_boardWnd = FirstWindowOf(m_board.Id(), "#32770", "Morvenna")) != nullptr;
            })) {
            return "the practice board did not appear";
        }
        if (!m_assistant.Start("Vellaro.exe", "")) {
            return "cannot start Vellaro.exe";
        }
        if (!WaitFor([&] { return (m_main = AssistantMainWindow(m_assistant.Id())) != nullptr; })) {
            return "the assistant did not appear";
        }
        if (!WaitFor([&] { return WindowRect(m_main).left == WindowRect(m_boardWnd).right + 5; })) {
            return "the assistant did not find the board";
        }
        Settle(1500);  // let the caption animation show its watching text
        m_scene = Union(WindowRect(m_boardWnd), WindowRect(m_main));
        if (!Save(m_scene, "1-board-with-assistant") || !Save(WindowRect(m_main), "main-dialog")) {
            return "cannot write the first screenshot";
        }
        return nullptr;
    }

    const char* HintPass()
    {
        PressKey(VK_F3);
        HWND overlay = nullptr;
        if (!WaitFor([&] { return (overlay = AssistantOverlay(m_assistant.Id(), m_main)) != nullptr; })) {
            return "no overlay after F3";
        }
        Settle(300);
        // A player's click on the largest dark patch: passed on to the right picture.
        const RECT o = WindowRect(overlay);
        Click(o.left + 40 + 15, o.top + 30 + 10);
        if (!WaitFor([&] { return LineCount(m_log) > 0; })) {
            return "the forwarded click did not reach the board";
        }
        Settle(400);
        if (DarkPixels(CaptureScreen(o)) < 100) {
            return "the overlay shows no differences";
        }
        if (!Save(m_scene, "2-overlay-with-differences") || !Save(o, "overlay")) {
            return "cannot write the overlay screenshots";
        }
        return nullptr;
    }

    const char* AutomaticPass()
    {
        ::SendMessageA(::GetDlgItem(m_main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
        PressKey(VK_F3);
        if (!WaitFor([&] { return LineCount(m_log) >= 6; }, 10000)) {
            return "the automatic pass did not click five times";
        }
        Settle(800);
        PressKey(VK_F4);  // hide the overlay to show the board's circles
        Settle(400);
        if (!Save(m_scene, "3-board-after-automatic-pass")) {
            return "cannot write the last screenshot";
        }
        return nullptr;
    }

    size_t ClicksReceived() const { return LineCount(m_log); }

private:
    bool Save(const RECT& rect, const char* name) const
    {
        return SaveBmp(CaptureScreen(rect), m_out + "\\" + name + ".bmp");
    }

    std::string m_out;
    std::string m_log;
    Process m_board;
    Process m_assistant;
    HWND m_boardWnd = nullptr;
    HWND m_main = nullptr;
    RECT m_scene{};
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "demo: usage: DemoRound.exe OUTPUT_FOLDER\n");
        return 1;
    }
    Round round(argv[1]);
    for (auto step : {&Round::Start, &Round::HintPass, &Round::AutomaticPass}) {
        if (const char* problem = (round.*step)()) {
            std::fprintf(stderr, "demo: %s\n", problem);
            return 1;
        }
    }
    std::printf("demo: round played, %d clicks reached the board\n",
                static_cast<int>(round.ClicksReceived()));
    return 0;
}
