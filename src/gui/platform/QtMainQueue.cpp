#include "platform/QtMainQueue.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet::gui {

QtMainQueue::QtMainQueue() = default;

QtMainQueue::~QtMainQueue() {
    // The context's destruction stops the timers and discards the queued pass.
    timers_.clear();
}

void QtMainQueue::post(Task task) {
    tasks_.push_back(std::move(task));
    if (passQueued_) return;
    passQueued_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { runPass(); }, Qt::QueuedConnection);
}

void QtMainQueue::runPass() {
    passQueued_ = false;
    // A task may spin a nested event loop (a modal dialog) in which a later pass runs the tasks
    // behind it; this pass then runs whatever is still first in line, so the order holds.
    for (std::size_t n = tasks_.size(); n > 0 && !tasks_.empty(); --n) {
        Task t = std::move(tasks_.front());
        tasks_.pop_front();
        if (t) t();
    }
    if (!tasks_.empty() && !passQueued_) {
        passQueued_ = true;
        QMetaObject::invokeMethod(
            &context_, [this] { runPass(); }, Qt::QueuedConnection);
    }
}

MainQueue::TimerId QtMainQueue::scheduleTimer(double seconds, Task task) {
    const TimerId id = nextId_++;
    constexpr double kMaxMilliseconds = std::numeric_limits<int>::max();
    double ms = std::isnan(seconds) ? 0 : std::ceil(seconds * 1000);
    ms = std::clamp(ms, 0.0, kMaxMilliseconds);

    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(ms));
    QObject::connect(timer, &QTimer::timeout, &context_, [this, id, task = std::move(task)] {
        // Taken out first: the task may cancel or schedule timers, or end with the queue.
        Task t = task;
        fire(id);
        if (t) t();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void QtMainQueue::fire(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->deleteLater();
    timers_.erase(it);
}

void QtMainQueue::cancelTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    delete it->second;
    timers_.erase(it);
}

}  // namespace quillet::gui
