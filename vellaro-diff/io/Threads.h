// The one way the library and the command start threads. A build without
// threads (WebAssembly) does all the work on the calling thread.
#pragma once

#include <algorithm>
#include <vector>
#if !defined(VELLARO_NO_THREADS)
#include <exception>
#include <mutex>
#include <thread>
#endif

// How many threads a machine offers (1 without threads).
inline int HardwareThreads()
{
#if defined(VELLARO_NO_THREADS)
    return 1;
#else
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#endif
}

#if !defined(VELLARO_NO_THREADS)
// The first exception of work on several threads (running out of memory, a
// thread the system would not start), thrown again on the calling thread
// once every thread has ended: uncaught on a thread of its own, it would
// end the process.
class ThreadFailure {
public:
    template <typename Work>
    void Run(Work& work)
    {
        try {
            work();
        } catch (...) {
            Keep();
        }
    }
    void Keep()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_first) {
            m_first = std::current_exception();
        }
    }
    void ThrowIfAny() const
    {
        if (m_first) {
            std::rethrow_exception(m_first);
        }
    }

private:
    std::mutex m_mutex;
    std::exception_ptr m_first;
};
#endif

// Runs `work` on `threads` threads, this one among them, and returns once
// every one is done. What the work throws on any thread is thrown here.
template <typename Work>
void RunOnThreads(int threads, Work work)
{
#if !defined(VELLARO_NO_THREADS)
    ThreadFailure failure;
    std::vector<std::thread> others;
    bool started = true;
    try {
        others.reserve(static_cast<size_t>(std::max(threads - 1, 0)));
        for (int i = 1; i < threads; ++i) {
            others.emplace_back([&failure, &work] { failure.Run(work); });
        }
    } catch (...) {
        // Each thread's share is work the others do not do.
        failure.Keep();
        started = false;
    }
    if (started) {
        failure.Run(work);
    }
    for (std::thread& t : others) {
        t.join();
    }
    failure.ThrowIfAny();
#else
    (void)threads;
    work();
#endif
}

// Runs `first` and `second` at once (the second on a thread of its own when
// `together`), and returns when both are done. What either throws is thrown
// here.
template <typename First, typename Second>
void BothAtOnce(bool together, First first, Second second)
{
#if !defined(VELLARO_NO_THREADS)
    if (together) {
        ThreadFailure failure;
        std::thread other([&failure, &second] { failure.Run(second); });
        failure.Run(first);
        other.join();
        failure.ThrowIfAny();
        return;
    }
#endif
    (void)together;
    first();
    second();
}
