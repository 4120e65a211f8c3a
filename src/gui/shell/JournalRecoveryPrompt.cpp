/*
 * Asks one modal question for each recoverable journal and acts on the answer before going on to
 * the next. alertFor() words the question, choiceOf() reads the answer, and run() opens, discards
 * or leaves the journal and counts the result in an Outcome. A journal is discarded only when the
 * user says so or after the opener has accepted its content, so a failed recovery leaves it in
 * place.
 */
#include "gui/shell/JournalRecoveryPrompt.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "core/util/CivilDate.h"
#include "gui/shell/ChoicePrompt.h"

namespace quillet::gui {

namespace {

std::string describeTime(const Date& d) {
    // A date with no value in Unix milliseconds is shown as the Unix epoch, in local time.
    const auto when = QDateTime::fromMSecsSinceEpoch(unixMillisecondsOfDate(d).value_or(0));
    return QLocale().toString(when.toLocalTime(), QLocale::ShortFormat).toStdString();
}

}  // namespace

JournalRecoveryPrompt::JournalRecoveryPrompt(EditJournal& journal, AlertPresenter& alerts, Opener opener)
    : journal_(journal), alerts_(alerts), opener_(std::move(opener)) {}

AlertRequest JournalRecoveryPrompt::alertFor(const JournalRecord& record) {
    const std::string name = record.displayName.empty() ? "Untitled" : record.displayName;
    std::string where = record.documentPath.empty()
                            ? "The document was never saved."
                            : "The document is \u201c" + record.documentPath + "\u201d.";
    return warningPrompt(
        "Recover the unsaved changes to \u201c" + name + "\u201d?",
        "Quillet ended before these changes were saved (last change " + describeTime(record.writtenAt) +
            "). " + where +
            " Recover opens them in a window for you to save. Discard deletes them for good. "
            "Later asks again at the next start.",
        {"Recover", "Discard", "Later"});
}

// The choices are listed in the button order of alertFor(): Recover, Discard, Later.
JournalRecoveryPrompt::Choice JournalRecoveryPrompt::choiceOf(AlertAnswer answer) {
    // Escape loses nothing.
    return choiceOfAnswer(answer, std::array{Choice::Recover, Choice::Discard, Choice::Later}, Choice::Later);
}

JournalRecoveryPrompt::Outcome JournalRecoveryPrompt::run() {
    Outcome out;
    for (const JournalRecord& record : journal_.recoverable()) {
        switch (choiceOf(alerts_.runModal(alertFor(record)))) {
            case Choice::Recover: {
                JournalContent content;
                std::string error;
                // The tests run from left to right: the opener is called only with content that
                // was read, and an empty opener counts as a failure.
                if (!EditJournal::read(record, content, error) || !opener_ || !opener_(content, error)) {
                    ++out.failed;
                    AlertRequest failed;
                    failed.messageText = "The changes could not be recovered.";
                    failed.informativeText = error + " They are kept and offered again at the next start.";
                    failed.buttons = {"OK"};
                    alerts_.runModal(failed);
                    // Leaves the switch but not the loop: discardLeft() is skipped for this
                    // record, and the next one is still offered.
                    break;
                }
                // The recovered window journals its changes anew under this session, by the
                // same name when it is the file's: that new journal stays.
                journal_.discardLeft(record);
                ++out.recovered;
                break;
            }
            case Choice::Discard:
                journal_.discardLeft(record);
                ++out.discarded;
                break;
            case Choice::Later:
                ++out.kept;
                break;
        }
    }
    return out;
}

}  // namespace quillet::gui
