/*
 * Drives Windows programs from tests: it starts and stops child processes, finds their top-level
 * windows, injects mouse and keyboard input through SendInput, and captures screen pixels. Every
 * started process is placed in one kill-on-close job, so children die with the test program.
 * Waiting is done by polling: WaitFor calls Settle, which pumps this thread's messages through the
 * framework's pre-translation. Every timeout passes through Scaled, so slow hosts stretch all
 * limits together.
 */
#include "tests/win/DesktopDriver.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "analysis/PictureExtraction.h"
#include "analysis/PictureLayout.h"
#include "app/Resource.h"
#include "capture/PixelBuffer.h"
#include "capture/ScreenCapture.h"
#include "framework/Dialog.h"

namespace desktop {

namespace {

// Every program a test starts runs in this job, which ends them all when the
// test program ends however it ends (a crash, a time limit's kill): an
// assistant left behind would hold F3 and F4 for the next test program.
HANDLE ChildrenJob()
{
    // Created once, on first use, by the thread-safe initialisation of a function-local static;
    // the handle is never closed, so the job lasts until the test program exits.
    static const HANDLE job = [] {
        HANDLE created = ::CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // With this flag, closing the job's last handle, which happens at process exit, terminates
        // every process still in the job.
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (created != nullptr &&
            !::SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
            ::CloseHandle(created);
            // A null job is not fatal: Start still runs the program and only prints that it is
            // outside the job.
            created = nullptr;
        }
        return created;
    }();
    return job;
}

}  // namespace

Process::~Process()
{
    Stop();
}

bool Process::Start(const std::string& exe, const std::string& arguments, bool waitIdle)
{
    // Stopping first means reusing one Process object ends the program it started before.
    Stop();
    // A name next to this program, or a whole path (with a drive or from the root).
    const bool whole = exe.find(':') != std::string::npos || (!exe.empty() && exe[0] == '\\');
    // The path is quoted so a directory with spaces stays one argument; the working directory is
    // always the test executable's directory.
    std::string command = "\"" + (whole ? exe : ExeDirectory() + "\\" + exe) + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    // CreateProcessA may write into its command line, so it gets a writable copy rather than the
    // string's buffer.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // The process starts suspended so it joins the job before running any code; processes it
    // starts afterwards then belong to the job too.
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                          ExeDirectory().c_str(), &startup, &m_info)) {
        m_info = PROCESS_INFORMATION{};
        return false;
    }
    const HANDLE job = ChildrenJob();
    if (job == nullptr || !::AssignProcessToJobObject(job, m_info.hProcess)) {
        std::fprintf(stderr, "desktop: %s is not in the children's job (error %lu)\n", exe.c_str(),
                     static_cast<unsigned long>(::GetLastError()));
    }
    ::ResumeThread(m_info.hThread);
    // This wait is not scaled and its result is ignored, so Start returns true even if the program
    // never goes idle within 5 s.
    if (waitIdle) {
        ::WaitForInputIdle(m_info.hProcess, 5000);
    }
    return true;
}

void Process::Stop()
{
    if (m_info.hProcess != nullptr) {
        // Exit code 1 marks a forced stop; the bounded wait lets the process finish dying before
        // its handles are closed.
        if (Running()) {
            ::TerminateProcess(m_info.hProcess, 1);
            ::WaitForSingleObject(m_info.hProcess, Scaled(5000));
        }
        ::CloseHandle(m_info.hThread);
        ::CloseHandle(m_info.hProcess);
    }
    // Cleared in every path, so Running() reports false and ExitCode() reports STILL_ACTIVE until
    // the next Start.
    m_info = PROCESS_INFORMATION{};
}

bool Process::Running() const
{
    // A zero-timeout wait only tests whether the process handle is signalled, which it becomes
    // once the process has exited.
    return m_info.hProcess != nullptr && ::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::ExitCode() const
{
    // STILL_ACTIVE is also returned when no process was ever started.
    DWORD code = STILL_ACTIVE;
    if (m_info.hProcess != nullptr) {
        ::GetExitCodeProcess(m_info.hProcess, &code);
    }
    return code;
}

void PumpThreadMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Messages claimed by a framework window's pre-translation, such as dialog keys or tooltip
        // relays, are neither translated nor dispatched.
        if (!CDialog::PreTranslateChain(&msg, nullptr)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

void Settle(DWORD ms)
{
    const DWORD start = ::GetTickCount();
    // Unsigned subtraction keeps the elapsed time correct even when the tick count wraps around.
    while (::GetTickCount() - start < ms) {
        PumpThreadMessages();
        ::Sleep(5);
    }
}

DWORD Scaled(DWORD ms)
{
    // Read once per process. For example, "4" makes every scaled wait four times longer; "0",
    // "150" or non-numeric text falls back to 1.
    static const DWORD scale = [] {
        char text[16] = {};
        const DWORD length = ::GetEnvironmentVariableA("VELLARO_TIME_SCALE", text, sizeof(text));
        const long value = length > 0 && length < sizeof(text) ? std::strtol(text, nullptr, 10) : 1;
        return static_cast<DWORD>(value >= 1 && value <= 100 ? value : 1);
    }();
    return ms * scale;
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    const DWORD timeout = Scaled(timeoutMs);
    for (;;) {
        if (condition()) {
            return true;
        }
        // After the deadline the condition is checked once more, so a state reached during the
        // last Settle still counts as success.
        if (::GetTickCount() - start > timeout) {
            return condition();
        }
        Settle(10);
    }
}

namespace {

struct FindState {
    DWORD processId;
    const char* className;
    const char* caption;
    std::vector<HWND> found;
};

// Counts every window enumerated; the handle itself is not used.
BOOL CALLBACK CountWindow(HWND, LPARAM lParam)
{
    ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lParam)
{
    FindState* state = reinterpret_cast<FindState*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    // Windows of other processes and hidden windows are skipped before the class and caption
    // filters run.
    if (pid != state->processId || !::IsWindowVisible(hwnd)) {
        return TRUE;
    }
    char cls[256] = {};
    ::GetClassNameA(hwnd, cls, sizeof(cls));
    if (state->className != nullptr && std::string(cls) != state->className) {
        return TRUE;
    }
    if (state->caption != nullptr && WindowText(hwnd) != state->caption) {
        return TRUE;
    }
    state->found.push_back(hwnd);
    return TRUE;
}

// A point anywhere on the desktop, on any monitor (left of or above the
// primary one too): absolute positions over the whole virtual screen.
INPUT MouseInput(int x, int y, DWORD flags)
{
    const int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int w = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int h = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute virtual-desk coordinates span 0..65535 across the virtual screen, and the result is
    // rounded up. For example, with left = 0 and w = 1920, x = 960 gives 32768.
    in.mi.dx = (((x - left) << 16) + w - 1) / w;
    in.mi.dy = (((y - top) << 16) + h - 1) / h;
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return in;
}

INPUT KeyInput(WORD vk, bool up)
{
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    // The scan code is filled in as well as the virtual key, for receivers that read the scan
    // code.
    in.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

}  // namespace

std::vector<HWND> WindowsOf(DWORD processId, const char* className, const char* caption)
{
    FindState state{processId, className, caption, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
    return state.found;
}

HWND FirstWindowOf(DWORD processId, const char* className, const char* caption)
{
    const std::vector<HWND> found = WindowsOf(processId, className, caption);
    return found.empty() ? nullptr : found.front();
}

int ThreadWindowCount()
{
    int n = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&n));
    return n;
}

HWND AssistantMainWindow(DWORD processId)
{
    // "#32770" is the system dialog class; the assistant's main dialog is told apart by having the
    // hide button.
    for (HWND w : WindowsOf(processId, "#32770")) {
        if (::GetDlgItem(w, IDC_HIDE) != nullptr) {
            return w;
        }
    }
    return nullptr;
}

HWND AssistantOverlay(DWORD processId, HWND mainWindow)
{
    return PictureSizedWindow(processId, mainWindow, "#32770");
}

HWND PictureSizedWindow(DWORD processId, HWND other, const char* className)
{
    for (HWND w : WindowsOf(processId, className)) {
        const RECT r = WindowRect(w);
        // Matching is by exact outer size against the layout's picture size, so a window of that
        // size but another role could also match.
        if (w != other && r.right - r.left == kGameLayout.width && r.bottom - r.top == kGameLayout.height) {
            return w;
        }
    }
    return nullptr;
}

std::string WindowText(HWND hwnd)
{
    char text[512] = {};
    // Another process's window: ask with WM_GETTEXT explicitly.
    ::SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          2000, nullptr);
    return text;
}

RECT WindowRect(HWND hwnd)
{
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

RECT ClientRectOnScreen(HWND hwnd)
{
    RECT rc{};
    ::GetClientRect(hwnd, &rc);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

void MoveCursor(int x, int y)
{
    INPUT in = MouseInput(x, y, 0);
    ::SendInput(1, &in, sizeof(INPUT));
}

void PressLeft(int x, int y)
{
    INPUT in = MouseInput(x, y, MOUSEEVENTF_LEFTDOWN);
    ::SendInput(1, &in, sizeof(INPUT));
}

void ReleaseLeft(int x, int y)
{
    INPUT in = MouseInput(x, y, MOUSEEVENTF_LEFTUP);
    ::SendInput(1, &in, sizeof(INPUT));
}

void Click(int x, int y)
{
    // The move, press and release go in one SendInput batch, so no other input can come between
    // them.
    INPUT in[3] = {MouseInput(x, y, 0), MouseInput(x, y, MOUSEEVENTF_LEFTDOWN),
                   MouseInput(x, y, MOUSEEVENTF_LEFTUP)};
    ::SendInput(3, in, sizeof(INPUT));
}

void PressKey(WORD vk)
{
    PressKeys({vk});
}

void PressKeys(const std::vector<WORD>& chord)
{
    std::vector<INPUT> in;
    for (WORD vk : chord) {
        in.push_back(KeyInput(vk, false));
    }
    // Keys are released in reverse order, so modifiers pressed first stay down until the main key
    // is up.
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) {
        in.push_back(KeyInput(*it, true));
    }
    ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

POINT CursorPos()
{
    POINT p{};
    ::GetCursorPos(&p);
    return p;
}

HWND FindMessageBox(DWORD processId, HWND mainWindow)
{
    for (HWND hwnd : WindowsOf(processId, "#32770")) {
        // Message boxes are dialogs whose text static has the control id 0xFFFF; the main dialog
        // is excluded explicitly.
        if (hwnd != mainWindow && ::GetDlgItem(hwnd, 0xFFFF) != nullptr) {
            return hwnd;
        }
    }
    return nullptr;
}

std::string MessageBoxText(HWND box)
{
    return WindowText(::GetDlgItem(box, 0xFFFF));
}

COLORREF ScreenImage::At(int x, int y) const
{
    const unsigned char* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
    // Stored bytes are blue, green, red, so they are reordered to build the COLORREF.
    return RGB(p[2], p[1], p[0]);
}

int ScreenImage::Count(COLORREF color) const
{
    int n = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            n += At(x, y) == color;
        }
    }
    return n;
}

ScreenImage CaptureScreen(const RECT& rect)
{
    // The program's own capture: copied from the display, transferred to a
    // packed bottom-up bitmap, turned top-down here.
    ScreenImage image;
    image.width = rect.right - rect.left;
    image.height = rect.bottom - rect.top;
    const gdi::Bitmap bitmap = CopyScreenRect(rect);
    PixelBuffer buffer;
    // An empty rectangle or a failed buffer fill yields a 0 x 0 image with no pixels.
    if (image.width <= 0 || image.height <= 0 || !buffer.Fill(bitmap)) {
        image.width = 0;
        image.height = 0;
        return image;
    }
    // The buffer's rows are padded to the DIB stride for 24 bits per pixel, so each copy takes
    // only width * 3 bytes.
    const size_t stride = static_cast<size_t>(DibStride(image.width, 24));
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    image.bgr.resize(rowBytes * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row =
            buffer.data() + kDibHeaderSize + static_cast<size_t>(image.height - 1 - y) * stride;
        std::copy(row, row + rowBytes, image.bgr.begin() + static_cast<size_t>(y) * rowBytes);
    }
    return image;
}

std::string ExeDirectory()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of("\\/"));
}

std::string TempFile(const std::string& name)
{
    char dir[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, dir);
    // The process id in the name keeps test programs running side by side apart; deleting the file
    // makes sure a reader sees only what this run writes.
    std::string path = std::string(dir) + "vellaro-" + std::to_string(::GetCurrentProcessId()) + "-" + name;
    ::DeleteFileA(path.c_str());
    return path;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<POINT> ReadClicks(const std::string& path)
{
    std::vector<POINT> clicks;
    std::istringstream in(ReadTextFile(path));
    long x = 0;
    long y = 0;
    // Reads whitespace-separated x and y pairs and stops at the first token that is not a number.
    while (in >> x >> y) {
        clicks.push_back(POINT{x, y});
    }
    return clicks;
}

std::string OpenedUrlLog()
{
    char unixPath[1024] = {};
    if (::GetEnvironmentVariableA("VELLARO_URL_LOG", unixPath, sizeof(unixPath)) == 0) {
        return "";
    }
    // Wine's Z: drive maps the Unix root, so the Unix path becomes a Windows path by prefixing it
    // and turning slashes into backslashes.
    std::string path = std::string("Z:") + unixPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

}  // namespace desktop
