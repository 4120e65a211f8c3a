#pragma once

// The document's information panel: a small tool window beside the document window that tells
// what the document is (its file, size and format release), what it holds (notes, categories and
// how many notes each category has) and what the selected note is (dates, body size, lock). It
// follows the note list, the categories and the file as they change.
//
// The window logic shows and hides it through the Panel interface; followMainWindowChanges()
// reports the document window's activation to that logic, so that the panel goes away while
// another window is in use and comes back with its document window.
//
//     auto panel = std::make_unique<gui::DocumentInfoPanel>(document, &categories, fileWatcher, window);
//     // views.infoWindow = panel.get();  then the DocumentWindowController is made
//     panel->followMainWindowChanges(controller);
//
// The document and the file watcher must outlive the panel.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ArrayController.h"
#include "core/platform/FileWatcher.h"
#include "core/window/WindowViews.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTreeWidget;
class QWindow;

namespace quillet {
class DocumentSession;
class DocumentWindowController;
}  // namespace quillet

namespace quillet::gui {

class DocumentCategories;

// Tells when a top-level window becomes and stops being the one in use: it is while the window
// with the keyboard focus is that window or one that belongs to it (its dialogs, its tool
// windows). Focus moving between those, or passing through no window on its way from one to
// another, changes nothing.
class MainWindowTracker : public QObject {
    Q_OBJECT
  public:
    explicit MainWindowTracker(QWidget* window, QObject* parent = nullptr);

    bool isMain() const { return main_; }
    // Whether `focus` is `window`'s own window or is kept above it (transient for it).
    static bool belongsTo(const QWindow* focus, const QWidget* window);

    std::function<void()> didBecomeMain;
    std::function<void()> didResignMain;

  private:
    void check();

    QPointer<QWidget> window_;
    bool main_ = false;
    bool queued_ = false;
};

class DocumentInfoPanel : public QWidget, public Panel, private ArrayControllerListener {
    Q_OBJECT
  public:
    // `window` is the document window, the panel's parent. `categories` (may be null) tells of
    // changes to the categories' names and colours; `fileWatcher` (the one the document's life
    // cycle uses) of changes to its file.
    DocumentInfoPanel(DocumentSession& document, DocumentCategories* categories, FileWatcher& fileWatcher,
                      QWidget* window);
    ~DocumentInfoPanel() override;

    // Reports the parent window's activation to the window logic. The panel coming back with
    // its window does not take the keyboard from it: the user went back to the document.
    void followMainWindowChanges(DocumentWindowController& controller);
    MainWindowTracker* mainWindowTracker() const { return tracker_; }

    // --- Panel
    bool isVisible() const override { return QWidget::isVisible(); }
    // Centres the panel on the screen of its document window.
    void center() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override { hide(); }

    // What is shown (tests read it): the value beside a field, by its object name ("fileName",
    // "folder", "fileSize", "formatRelease", "noteCount", "categoryCount", "noteTitle",
    // "noteCategory", "created", "modified", "bodySize", "lockState"), and the categories.
    QString fieldText(const QString& field) const;
    QTreeWidget* categoryList() const { return categoryList_; }
    // The line shown for the selection instead of the note's fields ("No note selected", ...);
    // empty while one note is selected.
    QString selectionText() const;

    // Shows everything as it is now.
    void refresh();

    // Its fields at their natural size, bounded by the available area of its window's screen.
    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the panel.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    QRect availableArea() const;
    QSize frameMargins() const;
    // A row of the grid: the field's title and its value.
    void addField(const QString& name, const QString& title);
    void addSection(const QString& title);
    void setField(const QString& name, const QString& text);
    // The category list shows all its rows when it can, and a few at least.
    void fitCategoryList();
    void refreshFile();
    void refreshContents();
    void refreshNote();
    // Refreshes at once when shown; otherwise when next shown.
    void contentsChanged();
    void fileChanged();
    void noteChanged();

    // ArrayControllerListener (the note list and the category list)
    void rowsInserted(std::size_t, std::size_t) override { contentsChanged(); }
    void rowsRemoved(std::size_t, std::size_t) override { contentsChanged(); }
    void rowsChanged(std::size_t, std::size_t) override { noteChanged(); }
    void rowsReset() override { contentsChanged(); }
    // The count of shown notes follows every filter, even one that leaves the rows as they were.
    void rowsRearranged(const ArrangedChange&) override { contentsChanged(); }
    void selectionChanged() override { noteChanged(); }

    DocumentSession& document_;
    QPointer<QWidget> window_;
    MainWindowTracker* tracker_ = nullptr;
    FileWatcher& fileWatcher_;
    std::optional<FileWatcher::WatchId> watch_;
    std::string watchedPath_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* contents_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::map<QString, QLineEdit*> fields_;
    // The selected note's rows, hidden unless one note is selected.
    std::vector<QWidget*> noteRows_;
    QLabel* selectionLine_ = nullptr;
    QTreeWidget* categoryList_ = nullptr;
    bool stale_ = true;
    bool activatesWhenShown_ = true;
};

}  // namespace quillet::gui
