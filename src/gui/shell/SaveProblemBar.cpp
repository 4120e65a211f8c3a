/*
 * Builds a strip that starts hidden and turns save problems and merge counts into one sentence
 * with two buttons. Reports change notice_, merges change mergeNotice_, and showCurrent() then
 * chooses: a problem goes before a merge notice, and with neither the bar hides. The two are kept
 * apart so that a successful save drops only the problem and a merge notice waiting behind it
 * comes up. setActions() has to be called once before Retry and Save As do anything.
 */
#include "gui/shell/SaveProblemBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace quillet::gui {

namespace {

// Gives the part of a sentence that textFor() puts after a colon, hence no capital and no full
// stop. The switch has no default, so a compiler that checks enum switches can name a value added
// later.
QString reasonText(WriteFailure failure) {
    switch (failure) {
        case WriteFailure::DiskFull:
            return SaveProblemBar::tr("the disk is full");
        case WriteFailure::ReadOnly:
            return SaveProblemBar::tr("the disk is read-only");
        case WriteFailure::NotPermitted:
            return SaveProblemBar::tr("you are not allowed to write in its folder");
        case WriteFailure::FolderMissing:
            return SaveProblemBar::tr("its folder does not exist any more");
        case WriteFailure::TooLarge:
            return SaveProblemBar::tr("the file would be larger than the system allows");
        case WriteFailure::NotAFile:
            return SaveProblemBar::tr("its name is taken by something that is not a file");
        case WriteFailure::Busy:
            return SaveProblemBar::tr("another program keeps saving it");
        case WriteFailure::VerifyFailed:
            return SaveProblemBar::tr("what was written did not read back correctly");
        case WriteFailure::None:
        case WriteFailure::Exists:
        case WriteFailure::ChangedOnDisk:
        case WriteFailure::Other:
            break;
    }
    // Reached by the values grouped above, which have no wording of their own here.
    return SaveProblemBar::tr("the file could not be written");
}

}  // namespace

SaveProblemBar::SaveProblemBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("saveProblemBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAccessibleName(tr("Save problem"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 4, 4);
    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    layout->addWidget(icon);
    label_ = new QLabel(this);
    // A file name may hold markup characters: with automatic detection a name such as "a<b>c"
    // could be drawn as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    layout->addWidget(label_, 1);
    retry_ = new QPushButton(tr("Retry"), this);
    saveAs_ = new QPushButton(tr("Save As…"), this);
    layout->addWidget(retry_);
    layout->addWidget(saveAs_);
    auto* close = new QToolButton(this);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    close->setAutoRaise(true);
    close->setAccessibleName(tr("Close"));
    close->setToolTip(tr("Close"));
    layout->addWidget(close);
    // Both notices go: a merge text left behind would come back at the next showCurrent() that
    // finds no problem.
    connect(close, &QToolButton::clicked, this, [this] {
        notice_.dismiss();
        mergeNotice_.clear();
        hide();
    });
    // An explicit hide also keeps the bar hidden when the parent window is shown for the first
    // time.
    hide();
}

// Call it once: each call adds connections, so after a second one a click would run both sets of
// commands. The name is asked for whenever a sentence is built, so a renamed document gets its
// present name in the next one.
void SaveProblemBar::setActions(std::function<QString()> displayName, std::function<bool()> retry,
                                std::function<bool()> saveAs) {
    displayName_ = std::move(displayName);
    connect(retry_, &QPushButton::clicked, this, [this, retry = std::move(retry)] {
        // True can mean only that a save was started, so the bar may go before the outcome is
        // known; a failure after that has to come in through report() again.
        if (retry()) clear();
    });
    connect(saveAs_, &QPushButton::clicked, this, [this, saveAs = std::move(saveAs)] {
        if (saveAs()) clear();
    });
}

// Name and reason go into one arg() call, which replaces both in a single pass: a document called
// "%2" keeps its name instead of receiving the reason. With "Notes" and DiskFull the sentence
// begins: Quillet could not save “Notes”: the disk is full.
QString SaveProblemBar::textFor(const SaveProblem& problem, const QString& name) {
    switch (problem.kind) {
        case SaveProblemKind::SaveFailed:
            if (problem.noRecoveryCopy)
                return tr("Quillet could not save “%1”: %2. Your changes are kept in this window, and no "
                          "recovery copy could be written: save to another place.")
                    .arg(name, reasonText(problem.failure));
            return tr("Quillet could not save “%1”: %2. Your changes are kept in this window.")
                .arg(name, reasonText(problem.failure));
        case SaveProblemKind::JournalFailed:
            return tr("Quillet could not keep a safety copy of the unsaved changes to “%1”: %2. Your changes "
                      "are kept in this window.")
                .arg(name, reasonText(problem.failure));
        // The failure value is not used for this kind, as nothing was being written.
        case SaveProblemKind::UnreadableOnDisk:
            return tr("The file “%1” on disk can no longer be read: another program replaced it. This window "
                      "keeps what it shows; Save writes it back.")
                .arg(name);
    }
    return {};
}

// When notice_ answers false nothing is redrawn, so a bar the user has closed stays closed.
void SaveProblemBar::report(const SaveProblem& problem) {
    if (notice_.report(problem)) showCurrent();
}

void SaveProblemBar::journalWritten() {
    if (notice_.journalWritten()) showCurrent();
}

// A merge without conflicts leaves an earlier notice standing. One with conflicts replaces it and
// the counts are not added up: 3 and then 1 reads as 1 note. The text is fixed here, so a later
// rename does not reach it.
void SaveProblemBar::merged(std::size_t conflicts) {
    if (conflicts == 0) return;
    const QString name = displayName_ ? displayName_() : tr("Untitled");
    mergeNotice_ = conflicts == 1 ? tr("“%1” was changed elsewhere too. The changes were merged; 1 note "
                                       "changed on both sides is kept "
                                       "twice, the other version right after this one.")
                                        .arg(name)
                                  : tr("“%1” was changed elsewhere too. The changes were merged; %2 notes "
                                       "changed on both sides are kept "
                                       "twice, the other version right after each.")
                                        .arg(name, QString::number(conflicts));
    showCurrent();
}

void SaveProblemBar::showCurrent() {
    const std::optional<SaveProblem>& problem = notice_.current();
    if (!problem) {
        // A merge notice leaves nothing to retry, so both buttons go while it shows; without one
        // they are set visible again before the bar hides.
        retry_->setVisible(mergeNotice_.isEmpty());
        saveAs_->setVisible(mergeNotice_.isEmpty());
        if (mergeNotice_.isEmpty()) {
            hide();
            return;
        }
        label_->setText(mergeNotice_);
        // The tooltip may still hold the detail of an earlier problem.
        label_->setToolTip({});
        setAccessibleDescription(mergeNotice_);
        show();
        return;
    }
    // A merge notice shown before may have hidden the buttons.
    retry_->show();
    saveAs_->show();
    const QString name = displayName_ ? displayName_() : tr("Untitled");
    label_->setText(textFor(*problem, name));
    label_->setToolTip(QString::fromStdString(problem->detail));
    // Only the label differs: either way the button runs the retry command. It is set each time
    // because the last problem's label would stay otherwise.
    retry_->setText(problem->kind == SaveProblemKind::UnreadableOnDisk ? tr("Save") : tr("Retry"));
    setAccessibleDescription(label_->text());
    show();
}

// Leaves mergeNotice_ alone, so the bar can stay up after a save, now with the merge text.
void SaveProblemBar::clear() {
    notice_.clear();
    showCurrent();
}

// Asks whether the bar would show within its parent, so the message is also given while the window
// itself is not on screen.
QString SaveProblemBar::message() const {
    return isVisibleTo(parentWidget()) ? label_->text() : QString();
}

}  // namespace quillet::gui
