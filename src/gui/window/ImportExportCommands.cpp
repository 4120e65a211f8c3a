/*
 * Runs a window's import and export dialogs without blocking it: each chooser opens a window-modal
 * dialog that deletes itself on closing, and the work goes on in the slot that receives the
 * answer. Both import choosers end in runImport, which polls an ImportSession from a timer until
 * the reading is done. The exporters write as soon as they have their answers and report failures
 * through warn. The choosers' slots use the window as context object, so they do not run once it
 * is destroyed; the document they hold by reference must live as long.
 */
#include "gui/window/ImportExportCommands.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "core/model/DocumentSession.h"
#include "core/model/NoteFolderExport.h"
#include "core/text/AttributedText.h"
#include "core/window/ImportSession.h"
#include "gui/platform/Translations.h"

namespace quillet::gui {

namespace {

// Passed to the progress dialog as its minimum duration, so that a short import comes and goes
// without a dialog flashing up.
constexpr int kProgressDelayMs = 500;
// Also decides how soon the end of the reading is noticed: finishIfRead is asked once a tick, so
// the import ends up to about 30 ms after the last file was read.
constexpr int kPollMs = 30;

// Two semicolons separate the filters, and the dialog starts with the first. A new kind of file
// needs its pattern there as well as in a filter of its own, or it stays hidden until the user
// changes the filter.
QString nameFilters() {
    return QObject::tr(
        "Notes (*.md *.markdown *.html *.htm *.txt *.text *.rtf *.rtfd *.ctd *.ctb *.note *.enex *.jex "
        "*.json);;"
        "Markdown (*.md *.markdown);;Web pages (*.html *.htm);;CherryTree (*.ctd *.ctb);;Evernote (*.enex);;"
        "Joplin (*.jex);;Simplenote (*.json);;"
        "Gnote and Tomboy notes (*.note);;Text and RTF (*.txt *.text *.rtf *.rtfd)");
}

// open() returns at once, so the box lives on the heap and deletes itself when closed. Callers go
// on without waiting for the user.
void warn(QWidget* window, const QString& text, const QString& detail) {
    auto* box = new QMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok, window);
    box->setInformativeText(detail);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace

// The session is shared by the two slots below and by nothing else. Both connections end with the
// progress dialog, so the session is released with it, also when the window goes first and takes
// its child dialog along.
void runImport(QWidget* window, DocumentSession& document, std::vector<std::string> paths) {
    if (paths.empty()) return;
    auto session = std::make_shared<ImportSession>(
        document, std::vector<std::filesystem::path>(paths.begin(), paths.end()));
    // The range 0 to 0 shows a busy bar until the session knows its total.
    auto* progress =
        new QProgressDialog(QObject::tr("Importing notes…"), QObject::tr("Cancel"), 0, 0, window);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(kProgressDelayMs);
    // With these two left on, the dialog would reset and hide itself when the value reaches the
    // maximum, which can happen before finishIfRead has ended the import.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setValue(0);
    auto* timer = new QTimer(progress);
    timer->setInterval(kPollMs);
    // Cancelling only tells the session. The timer keeps ticking, so a cancelled import ends
    // through finishIfRead and the same clean-up as a complete one.
    QObject::connect(progress, &QProgressDialog::canceled, progress, [session] { session->cancel(); });
    QObject::connect(timer, &QTimer::timeout, progress, [session, progress, timer] {
        // The bar counts in int: a total of 3,000,000,000 is shown as INT_MAX, 2,147,483,647,
        // instead of turning negative. The count done below has the same ceiling.
        const auto total = static_cast<int>(std::min<std::size_t>(session->total(), INT_MAX));
        if (total > 0 && progress->maximum() != total) progress->setMaximum(total);
        progress->setValue(static_cast<int>(std::min<std::size_t>(session->done(), INT_MAX)));
        if (!session->finishIfRead()) return;
        // deleteLater acts only when control is back in the event loop. Stopping the timer first
        // keeps another tick from asking a finished session again.
        timer->stop();
        progress->deleteLater();
    });
    timer->start();
}

void importChosenFiles(QWidget* window, DocumentSession& document) {
    auto* dialog = new QFileDialog(window, QObject::tr("Import"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(nameFilters());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::filesSelected, window,
                     [window, &document](const QStringList& files) {
                         std::vector<std::string> paths;
                         for (const QString& f : files) paths.push_back(f.toStdString());
                         runImport(window, document, std::move(paths));
                     });
    dialog->open();
}

void importChosenFolder(QWidget* window, DocumentSession& document) {
    auto* dialog = new QFileDialog(window, QObject::tr("Import Folder"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, window, [window, &document](const QString& folder) {
        // The folder travels as a list of one path, through the same entry as chosen files.
        runImport(window, document, {folder.toStdString()});
    });
    dialog->open();
}

// The slot holds the text and title by value, because the dialog does not block: another note may
// be shown by the time the user picks a file.
void exportNoteAsMarkdown(QWidget* window, const AttributedText& text, const QString& title) {
    auto* dialog = new QFileDialog(window, QObject::tr("Export Note as Markdown"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QObject::tr("Markdown (*.md)"));
    dialog->setDefaultSuffix(QStringLiteral("md"));
    // The suggested name comes from the title; the default suffix covers a name typed without one,
    // so "plan" is saved as "plan.md".
    dialog->selectFile(QString::fromStdString(fileNameForTitle(title.toStdString())) + QStringLiteral(".md"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, window, [window, text, title](const QString& file) {
        std::string error;
        if (!writeMarkdownFile(text, title.toStdString(), file.toStdString(), &error))
            warn(window, QObject::tr("The note could not be exported."), QString::fromStdString(error));
    });
    dialog->open();
}

// Asks twice, for the folder and then for the format. Nothing is written until one of the two
// format buttons is pressed.
void exportAllNotes(QWidget* window, DocumentSession& document) {
    auto* dialog = new QFileDialog(window, QObject::tr("Export All Notes"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, window, [window, &document](const QString& folder) {
        auto* ask = new QMessageBox(QMessageBox::Question, QObject::tr("Export All Notes"),
                                    QObject::tr("Export every note as Markdown or as HTML?"),
                                    QMessageBox::Cancel, window);
        // Both buttons have the accept role, so the role cannot tell them apart: the slot compares
        // the button pointers instead.
        QPushButton* md = ask->addButton(QObject::tr("Markdown"), QMessageBox::AcceptRole);
        QPushButton* html = ask->addButton(QObject::tr("HTML"), QMessageBox::AcceptRole);
        ask->setWindowModality(Qt::WindowModal);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(
            ask, &QMessageBox::buttonClicked, window, [window, &document, folder, md, html](auto* b) {
                // buttonClicked also reports Cancel, which matches neither pointer and ends the
                // export here.
                if (b != md && b != html) return;
                const FolderExportResult r =
                    exportNotesToFolder(document.document().notes, folder.toStdString(),
                                        b == md ? FolderExportFormat::Markdown : FolderExportFormat::Html);
                if (r.failures.empty()) return;
                // One line a failure, "path: reason". The translated message is preferred, the
                // plain reason stands in where there is none, and trimmed() takes off the last
                // line break.
                QString detail;
                for (const auto& f : r.failures)
                    detail += QString::fromStdString(f.path) + QStringLiteral(": ") +
                              (f.message.empty() ? QString::fromStdString(f.reason) : translated(f.message)) +
                              '\n';
                warn(window, QObject::tr("Some notes could not be exported."), detail.trimmed());
            });
        ask->open();
    });
    dialog->open();
}

}  // namespace quillet::gui
