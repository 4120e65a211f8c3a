#pragma once

// Splitting a pass over a long list among a few threads. The calling thread takes part; the
// others exist only for the pass and are joined before it returns, so nothing outlives the data
// the pass reads. The work of each index must touch only what belongs to that index.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace quillet {

// Calls body(begin, end, worker) for consecutive ranges covering [0, n), of `chunk` indexes
// each, on `threads` threads (worker 0 is the calling thread). `meanwhile`, when set, runs once
// on the calling thread before it takes its share. The first exception thrown stops the
// handing out of ranges and is rethrown after every thread has finished.
template <class Body>
void parallelFor(std::size_t n, std::size_t threads, std::size_t chunk, Body&& body,
                 const std::function<void()>& meanwhile = {}) {
    threads = std::max<std::size_t>(threads, 1);
    chunk = std::max<std::size_t>(chunk, 1);
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> errors(threads);
    auto run = [&](std::size_t worker) {
        try {
            if (worker == 0 && meanwhile) meanwhile();
            while (true) {
                const std::size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= n) return;
                body(begin, std::min(n, begin + chunk), worker);
            }
        } catch (...) {
            errors[worker] = std::current_exception();
            next.store(n);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t w = 1; w < threads; ++w) {
        try {
            pool.emplace_back(run, w);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there do the work
        }
    }
    run(0);
    for (auto& t : pool) t.join();
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

}  // namespace quillet
