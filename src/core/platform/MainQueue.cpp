/*
 * Tasks and timers are kept apart: tasks sit behind a mutex because other threads post them, while
 * timers and the virtual clock are unlocked and belong to the main thread. Time moves only in
 * advance, which drains the tasks around each timer it fires.
 */
#include "core/platform/MainQueue.h"

#include <algorithm>
#include <chrono>

namespace quillet {

void HeadlessMainQueue::post(Task task) {
    {
        std::lock_guard lock(tasksMutex_);
        tasks_.push_back(std::move(task));
    }
    taskPosted_.notify_all();
}

bool HeadlessMainQueue::waitForTask(double seconds) {
    std::unique_lock lock(tasksMutex_);
    // The predicate is checked under the lock, so a task posted before the wait is not missed and
    // a spurious wake-up does not end it.
    return taskPosted_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                                [this] { return !tasks_.empty(); });
}

std::size_t HeadlessMainQueue::pendingTasks() const {
    std::lock_guard lock(tasksMutex_);
    return tasks_.size();
}

MainQueue::TimerId HeadlessMainQueue::scheduleTimer(double seconds, Task task) {
    TimerId id = nextId_++;
    timers_.push_back({id, now_ + std::max(0.0, seconds), std::move(task)});
    return id;
}

void HeadlessMainQueue::cancelTimer(TimerId id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

std::size_t HeadlessMainQueue::drain() {
    std::size_t ran = 0;
    while (true) {
        Task t;
        {
            std::lock_guard lock(tasksMutex_);
            if (tasks_.empty()) break;
            // Taken out under the lock but run after its release, so the task can itself call post
            // without deadlock.
            t = std::move(tasks_.front());
            tasks_.erase(tasks_.begin());
        }
        if (t) t();
        ++ran;
    }
    return ran;
}

void HeadlessMainQueue::advance(double seconds) {
    const double target = now_ + seconds;
    drain();
    while (true) {
        auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        if (due == timers_.end() || due->due > target) break;
        // The clock stands at the timer's own time while it runs. In advance(10) from 0, a timer
        // due at 3 that schedules another in 4 seconds gets it due at 7, and it fires in the same
        // call.
        now_ = due->due;
        // Moved out and erased before it runs, since the task may add or cancel timers and so
        // invalidate `due`.
        Task t = std::move(due->task);
        timers_.erase(due);
        if (t) t();
        drain();
    }
    now_ = target;
}

}  // namespace quillet
