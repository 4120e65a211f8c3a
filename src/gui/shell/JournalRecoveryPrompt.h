#pragma once

// At start: the unsaved edits that an earlier session left in the edit journal, offered one by
// one. Recover opens them in a window (through the opener) and then forgets the old journal,
// Discard forgets them, Later keeps them for the next start.

#include <functional>
#include <string>

#include "core/platform/Alert.h"
#include "core/storage/EditJournal.h"

namespace quillet::gui {

class JournalRecoveryPrompt {
  public:
    enum class Choice { Recover, Discard, Later };
    // Opens the journal's content as an edited document; false (with `error`) when it could not.
    using Opener = std::function<bool(const JournalContent& content, std::string& error)>;

    JournalRecoveryPrompt(EditJournal& journal, AlertPresenter& alerts, Opener opener);

    static AlertRequest alertFor(const JournalRecord& record);
    static Choice choiceOf(AlertAnswer answer);

    struct Outcome {
        int recovered = 0;
        int discarded = 0;
        int kept = 0;
        int failed = 0;
    };
    // Asks about every recoverable journal, newest first.
    Outcome run();

  private:
    EditJournal& journal_;
    AlertPresenter& alerts_;
    Opener opener_;
};

}  // namespace quillet::gui
