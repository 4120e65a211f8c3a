/*
 * Implements the platform services over Qt: a task queue and timers on the event loop, alerts and
 * file panels as Qt dialogs, opening through the desktop, and the clipboard as pasteboard. Alerts
 * share makeBox, which numbers the buttons, and answerOf, which reads the number back. An alert
 * sheet finds its parent widget through the handle registry, so a window has to register before
 * its sheets can attach to it. The sheet versions of the file panels run the modal ones and call
 * the completion before they return.
 */
#include "app/StandInPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace quillet::standin {

namespace {
// Handle to widget, shared by the three functions below. The guarded pointer turns null when the
// widget is destroyed, so a handle left registered yields null, not a dangling pointer.
std::map<void*, QPointer<QWidget>>& sheetWindows() {
    static std::map<void*, QPointer<QWidget>> windows;
    return windows;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Builds the box for both runModal and beginSheet; the caller decides how it is destroyed. Without
// button titles it gets a single OK.
QMessageBox* makeBox(const AlertRequest& alert, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setText(q(alert.messageText));
    box->setInformativeText(q(alert.informativeText));
    box->setIcon(alert.style == AlertStyle::Critical  ? QMessageBox::Critical
                 : alert.style == AlertStyle::Warning ? QMessageBox::Warning
                                                      : QMessageBox::Information);
    std::vector<std::string> buttons = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* b =
            box->addButton(q(buttons[i]), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        // Each button carries its own answer, counted from kAlertFirstButtonReturn in the order of
        // the request: the third button answers kAlertFirstButtonReturn + 2. The order of
        // `buttons` is therefore part of the contract, while the order on screen is Qt's affair
        // and has no effect on the answer.
        b->setProperty("quilletAnswer", static_cast<int>(kAlertFirstButtonReturn + i));
        if (i == 0) box->setDefaultButton(b);
    }
    return box;
}

// A box that closed without a clicked button answers as if the second one had been chosen, so the
// first, which is the default action, is never reported by accident.
int answerOf(QMessageBox* box) {
    QAbstractButton* clicked = box->clickedButton();
    return clicked ? clicked->property("quilletAnswer").toInt() : kAlertFirstButtonReturn + 1;
}

// Builds one Qt name filter for all types: {"a", "b"} becomes "(*.a *.b)". Without types the
// filter is empty and restricts nothing.
QString filterFor(const std::vector<std::string>& types) {
    if (types.empty()) return {};
    QStringList patterns;
    for (const auto& t : types) patterns << QStringLiteral("*.") + q(t);
    return QStringLiteral("(") + patterns.join(' ') + QStringLiteral(")");
}
}  // namespace

void registerSheetWindow(void* handle, QWidget* widget) {
    sheetWindows()[handle] = widget;
}
void unregisterSheetWindow(void* handle) {
    sheetWindows().erase(handle);
}
QWidget* sheetWindow(void* handle) {
    auto it = sheetWindows().find(handle);
    return it == sheetWindows().end() ? nullptr : it->second.data();
}

// The queued connection runs the task from the application's event loop, in its thread, and never
// inside this call, even when the caller is on that thread already.
void QtMainQueue::post(Task task) {
    QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

// The delay is cut to whole milliseconds: 0.25 seconds gives 250, and anything under 0.001 gives
// 0, which fires as soon as the event loop gets to it.
MainQueue::TimerId QtMainQueue::scheduleTimer(double seconds, Task task) {
    const TimerId id = next_++;
    auto* timer = new QTimer(qApp);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, task = std::move(task)] {
        // The entry goes before the task runs, so a task that cancels its own id finds nothing,
        // and one that schedules again gets a new id. The timer is only marked for deletion,
        // because this function belongs to it and is still running.
        timers_.erase(id);
        timer->deleteLater();
        task();
    });
    timers_[id] = timer;
    timer->start(static_cast<int>(seconds * 1000));
    return id;
}

// An id that has fired, was cancelled before or was never given out is ignored.
void QtMainQueue::cancelTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    if (it->second) it->second->deleteLater();
    timers_.erase(it);
}

// Blocks in a nested event loop until the box closes. The answer is read from the box, so the box
// has to live until after answerOf.
int QtAlertPresenter::runModal(const AlertRequest& alert) {
    std::unique_ptr<QMessageBox> box(makeBox(alert, QApplication::activeWindow()));
    box->exec();
    return answerOf(box.get());
}

// Returns at once; the completion gets the answer when the box finishes. The box deletes itself
// after closing, so nobody else may own it.
void QtAlertPresenter::beginSheet(const AlertRequest& alert, void* window,
                                  std::function<void(int)> completion) {
    QMessageBox* box = makeBox(alert, sheetWindow(window));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a registered widget there is no window to attach to, and the box blocks the whole
    // application instead.
    box->setWindowModality(box->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::finished, box, [box, completion = std::move(completion)](int) {
        if (completion) completion(answerOf(box));
    });
    box->open();
}

PanelPresenter::OpenResult QtPanelPresenter::runOpenPanel(const OpenPanelOptions& options) {
    QFileDialog dialog(QApplication::activeWindow(), q(options.title), q(options.directory),
                       filterFor(options.allowedFileTypes));
    // Choosing several files takes precedence: when both options are set, the dialog picks files
    // and not directories.
    dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                       : options.canChooseDirectories  ? QFileDialog::Directory
                                                       : QFileDialog::ExistingFile);
    if (!options.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, q(options.prompt));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& f : dialog.selectedFiles()) paths.push_back(f.toStdString());
    return paths;
}

// The window handle is not used: the dialog runs modally over the active window, and the
// completion has been called by the time this returns.
void QtPanelPresenter::beginOpenSheet(const OpenPanelOptions& options, void*,
                                      std::function<void(OpenResult)> completion) {
    OpenResult r = runOpenPanel(options);
    if (completion) completion(std::move(r));
}

// No value means the user cancelled or no name came back, so callers need not check for an empty
// list.
PanelPresenter::SaveResult QtPanelPresenter::runSavePanel(const SavePanelOptions& options) {
    QFileDialog dialog(QApplication::activeWindow(), q(options.title), q(options.directory),
                       filterFor(options.allowedFileTypes));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(q(options.nameFieldStringValue));
    if (!options.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, q(options.prompt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void QtPanelPresenter::beginSaveSheet(const SavePanelOptions& options, void*,
                                      std::function<void(SaveResult)> completion) {
    SaveResult r = runSavePanel(options);
    if (completion) completion(std::move(r));
}

bool QtWorkspace::openURL(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(q(url)));
}
bool QtWorkspace::openFile(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
}
// Opens the folder that holds the file; the file itself is not selected in it.
bool QtWorkspace::revealFile(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(q(path)).absolutePath()));
}

namespace {
QString mimeFor(std::string_view type) {
    if (type == kPasteboardTypeString) return QStringLiteral("text/plain");
    if (type == kPasteboardTypeRTF) return QStringLiteral("text/rtf");
    return QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}
}  // namespace

// The list of types is not kept: declaring only empties the clipboard and counts up. Each type
// appears once setData supplies its bytes.
std::int64_t QtPasteboard::declareTypes(const std::vector<std::string>&) {
    return clearContents();
}

std::int64_t QtPasteboard::clearContents() {
    QApplication::clipboard()->setMimeData(new QMimeData);
    return ++changeCount_;
}

// Setting clipboard data replaces everything on it, so the formats already there are copied into
// the new object first. That way text and then RTF can be set one after the other and both stay.
// The clipboard owns the object once it is handed over.
bool QtPasteboard::setData(std::string_view type, Bytes data) {
    const QMimeData* current = QApplication::clipboard()->mimeData();
    auto* mime = new QMimeData;
    if (current) {
        for (const QString& f : current->formats()) mime->setData(f, current->data(f));
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    // Text goes through setText, which needs the bytes to be UTF-8; other types keep their bytes
    // as they are.
    if (type == kPasteboardTypeString)
        mime->setText(QString::fromUtf8(bytes));
    else
        mime->setData(mimeFor(type), bytes);
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

std::vector<std::string> QtPasteboard::types() const {
    std::vector<std::string> out;
    if (const QMimeData* m = QApplication::clipboard()->mimeData()) {
        for (const QString& f : m->formats()) out.push_back(f.toStdString());
    }
    return out;
}

// No value means the type is not on the clipboard; a type that is there without content gives
// empty bytes.
std::optional<Bytes> QtPasteboard::dataForType(std::string_view type) const {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    if (!m || !m->hasFormat(mimeFor(type))) return std::nullopt;
    const QByteArray d = m->data(mimeFor(type));
    return Bytes(d.begin(), d.end());
}

}  // namespace quillet::standin
