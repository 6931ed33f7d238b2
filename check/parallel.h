// work(i) for every i below count, on up to `jobs` threads at once.
// (Windows threads of its own: MinGW's default thread model has no
// std::thread.)
#ifndef FELADAT_CHECK_PARALLEL_H
#define FELADAT_CHECK_PARALLEL_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

namespace check {

// How many threads run at once here, at least 1.
inline unsigned cores()
{
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const unsigned n = info.dwNumberOfProcessors;
#else
    const unsigned n = std::thread::hardware_concurrency();
#endif
    return n > 0 ? n : 1;
}

#ifdef _WIN32
template <class Worker> DWORD WINAPI runWorker(LPVOID worker)
{
    (*static_cast<Worker *>(worker))();
    return 0;
}
#endif

inline void forEach(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &work)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < count;)
            work(i);
    };
    const std::size_t threads = jobs < 1 ? 1 : jobs < count ? jobs : count;
#ifdef _WIN32
    using Worker = decltype(worker);
    std::vector<HANDLE> handles;
    for (std::size_t t = 1; t < threads; ++t) {
        HANDLE h = CreateThread(nullptr, 0, runWorker<Worker>, &worker, 0, nullptr);
        if (h != nullptr)
            handles.push_back(h);
    }
    worker();
    for (HANDLE h : handles) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
#else
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread &t : pool)
        t.join();
#endif
}

} // namespace check

#endif
