// A time limit on each test of a Windows test program. A test that runs
// past it is named and the program ends there, so that CTest reports it at
// once instead of at the whole program's limit, and the programs it started
// end with it (their job ends them). The limit is the whole program's own
// time limit (VELLARO_TEST_LIMIT_SECONDS, not stretched under emulation):
// no single test may take longer than the whole program may on the host.
// The environment's VELLARO_TEST_LIMIT_SECONDS sets another (the bench's own
// test of the watchdog).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#ifndef VELLARO_TEST_LIMIT_SECONDS
#define VELLARO_TEST_LIMIT_SECONDS 300
#endif

namespace {

unsigned long LimitSeconds()
{
    char text[16] = {};
    const DWORD length = ::GetEnvironmentVariableA("VELLARO_TEST_LIMIT_SECONDS", text, sizeof(text));
    const unsigned long value = length > 0 && length < sizeof(text) ? std::strtoul(text, nullptr, 10) : 0;
    return value > 0 ? value : VELLARO_TEST_LIMIT_SECONDS;
}

class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    TestWatchdog() : m_limitSeconds(LimitSeconds())
    {
        HANDLE thread = ::CreateThread(nullptr, 0, &TestWatchdog::Watch, this, 0, nullptr);
        if (thread != nullptr) {
            ::CloseHandle(thread);
        }
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_test = std::string(test.test_suite_name()) + "." + test.name();
        m_started = ::GetTickCount64();
        m_running = true;
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

private:
    static DWORD WINAPI Watch(void* self)
    {
        for (;;) {
            ::Sleep(1000);
            static_cast<TestWatchdog*>(self)->EndIfOverdue();
        }
    }

    void EndIfOverdue()
    {
        const ULONGLONG limit = m_limitSeconds * 1000ULL;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running || ::GetTickCount64() - m_started <= limit) {
            return;
        }
        std::printf("[ OVERDUE  ] %s still runs after %lu s: the program ends here\n", m_test.c_str(),
                    m_limitSeconds);
        std::fflush(stdout);
        std::fprintf(stderr, "test watchdog: %s did not end within %lu s\n", m_test.c_str(), m_limitSeconds);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 124);
    }

    const unsigned long m_limitSeconds;
    std::mutex m_mutex;
    std::string m_test;
    ULONGLONG m_started = 0;
    bool m_running = false;
};

// Registered before main runs the tests; gtest owns the listener.
const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestWatchdog);
    return true;
}();

}  // namespace
