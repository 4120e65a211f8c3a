#include "gui/platform/EventLoopQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quillet::gui {

namespace {

class Context : public QObject {
  public:
    explicit Context(std::function<void()> beforeInput) : beforeInput_(std::move(beforeInput)) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Window-system input goes to a QWindow first, once per event, before any widget.
        if (event->spontaneous() && receiver->isWindowType() && isInput(event->type())) beforeInput_();
        return false;
    }

  private:
    static bool isInput(QEvent::Type type) {
        switch (type) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::InputMethod:
            case QEvent::Drop:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }

    std::function<void()> beforeInput_;
};

}  // namespace

EventLoopQueue::EventLoopQueue()
    : context_(std::make_unique<Context>([this] {
          if (!tasks_.empty()) runPass(false);
      })) {}

EventLoopQueue::~EventLoopQueue() {
    // The context's destruction stops the timers and discards the queued pass.
    context_.reset();
    timers_.clear();
}

void EventLoopQueue::post(Task task) {
    if (QThread::currentThread() != context_->thread()) {
        // From a worker: the queued call is the thread-safe way in; it posts on the main thread.
        QMetaObject::invokeMethod(
            context_.get(), [this, task = std::move(task)]() mutable { post(std::move(task)); },
            Qt::QueuedConnection);
        return;
    }
    tasks_.push_back(std::move(task));
    if (passQueued_) return;
    passQueued_ = true;
    QMetaObject::invokeMethod(
        context_.get(), [this] { runPass(true); }, Qt::QueuedConnection);
}

void EventLoopQueue::runPass(bool queued) {
    if (queued) passQueued_ = false;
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
            context_.get(), [this] { runPass(true); }, Qt::QueuedConnection);
    }
}

MainQueue::TimerId EventLoopQueue::scheduleTimer(double seconds, Task task) {
    const TimerId id = nextId_++;
    constexpr double kMaxMilliseconds = std::numeric_limits<int>::max();
    double ms = std::isnan(seconds) ? 0 : std::ceil(seconds * 1000);
    ms = std::clamp(ms, 0.0, kMaxMilliseconds);

    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(ms));
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, task = std::move(task)] {
        // Taken out first: the task may cancel or schedule timers, or end with the queue.
        Task t = task;
        fire(id);
        if (t) t();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void EventLoopQueue::fire(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->deleteLater();
    timers_.erase(it);
}

void EventLoopQueue::cancelTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    delete it->second;
    timers_.erase(it);
}

}  // namespace quillet::gui
