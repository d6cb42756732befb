// What the Windows tests count on from their bench, so that one stuck or
// crashed program cannot hold up or spoil the ones after it: a test that
// overruns its limit is named and ends its program, the programs a test
// program started end with it, and a program that crashes ends instead of
// waiting on a dialog nobody answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/win/DesktopDriver.h"

namespace {

using namespace desktop;

// True when process `id` has ended (or is gone) within `timeoutMs` (scaled).
bool EndsWithin(DWORD id, DWORD timeoutMs)
{
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        return true;
    }
    const bool ended = ::WaitForSingleObject(process, Scaled(timeoutMs)) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::string ThisProgram()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof(path));
    return length > 0 && length < sizeof(path) ? std::string(path) : std::string();
}

// Run only by the test below, in a second copy of this program: starts a
// practice board, says its process id, and then outlasts its limit.
TEST(Bench, DISABLED_OverrunsItsLimit)
{
    char pidFile[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableA("VELLARO_BENCH_PID_FILE", pidFile, sizeof(pidFile)), 0u);
    Process board;
    ASSERT_TRUE(board.Start("PracticeBoard.exe", "--rect 20,30,800,600"));
    FILE* out = std::fopen(pidFile, "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%lu\n", static_cast<unsigned long>(board.Id()));
    std::fclose(out);
    Settle(600000);
}

TEST(Bench, AnOverdueTestEndsItsProgramAndTheProgramsItStarted)
{
    const std::string pidFile = TempFile("bench-board.pid");
    ::SetEnvironmentVariableA("VELLARO_BENCH_PID_FILE", pidFile.c_str());
    // Long enough for the board to start where programs run slowly (under emulation).
    const std::string limit = std::to_string(Scaled(3000) / 1000);
    ::SetEnvironmentVariableA("VELLARO_TEST_LIMIT_SECONDS", limit.c_str());
    Process overdue;
    const bool started = overdue.Start(
        ThisProgram(), "--gtest_filter=Bench.DISABLED_OverrunsItsLimit --gtest_also_run_disabled_tests",
        false);
    ::SetEnvironmentVariableA("VELLARO_TEST_LIMIT_SECONDS", nullptr);
    ::SetEnvironmentVariableA("VELLARO_BENCH_PID_FILE", nullptr);
    ASSERT_TRUE(started);

    ASSERT_TRUE(WaitFor([&] { return !overdue.Running(); }, 30000)) << "the watchdog did not end the program";
    EXPECT_EQ(overdue.ExitCode(), 124u) << "the program ended, but not by its watchdog";
    const unsigned long boardId = std::strtoul(ReadTextFile(pidFile).c_str(), nullptr, 10);
    ::DeleteFileA(pidFile.c_str());
    ASSERT_NE(boardId, 0ul) << "the overrunning test started no board";
    EXPECT_TRUE(EndsWithin(boardId, 10000)) << "the board outlived the program that started it";
}

TEST(Bench, ACrashedProgramEnds)
{
    std::printf("pointer_size.exe crashes on purpose now; Wine may print its backtrace\n");
    std::fflush(stdout);
    Process crash;
    ASSERT_TRUE(crash.Start("pointer_size.exe", "--crash", false));
    ASSERT_TRUE(WaitFor([&] { return !crash.Running(); }, 30000))
        << "the crashed program waits for something";
    EXPECT_NE(crash.ExitCode(), 0u);
}

}  // namespace
