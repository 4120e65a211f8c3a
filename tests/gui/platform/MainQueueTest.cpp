/*
 * Tests a task queue and timers driven by the Qt event loop, and the way undo grouping relies on
 * them. Tasks and timers append to local vectors, the test lets the event loop spin until the
 * queue reports nothing pending, and the recorded order is compared. The undo tests hand the same
 * queue to an undo manager, whose open group is closed by a queued task, so what counts as one
 * undo step depends on when that task runs. The captured locals are held by reference, so each
 * test waits for its tasks before it returns.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/UndoManager.h"
#include "gui/platform/EventLoopQueue.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

// Runs `event` as one event of the Qt event loop and waits until the queue has nothing left.
void runAsEvent(EventLoopQueue& queue, std::function<void()> event) {
    bool done = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            event();
            done = true;
        },
        Qt::QueuedConnection);
    // Both conditions are needed: the queue is also empty before the event has run, and `done` is
    // set while the tasks the event posted are still waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done && queue.pendingTasks() == 0; }));
}

}  // namespace

TEST(EventLoopQueue, TasksRunAfterTheCurrentEventInTheOrderPosted) {
    EventLoopQueue queue;
    std::vector<std::string> order;
    runAsEvent(queue, [&] {
        order.push_back("event begins");
        queue.post([&] {
            // B is already queued when A runs, so what A posts goes behind it: A, B, C.
            order.push_back("A");
            queue.post([&] { order.push_back("C, posted by A"); });
        });
        queue.post([&] { order.push_back("B"); });
        order.push_back("event ends");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"event begins", "event ends", "A", "B", "C, posted by A"}));
}

TEST(EventLoopQueue, ATaskThatKeepsPostingLetsOtherEventsIn) {
    EventLoopQueue queue;
    int runs = 0;
    std::function<void()> again = [&] {
        // The task posts itself again by reference, so `again` has to outlive the runs. The tenth
        // run posts nothing, which ends the chain.
        if (++runs < 10) queue.post(again);
    };
    queue.post(again);
    // Stays -1 if the other event never gets in, which the lower bound below would catch. A value
    // of 10 would mean that the queue ran the whole chain without giving way.
    int runsWhenTheOtherEventCame = -1;
    QMetaObject::invokeMethod(
        qApp, [&] { runsWhenTheOtherEventCame = runs; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 10; }));
    EXPECT_GE(runsWhenTheOtherEventCame, 1);
    EXPECT_LT(runsWhenTheOtherEventCame, 10);
}

TEST(EventLoopQueue, ANestedEventLoopInATaskKeepsTheOrder) {
    EventLoopQueue queue;
    std::vector<std::string> order;
    queue.post([&] {
        order.push_back("A begins");
        queue.post([&] { order.push_back("C"); });
        // A modal dialog's loop, say: the tasks behind this one run inside it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }));
        order.push_back("A ends");
    });
    queue.post([&] { order.push_back("B"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 4; }));
    // One more turn of the event loop, so that a task run twice would show up as an extra entry.
    QTest::qWait(0);
    EXPECT_EQ(order, (std::vector<std::string>{"A begins", "B", "C", "A ends"}));
}

TEST(EventLoopQueue, AWorkerThreadHandsItsResultToTheMainThread) {
    EventLoopQueue queue;
    std::thread::id ranOn;
    std::thread worker([&] { queue.post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first makes sure the post is complete. The task itself can only run once this thread
    // processes events, in the wait below.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(EventLoopQueue, TimersFireOnceInTimeOrderAndCancelledOnesNever) {
    EventLoopQueue queue;
    std::vector<std::string> fired;
    queue.scheduleTimer(0.06, [&] { fired.push_back("later"); });
    queue.scheduleTimer(0.02, [&] { fired.push_back("sooner"); });
    queue.scheduleTimer(0.02, [&] { fired.push_back("sooner, scheduled second"); });
    auto cancelled = queue.scheduleTimer(0.01, [&] { fired.push_back("cancelled"); });
    auto cancelledByATimer = queue.scheduleTimer(0.08, [&] { fired.push_back("cancelled by a timer"); });
    queue.scheduleTimer(0.03, [&] {
        queue.cancelTimer(cancelledByATimer);
        // Scheduled while another timer is firing, so it has to be counted as pending at once;
        // otherwise the wait for zero timers could end before it has run.
        queue.scheduleTimer(0, [&] { fired.push_back("scheduled by a timer"); });
    });
    queue.scheduleTimer(-5, [&] { fired.push_back("negative delay"); });
    queue.cancelTimer(cancelled);
    queue.cancelTimer(12345);  // unknown: nothing happens
    EXPECT_TRUE(fired.empty()) << "nothing fires while the caller runs";
    // Seven were scheduled and one was cancelled. The one that a timer will cancel later still
    // counts here.
    EXPECT_EQ(queue.pendingTimers(), 6u);

    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.pendingTimers() == 0; }));
    // The one scheduled by a timer may come before or after "later" on a busy machine.
    auto byTimer = std::find(fired.begin(), fired.end(), "scheduled by a timer");
    ASSERT_NE(byTimer, fired.end());
    // With the entry of uncertain position taken out, the order of the rest is fixed and can be
    // compared whole.
    fired.erase(byTimer);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"negative delay", "sooner", "sooner, scheduled second", "later"}));
}

TEST(EventLoopQueue, GoingAwayDropsWhatIsStillWaiting) {
    bool ran = false;
    {
        EventLoopQueue queue;
        queue.post([&] { ran = true; });
        queue.scheduleTimer(0, [&] { ran = true; });
    }
    // Long enough for the task and the zero-delay timer to fire if either had outlived the queue.
    // `ran` is declared outside the block so that a late call would still have a valid target.
    QTest::qWait(20);
    EXPECT_FALSE(ran);
}

TEST(EventLoopQueue, ChangesOfOneEventUndoTogetherAndOfTwoEventsApart) {
    EventLoopQueue queue;
    UndoManager undo(&queue);
    std::vector<int> undone;
    runAsEvent(queue, [&] {
        undo.registerUndo([&] { undone.push_back(1); });
        undo.registerUndo([&] { undone.push_back(2); });
    });
    // runAsEvent returns only when the queue is empty, so the first event's group is closed before
    // this one registers anything.
    runAsEvent(queue, [&] { undo.registerUndo([&] { undone.push_back(3); }); });
    EXPECT_EQ(undo.undoCount(), 2u);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(undone, std::vector<int>{3});
    ASSERT_TRUE(undo.undo());
    // Groups come back newest first, and so do the actions within a group: 3 alone, then 2 before
    // 1.
    EXPECT_EQ(undone, (std::vector<int>{3, 2, 1}));
}

namespace {

// Registers an undo action for every key press it gets.
class KeyRecorder : public QWidget {
  public:
    KeyRecorder(UndoManager& undo, std::vector<int>& undone) : undo_(undo), undone_(undone) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // The action keeps `this`, so the widget must still exist when undo is called.
        undo_.registerUndo([this, key] { undone_.push_back(key); });
    }

  private:
    UndoManager& undo_;
    std::vector<int>& undone_;
};

}  // namespace

TEST(EventLoopQueue, InputThatWasWaitingStartsAGroupOfItsOwn) {
    EventLoopQueue queue;
    UndoManager undo(&queue);
    std::vector<int> undone;
    KeyRecorder widget(undo, undone);
    widget.show();
    widget.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    // Two keys the window system delivers in one go, before the queued close of the first
    // key's group could run: the second must not join that group.
    auto deliver = [&](int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // As the window system delivers it (sendEvent would clear the flag).
        QSpontaneKeyEvent::setSpontaneous(&press);
        // The event goes to the native window, and Qt passes it on to the widget with the focus;
        // hence the setFocus and the wait for exposure above.
        qApp->notify(widget.windowHandle(), &press);
    };
    deliver(Qt::Key_A);
    // The close of the first key's group must still be waiting here. Had it already run, the
    // second key would get its own group anyway and the test would prove nothing.
    ASSERT_EQ(queue.pendingTasks(), 1u);
    deliver(Qt::Key_B);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.pendingTasks() == 0; }));

    ASSERT_TRUE(undo.undo());
    // One undo takes back B alone; if both keys shared a group, A would follow it in the list.
    EXPECT_EQ(undone, std::vector<int>{Qt::Key_B});
}
