#pragma once

// The main queue on the Qt event loop. Posted tasks run after the event being handled, in the
// order posted: they wait in one list that a queued call empties. A pass runs the tasks that
// were waiting when it began; what they post runs in the next pass, so a task that keeps
// posting cannot starve the events in between. Timers are precise single-shot QTimers (never
// early), at most about 24 days ahead. Tasks and timers still waiting when the queue goes are
// dropped.
//
// A document's undo manager posts the close of each event's group here, which makes every
// change of one event one undo step. Input from the window system that was already waiting
// would be handled before such a queued call, so waiting tasks also run as each key press,
// click, wheel turn, drop or close request reaches a window: whatever follows an event is done
// before the next input is handled.

#include <QObject>
#include <deque>
#include <memory>
#include <unordered_map>

#include "core/platform/MainQueue.h"

class QTimer;

namespace quillet::gui {

class EventLoopQueue : public MainQueue {
  public:
    EventLoopQueue();
    ~EventLoopQueue() override;
    EventLoopQueue(const EventLoopQueue&) = delete;
    EventLoopQueue& operator=(const EventLoopQueue&) = delete;

    // May also be called from another thread (a background fetch handing back its result) while
    // the queue exists; the task then joins the list on the main thread.
    void post(Task task) override;
    TimerId scheduleTimer(double seconds, Task task) override;
    void cancelTimer(TimerId id) override;

    std::size_t pendingTasks() const { return tasks_.size(); }
    std::size_t pendingTimers() const { return timers_.size(); }

  private:
    // `queued`: the pass run by the queued call (not one run before input).
    void runPass(bool queued);
    void fire(TimerId id);

    // Receives the queued calls, owns the timers and watches input reaching the windows.
    std::unique_ptr<QObject> context_;
    std::deque<Task> tasks_;
    bool passQueued_ = false;
    std::unordered_map<TimerId, QTimer*> timers_;
    TimerId nextId_ = 1;
};

}  // namespace quillet::gui
