/*
 * Words a three-button warning and turns its answer into a Choice. begin() shows what alertFor()
 * builds as a sheet and passes the answer through choiceOf(), so the caller's completion sees only
 * Choice values.
 */
#include "gui/shell/ExternalChangePrompt.h"

#include "gui/shell/ChoicePrompt.h"

namespace quillet::gui {

AlertRequest ExternalChangePrompt::alertFor(const std::string& displayName) {
    return warningPrompt(
        "\u201c" + displayName + "\u201d was changed by another program.",
        "This window has changes that are not saved yet. Keep Mine saves this window's version over the "
        "other one (the other version stays among the backups). Load Theirs shows the other version and "
        "drops "
        "this window's changes. Save Mine As Copy saves this window's version under a new name and then "
        "shows "
        "the other version.",
        {QUILLET_TEXT("Alert", "Keep Mine"), QUILLET_TEXT("Alert", "Load Theirs"),
         QUILLET_TEXT("Alert", "Save Mine As Copy\u2026")});
}

ExternalChangePrompt::Choice ExternalChangePrompt::choiceOf(AlertAnswer answer) {
    // The array follows the button order of alertFor(), so the two must change together; the last
    // argument is the choice for no answer.
    return choiceOfAnswer(answer, std::array{Choice::KeepMine, Choice::LoadTheirs, Choice::SaveMineAsCopy},
                          Choice::KeepMine);
}

void ExternalChangePrompt::begin(AlertPresenter& alerts, void* window, const std::string& displayName,
                                 std::function<void(Choice)> completion) {
    // The completion is moved into the sheet's callback, which then owns it and does not depend on
    // this call's parameters.
    alerts.beginSheet(
        alertFor(displayName), window,
        [completion = std::move(completion)](AlertAnswer answer) { completion(choiceOf(answer)); });
}

}  // namespace quillet::gui
