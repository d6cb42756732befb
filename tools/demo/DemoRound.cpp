// Plays one scripted round of the assistant on the practice board and saves
// screenshots: the board with the assistant, the overlay after a hint pass
// (and a forwarded click), and the board after an automatic pass.
// Usage: DemoRound.exe OUTPUT_FOLDER   (Windows path; the folder must exist)
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/resource.h"
#include "tests/win/DesktopDriver.h"

using namespace desktop;

namespace {

bool SaveBmp(const ScreenImage& image, const std::string& path)
{
    const int stride = ((image.width * 3 + 3) / 4) * 4;
    const int pixels = stride * image.height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + pixels;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = image.width;
    info.biHeight = image.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    std::string row(static_cast<size_t>(stride), '\0');
    for (int y = image.height - 1; y >= 0; --y) {
        std::copy(image.bgr.begin() + static_cast<size_t>(y) * image.width * 3,
                  image.bgr.begin() + static_cast<size_t>(y + 1) * image.width * 3, row.begin());
        out.write(row.data(), stride);
    }
    return static_cast<bool>(out);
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

int Fail(const char* why)
{
    std::fprintf(stderr, "demo: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return Fail("usage: DemoRound.exe OUTPUT_FOLDER");
    }
    const std::string out = argv[1];
    const std::string log = TempFile("demo-clicks.log");

    Process board;
    if (!board.Start("PracticeBoard.exe", "--rect 20,30,800,600 --scene 0 --log \"" + log + "\"")) {
        return Fail("cannot start the practice board");
    }
    HWND boardWnd = nullptr;
    if (!WaitFor([&] { return (boardWnd = FirstWindowOf(board.Id(), "#32770", "Morvenna")) != nullptr; })) {
        return Fail("the practice board did not appear");
    }
    Process assistant;
    if (!assistant.Start("Vellaro.exe", "")) {
        return Fail("cannot start Vellaro.exe");
    }
    HWND main = nullptr;
    if (!WaitFor([&] { return (main = AssistantMainWindow(assistant.Id())) != nullptr; })) {
        return Fail("the assistant did not appear");
    }
    if (!WaitFor([&] { return WindowRect(main).left == WindowRect(boardWnd).right + 5; })) {
        return Fail("the assistant did not find the board");
    }
    Settle(1500);  // let the caption animation show its watching text
    const RECT scene = Union(WindowRect(boardWnd), WindowRect(main));
    if (!SaveBmp(CaptureScreen(scene), out + "\\1-board-with-assistant.bmp") ||
        !SaveBmp(CaptureScreen(WindowRect(main)), out + "\\main-dialog.bmp")) {
        return Fail("cannot write the first screenshot");
    }

    // Hint pass.
    PressKey(VK_F3);
    HWND overlay = nullptr;
    if (!WaitFor([&] { return (overlay = AssistantOverlay(assistant.Id(), main)) != nullptr; })) {
        return Fail("no overlay after F3");
    }
    Settle(300);
    // A player's click on the largest dark patch: passed on to the right picture.
    const RECT o = WindowRect(overlay);
    Click(o.left + 40 + 15, o.top + 30 + 10);
    if (!WaitFor([&] { return !ReadTextFile(log).empty(); })) {
        return Fail("the forwarded click did not reach the board");
    }
    Settle(400);
    const ScreenImage overlayImage = CaptureScreen(o);
    int dark = 0;
    for (int y = 0; y < overlayImage.height; ++y) {
        for (int x = 0; x < overlayImage.width; ++x) {
            const COLORREF c = overlayImage.At(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110;
        }
    }
    if (dark < 100) {
        return Fail("the overlay shows no differences");
    }
    if (!SaveBmp(CaptureScreen(scene), out + "\\2-overlay-with-differences.bmp") ||
        !SaveBmp(CaptureScreen(o), out + "\\overlay.bmp")) {
        return Fail("cannot write the overlay screenshots");
    }

    // Automatic pass: the five largest differences are clicked.
    ::SendMessageA(::GetDlgItem(main, IDC_RADIO_AUTO), BM_CLICK, 0, 0);
    PressKey(VK_F3);
    if (!WaitFor(
            [&] {
                const std::string clicks = ReadTextFile(log);
                return std::count(clicks.begin(), clicks.end(), '\n') >= 6;
            },
            10000)) {
        return Fail("the automatic pass did not click five times");
    }
    Settle(800);
    PressKey(VK_F4);  // hide the overlay to show the board's circles
    Settle(400);
    if (!SaveBmp(CaptureScreen(scene), out + "\\3-board-after-automatic-pass.bmp")) {
        return Fail("cannot write the last screenshot");
    }
    const std::string clicks = ReadTextFile(log);
    std::printf("demo: round played, %d clicks reached the board\n",
                static_cast<int>(std::count(clicks.begin(), clicks.end(), '\n')));
    return 0;
}
