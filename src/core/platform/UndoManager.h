#pragma once

// The undo manager of a document: undo actions registered in named groups, undone and redone
// as a whole. An action is a callable that owns what it refers to (capture the shared_ptr of a
// note, not a raw pointer), so a note taken out of its document stays alive while an action
// still needs it.
//
// Grouping: explicit beginUndoGrouping()/endUndoGrouping() pairs, and, when groupsByEvent is on,
// one automatic group per event: the first registration outside any group opens it and the
// event loop closes it after the event (closeEventGroup(), or a task posted on the main queue
// given at construction).
//
// While an undo runs, registrations become redo actions; while a redo runs, they become undo
// actions again. A registration outside undo/redo clears the redo stack.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillet {

class MainQueue;

class UndoManager {
  public:
    using Action = std::function<void()>;

    // `queue`, when given, receives one task per automatic group that closes it after the
    // current event. The manager may be destroyed before that task runs.
    explicit UndoManager(MainQueue* queue = nullptr);
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Registers an action in the open group (opening the event group if none is open).
    // `target` identifies what the action works on, for removeAllActionsWithTarget; may be null.
    // Ignored while registration is disabled.
    void registerUndo(Action action, const void* target = nullptr);
    // Names the open group (or, with none open, the group on top of the stack that registrations
    // are going to: the last undo group, or the last redo group during an undo).
    void setActionName(const std::string& name);

    void beginUndoGrouping();
    // Closes the innermost group. An empty group is dropped. Without an open group nothing happens.
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(open_.size()); }

    // Called by the event loop after each event: closes the automatic event group, if open.
    void closeEventGroup();
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool on) { groupsByEvent_ = on; }

    bool canUndo() const;
    bool canRedo() const;
    // Undoes the last group (closing the open event group first). Returns false when there was
    // nothing to undo, when an explicit group is still open, or when an undo or redo is running.
    bool undo();
    bool redo();
    bool isUndoing() const { return state_ == State::Undoing; }
    bool isRedoing() const { return state_ == State::Redoing; }

    // The names of the groups undo() and redo() would run ("" when unnamed or none).
    std::string undoActionName() const;
    std::string redoActionName() const;
    // The menu item titles: "Undo X" / "Redo X", or plain "Undo" / "Redo" without a name.
    std::string undoMenuItemTitle() const;
    std::string redoMenuItemTitle() const;
    static std::string undoMenuTitleForUndoActionName(const std::string& name);
    static std::string redoMenuTitleForUndoActionName(const std::string& name);

    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0) --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    // Most groups kept on the undo stack; 0 keeps all. The oldest groups are dropped first.
    void setLevelsOfUndo(std::size_t levels);
    std::size_t levelsOfUndo() const { return levels_; }

    // Forgets every action (and closes open groups); their captured objects are released.
    void removeAllActions();
    // Removes the actions registered for `target` from both stacks; groups left empty go too.
    void removeAllActionsWithTarget(const void* target);

    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }

  private:
    struct Entry {
        Action action;
        const void* target;
    };
    struct Group {
        std::vector<Entry> entries;
        std::string name;
    };
    enum class State { Idle, Undoing, Redoing };

    std::vector<Group>& destinationStack();
    void pushClosed(Group g);
    void trim();
    bool run(std::vector<Group>& from, State state);

    MainQueue* queue_;
    std::shared_ptr<bool> alive_;
    std::vector<Group> undoStack_, redoStack_;
    std::vector<Group> open_;
    bool eventGroupOpen_ = false;  // open_[0] was opened automatically
    std::uint64_t eventGeneration_ = 0;
    bool groupsByEvent_ = true;
    int disabled_ = 0;
    std::size_t levels_ = 0;
    State state_ = State::Idle;
};

}  // namespace quillet
