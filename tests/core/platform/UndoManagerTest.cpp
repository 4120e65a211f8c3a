/*
 * Checks how undo actions are registered, collected into groups and moved between the undo and
 * redo sides. The first registration of an event opens a group and, if there is a main queue,
 * posts a task that closes it, so draining the queue stands for the end of an event. Without a
 * queue the tests call closeEventGroup() themselves or switch event grouping off. Actions
 * registered while an undo runs become the redo step, which is what the Shelf commands rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/platform/MainQueue.h"
#include "core/platform/UndoManager.h"

using namespace quillet;

namespace {

// A list of items with an add command whose undo and redo register each other, the way the
// document's note commands do.
struct Shelf {
    // Registered actions capture the shelf by pointer, so none may run after it is gone.
    UndoManager& undo;
    std::vector<std::shared_ptr<int>> items;

    void add(std::shared_ptr<int> item) {
        // The action holds its own shared pointer, so the item outlives its removal from the list
        // and redo can put back the same object, not a copy.
        undo.registerUndo([this, item] { remove(item); }, this);
        undo.setActionName("Add Item");
        items.push_back(item);
    }
    // Usually reached as the undo of add(). The registration then lands on the redo side, and it
    // repeats the name "Add Item" so that the redo title names the original command.
    void remove(std::shared_ptr<int> item) {
        undo.registerUndo([this, item] { add(item); }, this);
        undo.setActionName("Add Item");
        // Shared pointers compare by address, so another item with an equal number stays.
        std::erase(items, item);
    }
};

}  // namespace

TEST(UndoManager, UndoRedoRoundTripKeepsTheSameObject) {
    HeadlessMainQueue queue;
    UndoManager um(&queue);
    Shelf shelf{um, {}};
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo");

    auto item = std::make_shared<int>(42);
    std::weak_ptr<int> watch = item;
    shelf.add(item);
    // From here on the item is owned by the list and by the registered action alone, and watch
    // tells when the last owner lets go.
    item.reset();
    queue.drain();  // end of the event closes its group
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_TRUE(um.canUndo());
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Add Item");

    ASSERT_TRUE(um.undo());
    EXPECT_TRUE(shelf.items.empty());
    EXPECT_FALSE(watch.expired()) << "the redo action keeps the item alive";
    EXPECT_FALSE(um.canUndo());
    EXPECT_TRUE(um.canRedo());
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo Add Item");

    ASSERT_TRUE(um.redo());
    ASSERT_EQ(shelf.items.size(), 1u);
    EXPECT_EQ(shelf.items[0], watch.lock()) << "redo brings back the same object";
    EXPECT_TRUE(um.canUndo());
    EXPECT_FALSE(um.canRedo());
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Add Item");

    ASSERT_TRUE(um.undo());
    ASSERT_TRUE(um.redo());
    EXPECT_EQ(shelf.items.size(), 1u);
    EXPECT_FALSE(um.redo()) << "nothing left to redo";

    // Leaves the registered actions as the only owners, so the expiry below shows that removing
    // them frees the item.
    shelf.items.clear();
    um.removeAllActions();
    EXPECT_FALSE(um.canUndo());
    EXPECT_TRUE(watch.expired()) << "removing the actions releases what they held";
}

TEST(UndoManager, ActionsOfOneEventFormOneGroupUndoneInReverse) {
    HeadlessMainQueue queue;
    UndoManager um(&queue);
    std::vector<int> log;
    // This registration and the next fall into one event and form one step; the third comes after
    // a drain and forms a second.
    um.registerUndo([&] { log.push_back(1); });
    um.registerUndo([&] { log.push_back(2); });
    um.setActionName("Typing");
    queue.drain();
    um.registerUndo([&] { log.push_back(3); });
    queue.drain();
    EXPECT_EQ(um.undoCount(), 2u);
    // The latest step has no name. "Typing" belongs to the step below it and shows up once this
    // one is undone.
    EXPECT_EQ(um.undoActionName(), "");
    um.undo();
    EXPECT_EQ(log, std::vector<int>({3}));
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Typing");
    um.undo();
    // Inside a group the last action runs first, so the step 1, 2 is undone as 2, 1.
    EXPECT_EQ(log, std::vector<int>({3, 2, 1}));
}

TEST(UndoManager, UndoInsideTheOpenEventGroupClosesItFirst) {
    UndoManager um;  // no queue: the event loop would call closeEventGroup()
    int undone = 0;
    um.registerUndo([&] { ++undone; });
    EXPECT_EQ(um.groupingLevel(), 1);
    // A group that is still open already counts as something to undo.
    EXPECT_TRUE(um.canUndo());
    EXPECT_TRUE(um.undo());
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(um.groupingLevel(), 0);
}

TEST(UndoManager, ExplicitGroupsNestAndBlockUndoUntilClosed) {
    UndoManager um;
    um.setGroupsByEvent(false);
    std::vector<int> log;
    um.beginUndoGrouping();
    um.registerUndo([&] { log.push_back(1); });
    um.beginUndoGrouping();
    um.registerUndo([&] { log.push_back(2); });
    // Nested groups end up as one step, and the name set in the inner group becomes the name of
    // the whole.
    um.setActionName("Inner");
    um.endUndoGrouping();
    EXPECT_FALSE(um.undo()) << "a group is still open";
    um.endUndoGrouping();
    um.endUndoGrouping();  // unbalanced end: ignored
    EXPECT_EQ(um.undoCount(), 1u);
    EXPECT_EQ(um.undoActionName(), "Inner");
    EXPECT_TRUE(um.undo());
    EXPECT_EQ(log, std::vector<int>({2, 1}));

    // The earlier step has been undone by now, so a count of zero means that this pair added
    // nothing.
    um.beginUndoGrouping();
    um.endUndoGrouping();
    EXPECT_EQ(um.undoCount(), 0u) << "an empty group is dropped";
}

TEST(UndoManager, NewActionClearsRedoButRedoRegistrationsDoNot) {
    HeadlessMainQueue queue;
    UndoManager um(&queue);
    Shelf shelf{um, {}};
    shelf.add(std::make_shared<int>(1));
    // Closes the event here; without it both additions would share a group and the two undo calls
    // below would have only one step to work on.
    queue.drain();
    shelf.add(std::make_shared<int>(2));
    queue.drain();
    um.undo();
    um.undo();
    EXPECT_EQ(um.redoCount(), 2u);
    um.redo();
    EXPECT_EQ(um.redoCount(), 1u) << "redoing registers an undo action without clearing redo";
    // A registration made outside undo and redo starts a new line of changes, so the step still
    // waiting for redo is dropped.
    shelf.add(std::make_shared<int>(3));
    queue.drain();
    EXPECT_FALSE(um.canRedo());
    // Two undos emptied the shelf, one redo brought back the first item, and the last add made it
    // two.
    EXPECT_EQ(shelf.items.size(), 2u);
}

TEST(UndoManager, UnnamedReverseGroupKeepsTheName) {
    UndoManager um;
    int n = 0;
    um.registerUndo([&] { --n; });  // its undo registers nothing named
    um.setActionName("Bump");
    um.closeEventGroup();
    um.undo();
    EXPECT_FALSE(um.canRedo()) << "an undo that registers nothing leaves nothing to redo";

    // The undo action registers its own reverse without naming it, so the redo step takes over
    // "Bump" from the step being undone.
    um.registerUndo([&] { um.registerUndo([&] { ++n; }); });
    um.setActionName("Bump");
    um.closeEventGroup();
    um.undo();
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo Bump");
}

TEST(UndoManager, DisabledRegistrationLevelsAndTargets) {
    UndoManager um;
    um.setGroupsByEvent(false);
    int a = 0, b = 0;
    // An action registered while registration is disabled is discarded, not kept until it is
    // enabled again.
    um.disableUndoRegistration();
    um.registerUndo([] {});
    um.enableUndoRegistration();
    EXPECT_FALSE(um.canUndo());

    um.setLevelsOfUndo(2);
    // Outside a group, with event grouping off, each registration is a step of its own. The third
    // exceeds the limit of two, so only two remain.
    for (int i = 0; i < 3; ++i) um.registerUndo([] {}, &a);
    EXPECT_EQ(um.undoCount(), 2u);
    // The limit pushes out the oldest step, leaving one for a and one for b. Removing those aimed
    // at a then leaves one.
    um.registerUndo([] {}, &b);
    um.removeAllActionsWithTarget(&a);
    EXPECT_EQ(um.undoCount(), 1u);
}

TEST(UndoManager, QueuedCloseIsHarmlessAfterDestruction) {
    HeadlessMainQueue queue;
    {
        UndoManager um(&queue);
        um.registerUndo([] {});
    }
    // The task that closes the event group is still queued and still runs, so it must notice that
    // its manager no longer exists.
    EXPECT_EQ(queue.drain(), 1u);
}

TEST(UndoManager, QueuedCloseLeavesALaterEventGroupAlone) {
    HeadlessMainQueue queue;
    UndoManager um(&queue);
    um.registerUndo([] {});
    um.closeEventGroup();  // the event loop closed it directly
    // Opens a second group and posts a second task while the first is still waiting, so the first
    // task meets a group that isn't its own.
    um.registerUndo([] {});
    EXPECT_EQ(queue.drain(), 2u);
    // The first task found a newer group and left it; the second closed it.
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(um.undoCount(), 2u);
    um.registerUndo([] {});
    um.closeEventGroup();
    um.registerUndo([] {});
    // Joins the group opened just before and posts no further task: two groups were opened since
    // the drain, so two tasks are pending.
    um.registerUndo([] {});
    EXPECT_EQ(queue.pendingTasks(), 2u);
    EXPECT_EQ(um.groupingLevel(), 1);
}
