/*
 * Keeps undo and redo stacks of action groups and runs a group's actions backwards to undo or redo
 * it. New actions collect in open_, a stack of nested groups; closing an inner group merges it
 * into its parent, and closing the outermost pushes it to the stack that state_ selects. run()
 * drives both directions: actions registered while it replays a group become the opposite step.
 * Automatic groups are closed by a queued task, by closeEventGroup(), or by the next undo or redo.
 */
#include "core/platform/UndoManager.h"

#include <algorithm>

#include "core/platform/MainQueue.h"

namespace quillet {

UndoManager::UndoManager(MainQueue* queue) : queue_(queue), alive_(std::make_shared<bool>(true)) {}

UndoManager::~UndoManager() = default;

std::vector<UndoManager::Group>& UndoManager::destinationStack() {
    // Redoing shares the undo stack with Idle, so a redone step can be undone again.
    return state_ == State::Undoing ? redoStack_ : undoStack_;
}

void UndoManager::trim() {
    if (levels_ == 0 || undoStack_.size() <= levels_) return;
    // The oldest groups are at the front: with 5 groups and 3 levels the first 2 go. The redo
    // stack is not limited here.
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + static_cast<long>(undoStack_.size() - levels_));
}

void UndoManager::pushClosed(Group g) {
    if (g.entries.empty()) return;
    destinationStack().push_back(std::move(g));
    trim();
}

void UndoManager::registerUndo(Action action, const void* target) {
    if (!action || !isUndoRegistrationEnabled()) return;
    // Only a fresh change makes the redo steps obsolete; during a redo the remaining ones must
    // survive.
    if (state_ == State::Idle) redoStack_.clear();
    if (open_.empty()) {
        if (groupsByEvent_ && state_ == State::Idle) {
            beginUndoGrouping();
            eventGroupOpen_ = true;
            // The number ties the posted task to this group. If undo() closes group 1 early and a
            // new action opens group 2, the task for group 1 finds a different number and leaves
            // group 2 open.
            const std::uint64_t generation = ++eventGeneration_;
            if (queue_) {
                std::weak_ptr<bool> alive = alive_;
                // Closes this event's group only: not one opened after it was closed otherwise.
                queue_->post([this, alive, generation] {
                    // The alive check must come first: after destruction the weak pointer no
                    // longer locks, and reading eventGeneration_ would touch a dead object.
                    if (alive.lock() && generation == eventGeneration_) closeEventGroup();
                });
            }
        } else {
            // Without automatic grouping an action outside a group forms a group of its own.
            destinationStack().push_back(Group{{Entry{std::move(action), target}}, {}});
            trim();
            return;
        }
    }
    open_.back().entries.push_back(Entry{std::move(action), target});
}

void UndoManager::setActionName(const std::string& name) {
    if (!open_.empty()) {
        // The outermost group gets the name even when called inside a nested one, since only that
        // group reaches a stack.
        open_.front().name = name;
        return;
    }
    auto& stack = destinationStack();
    if (!stack.empty()) stack.back().name = name;
}

void UndoManager::beginUndoGrouping() {
    open_.push_back(Group{});
}

void UndoManager::endUndoGrouping() {
    if (open_.empty()) return;
    Group g = std::move(open_.back());
    open_.pop_back();
    if (!open_.empty()) {
        Group& parent = open_.back();
        for (auto& e : g.entries) parent.entries.push_back(std::move(e));
        // An inner group's name survives only when the parent has none yet.
        if (parent.name.empty()) parent.name = std::move(g.name);
        return;
    }
    // Reached when the outermost group closes, whoever closed it, so the flag cannot outlast the
    // automatic group.
    eventGroupOpen_ = false;
    pushClosed(std::move(g));
}

void UndoManager::closeEventGroup() {
    if (!eventGroupOpen_) return;
    while (!open_.empty()) endUndoGrouping();
}

bool UndoManager::canUndo() const {
    if (!undoStack_.empty()) return true;
    // An action registered in the still-open event group can be undone at once.
    return eventGroupOpen_ && open_.size() == 1 && !open_.front().entries.empty();
}

bool UndoManager::canRedo() const {
    return !redoStack_.empty();
}

bool UndoManager::run(std::vector<Group>& from, State state) {
    if (state_ != State::Idle) return false;
    if (!open_.empty()) {
        // Only a lone automatic group may be closed on the caller's behalf. A second level means
        // that an explicit begin still waits for its end.
        if (!(eventGroupOpen_ && open_.size() == 1)) return false;
        closeEventGroup();
    }
    if (from.empty()) return false;
    // Take the group off its stack before running it, because its actions may register, remove or
    // clear groups on the stacks.
    Group g = std::move(from.back());
    from.pop_back();

    state_ = state;
    // This group collects what the actions register, so that the whole reverse step becomes one
    // group.
    open_.push_back(Group{});
    // Newest first: each action then finds the state that held right after its own change.
    for (auto it = g.entries.rbegin(); it != g.entries.rend(); ++it) {
        Action a = it->action;  // the group may be cleared by the action itself
        a();
    }
    // An action that left groups open (or closed more than it opened) must not break the stacks.
    while (open_.size() > 1) endUndoGrouping();
    Group reverse;
    // open_ can be empty here when an action called removeAllActions() or closed the collecting
    // group itself.
    if (!open_.empty()) {
        reverse = std::move(open_.front());
        open_.clear();
    }
    // The reverse step inherits the name, so after "Undo Typing" the menu offers "Redo Typing".
    if (reverse.name.empty()) reverse.name = g.name;
    // Push before state_ returns to Idle, as state_ decides which stack receives the group. An
    // empty reverse group is dropped, and the step then cannot be reversed.
    pushClosed(std::move(reverse));
    state_ = State::Idle;
    return true;
}

bool UndoManager::undo() {
    return run(undoStack_, State::Undoing);
}

bool UndoManager::redo() {
    return run(redoStack_, State::Redoing);
}

std::string UndoManager::undoActionName() const {
    // Same condition as in canUndo(): the open event group is what undo() would close and run
    // next.
    if (eventGroupOpen_ && open_.size() == 1 && !open_.front().entries.empty()) return open_.front().name;
    return undoStack_.empty() ? std::string() : undoStack_.back().name;
}

std::string UndoManager::redoActionName() const {
    return redoStack_.empty() ? std::string() : redoStack_.back().name;
}

std::string UndoManager::undoMenuTitleForUndoActionName(const std::string& name) {
    return name.empty() ? std::string("Undo") : "Undo " + name;
}

std::string UndoManager::redoMenuTitleForUndoActionName(const std::string& name) {
    return name.empty() ? std::string("Redo") : "Redo " + name;
}

std::string UndoManager::undoMenuItemTitle() const {
    return undoMenuTitleForUndoActionName(canUndo() ? undoActionName() : std::string());
}

std::string UndoManager::redoMenuItemTitle() const {
    return redoMenuTitleForUndoActionName(canRedo() ? redoActionName() : std::string());
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levels_ = levels;
    // A lower limit takes effect at once, not at the next push.
    trim();
}

void UndoManager::removeAllActions() {
    // Move out first: releasing a captured object may run code that looks at this manager.
    auto u = std::move(undoStack_);
    auto r = std::move(redoStack_);
    auto o = std::move(open_);
    undoStack_.clear();
    redoStack_.clear();
    open_.clear();
    eventGroupOpen_ = false;
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    auto strip = [target](std::vector<Group>& groups, bool dropEmpty) {
        for (auto& g : groups)
            std::erase_if(g.entries, [target](const Entry& e) { return e.target == target; });
        if (dropEmpty) std::erase_if(groups, [](const Group& g) { return g.entries.empty(); });
    };
    strip(undoStack_, true);
    strip(redoStack_, true);
    // Emptied open groups stay, because their begin still expects a matching end; pushClosed drops
    // them if they are still empty on closing.
    strip(open_, false);
}

}  // namespace quillet
