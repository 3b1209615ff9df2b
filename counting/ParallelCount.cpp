/*
 * Counts files on a pool of worker threads. Each worker claims the next index from a shared atomic
 * counter and writes only its own slot of outcomes, so the results keep the input order. The
 * calling thread waits on the condition variable in 100 ms steps and reports progress between the
 * waits.
 */
#include "counting/ParallelCount.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace counting {

std::vector<FileOutcome> countFiles(const std::vector<ProjectFile> &files, unsigned threads,
                                    const std::function<void(std::size_t done)> &onProgress)
{
    std::vector<FileOutcome> outcomes(files.size());
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Uses no more threads than there are files, and at least one. For example, 8 cores and 3
    // files give 3 threads.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(files.size(), 1)));

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = threads;

    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            outcomes[i] = countFile(files[i].path);
            ++done;
        }
        std::lock_guard lock(mutex);
        // running is changed under the mutex, so the waiter's predicate sees the last worker's
        // decrement before it is woken.
        if (--running == 0)
            finished.notify_all();
    };

    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            if (onProgress) {
                // The lock is released during the callback, so workers that are finishing are not
                // held up.
                lock.unlock();
                onProgress(done.load());
                lock.lock();
            }
        }
    }
    for (std::thread &t : pool)
        t.join();
    if (onProgress)
        onProgress(done.load());
    return outcomes;
}

} // namespace counting
