// Drives Windows programs from a test the way a player would: starts them,
// finds their windows, presses keys and clicks through SendInput, reads the
// screen and waits for conditions by polling with a timeout.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

// A program started by a test and stopped (only it) when the object goes.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `exe` (a name next to the test executable, or a whole path) with `arguments`;
    // unless `waitIdle` is false, waits until it first waits for input.
    bool Start(const std::string& exe, const std::string& arguments, bool waitIdle = true);
    void Stop();
    bool Running() const;
    // Its exit code, STILL_ACTIVE while it runs.
    DWORD ExitCode() const;
    DWORD Id() const { return m_info.dwProcessId; }

private:
    PROCESS_INFORMATION m_info{};
};

// A time limit stretched by VELLARO_TIME_SCALE (a whole number, 1 when not
// set): where the programs run several times slower than on the machine the
// limits were set on (under full-system emulation), waits last that much longer.
DWORD Scaled(DWORD ms);

// Polls `condition` every 10 ms until it holds or `timeoutMs` (scaled) passes.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 5000);

// Dispatches what is queued for this thread, offering each message to the
// pre-translation of our framework's windows first, as the modal loop does.
void PumpThreadMessages();

// Dispatches this thread's messages for a while (used only after an action
// whose effect cannot be observed, e.g. to prove that nothing happens).
void Settle(DWORD ms);

// Top-level visible windows of a process with the given class (any class for
// null) and caption (any for null).
std::vector<HWND> WindowsOf(DWORD processId, const char* className, const char* caption = nullptr);
HWND FirstWindowOf(DWORD processId, const char* className, const char* caption = nullptr);

std::string WindowText(HWND hwnd);
RECT WindowRect(HWND hwnd);
// The window's client area in screen coordinates.
RECT ClientRectOnScreen(HWND hwnd);

// Windows of this thread, for leak checks.
int ThreadWindowCount();

// The assistant's windows in process `processId`: its main dialog (the one
// with the hide button) and its overlay (a dialog of a picture's size), or null.
HWND AssistantMainWindow(DWORD processId);
HWND AssistantOverlay(DWORD processId, HWND mainWindow);
// A visible top-level window of a picture's size (381 x 286) in the process,
// other than `other` (and of class `className`, if not null), or null.
HWND PictureSizedWindow(DWORD processId, HWND other, const char* className = nullptr);

// Input through SendInput with absolute positions.
void MoveCursor(int x, int y);
void Click(int x, int y);
// The left button pressed or released at a point (for drags).
void PressLeft(int x, int y);
void ReleaseLeft(int x, int y);
void PressKey(WORD vk);
void PressKeys(const std::vector<WORD>& chord);  // all down, then all up in reverse
POINT CursorPos();

// A message box shown by `processId`: its text (static 0xFFFF), or null window.
HWND FindMessageBox(DWORD processId, HWND mainWindow);
std::string MessageBoxText(HWND box);

// Screen pixels of a rectangle, top-down BGR, width x height.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgr;
    COLORREF At(int x, int y) const;
    // How many pixels have exactly this colour.
    int Count(COLORREF color) const;
};
ScreenImage CaptureScreen(const RECT& rect);

// Paths.
std::string ExeDirectory();
std::string TempFile(const std::string& name);  // a fresh file name in the temp folder
std::string ReadTextFile(const std::string& path);
// The clicks a practice board logged (--log), in screen coordinates.
std::vector<POINT> ReadClicks(const std::string& path);
// The file that records web pages opened under this Wine session, or "".
std::string OpenedUrlLog();

}  // namespace desktop
