#pragma once

// The main queue: work that must follow the current event ("after this event") and one-shot
// timers. Everything the model does runs on the main thread. post() alone may be called from any
// thread (a background fetch hands its result back that way); the rest is main-thread only.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace quillet {

class MainQueue {
  public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    virtual ~MainQueue() = default;
    // Runs `task` on the main thread after the current event has been handled, in the order
    // queued. Safe to call from any thread.
    virtual void post(Task task) = 0;
    // Runs `task` once, `seconds` from now. Returns an id for cancelTimer.
    virtual TimerId scheduleTimer(double seconds, Task task) = 0;
    virtual void cancelTimer(TimerId id) = 0;
};

// Runs nothing by itself: the test (or the command-line tool) drains it. Timers fire when the
// virtual clock is advanced past their time, in time order, ties in scheduling order.
class HeadlessMainQueue : public MainQueue {
  public:
    void post(Task task) override;
    TimerId scheduleTimer(double seconds, Task task) override;
    void cancelTimer(TimerId id) override;

    // Runs queued tasks (also those they queue) until none is left; returns how many ran.
    std::size_t drain();
    // Waits until a task is queued (by another thread) or `seconds` have passed; true when one
    // is waiting to run. Returns at once when one already is.
    bool waitForTask(double seconds);
    // Moves the virtual clock forward, firing due timers and draining after each.
    void advance(double seconds);
    double now() const { return now_; }
    std::size_t pendingTasks() const;
    std::size_t pendingTimers() const { return timers_.size(); }

  private:
    struct Timer {
        TimerId id;
        double due;
        Task task;
    };
    mutable std::mutex tasksMutex_;
    std::condition_variable taskPosted_;
    std::vector<Task> tasks_;
    std::vector<Timer> timers_;
    double now_ = 0;
    TimerId nextId_ = 1;
};

}  // namespace quillet
