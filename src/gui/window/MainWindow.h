#pragma once

// A document's window: the note table and the editor side by side in a split view, the
// search-information bar above them, a toolbar with the search field and the column switches,
// and the menus. It owns its document; the window logic (set-up, layout, columns, drops) is the
// core's DocumentWindowController, given this window's widgets as its views.

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "core/filter/NoteFilter.h"
#include "core/model/ArrayController.h"
#include "core/model/DocumentLifecycle.h"
#include "core/model/DocumentSession.h"
#include "core/window/WindowViews.h"
#include "gui/editor/EditorWidgets.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMimeData;
class QTableView;
class QTextEdit;
class QToolButton;
class QComboBox;

namespace quillet::gui {
class FormatMenu;
class NoteTextEdit;
class CategoryPanel;
class DocumentCategories;
class DocumentInfoPanel;
class SaveProblemBar;
}  // namespace quillet::gui

namespace quillet {
class DocumentWindowController;
class EditorCommands;
}  // namespace quillet

namespace quillet::gui {

class NoteTableModel;
class NoteSelectionModel;
class DocumentManager;
class WidgetFocusTarget;
class NoteEditorWidget;
class ScrollAreaView;
class ColumnSwitchesView;
class SplitterView;
class HeaderColumnsView;
class WidgetWindowFrame;

class MainWindow : public QMainWindow,
                   public FilterWindow,
                   public SearchInfoBar,
                   private ArrayControllerListener,
                   private DocumentLifecycleListener {
    Q_OBJECT
  public:
    // `path` empty: an untitled document. `lifecycle` saves, journals and watches `document`;
    // `fileWatcher` (the one `lifecycle` was given) tells of conflict copies arriving beside it.
    MainWindow(std::unique_ptr<DocumentSession> document, std::unique_ptr<DocumentLifecycle> lifecycle,
               FileWatcher& fileWatcher, QString path, DocumentManager* controller);
    ~MainWindow() override;

    DocumentSession& document() { return *document_; }
    DocumentLifecycle& lifecycle() { return *lifecycle_; }
    const QString& filePath() const { return path_; }
    DocumentWindowController& windowController() { return *windowController_; }

    // File commands. Each answers whether it went through (false: cancelled); a save is written
    // on the document's worker while the window goes on, and `done` hears how it ended.
    bool save(DocumentLifecycle::SaveDone done = {});
    bool saveAs(DocumentLifecycle::SaveDone done = {});
    bool saveTo(const QString& path, DocumentLifecycle::SaveDone done = {});
    // After asking, drops the unsaved changes and reads the file again (selection kept where the
    // notes are found again). False when cancelled, when there is no file or it cannot be read.
    bool revertToSaved();
    // Asked to close: it closes once its save has been written and nothing is left to ask about
    // (closeRefused when the user keeps it open).
    bool closing() const { return closing_; }

    // Parts the tests drive.
    QTableView* noteTable() const { return table_; }
    NoteTableModel* tableModel() const { return model_; }
    QLineEdit* searchField() const { return searchField_; }
    QLineEdit* titleField() const { return titleField_; }
    QTextEdit* noteView() const;
    gui::FormatMenu& formatMenu() const { return *formatMenu_; }
    QFrame* searchInfoBar() const { return infoBar_; }
    SplitterView* splitView() const { return splitter_; }
    NoteEditorWidget& editor() const { return *editor_; }
    // The category panel below the note table, the categories sheet and the category menus.
    gui::DocumentCategories& categories() const { return *categories_; }
    gui::CategoryPanel* categoryPanel() const { return categoryPanel_; }
    QComboBox* actionPopup() const { return actionPopup_; }
    gui::DocumentInfoPanel* infoPanel() const { return infoPanel_.get(); }
    QToolButton* columnSegment(int segment) const { return segments_[static_cast<std::size_t>(segment)]; }
    // Menu commands by their object name ("undo", "addNewNote", "toggleEditableVisibility", ...).
    QAction* action(const QString& name) const;
    // The table's context menu: the note commands on its selection, and the category to file
    // the notes under. The caller owns it.
    QMenu* createTableContextMenu();
    // Brings menu titles, check marks, enabled states and the edited mark up to date (done
    // whenever the event loop goes idle as well).
    void updateActions();

    // --- FilterWindow, SearchInfoBar
    void filterChanged() override;
    Rect splitViewFrame() const override;
    void setSplitViewFrame(Rect frame) override;
    void setSearchInfoBar(bool shown, const std::string& description) override;
    std::optional<std::size_t> actionPopupSelectedIndex() const override;
    void selectActionPopupItem(std::size_t index) override;
    void focusNoteView() override;
    void noteViewPerformFindPanelAction(std::int64_t tag) override;

  signals:
    // The window painted itself for the first time.
    void firstPaint();
    // Closing was cancelled (or its save failed and the user kept the window).
    void closeRefused();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void buildWidgets();
    void buildMenus();
    // The width a date column needs for its dates and its heading, in the table's font.
    int dateColumnWidth(int column) const;
    QAction* addCommand(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys,
                        std::function<void()> run);
    // Runs a command of the window's menus or table after writing the editor's pending edit.
    void runCommand(const std::function<void()>& command);
    void dropOnTable(const QMimeData& mime, int row);
    void copyNoteToClipboard();
    void updateTitle();
    // The search-information bar's sentence, in the catalog's language, with the count shown.
    void updateSearchBarText();
    void updateSortIndicator();
    void headerClicked(int column);
    void showSelectedNote();
    void editUndo();
    void editRedo();
    bool editorHasFocus() const;
    bool findBarHasFocus() const;
    void forwardToFocus(const char* slot);
    // Opens a link of the note: a note link in the window of its document, any other address
    // with the desktop.
    void openLink(const QUrl& url);
    void showNoteFromLink(const RecordPtr& note);

    // ArrayControllerListener
    void selectionChanged() override;
    void rowsChanged(std::size_t first, std::size_t count) override;
    // DocumentLifecycleListener
    void problem(const SaveProblem& problem) override;
    void journalWritten() override;
    void saved(const std::string& path) override;
    void reloaded() override;
    void merged(std::size_t conflicts) override;
    // Closing, once the document's save has ended: asks about what is still unsaved.
    void finishClose();
    void refuseClose();
    // The window goes.
    void closed();
    QString displayName() const;

    std::unique_ptr<DocumentSession> document_;
    // After the document: it goes first.
    std::unique_ptr<DocumentLifecycle> lifecycle_;
    gui::SaveProblemBar* problems_ = nullptr;
    QString path_;
    QPointer<DocumentManager> controller_;

    QTableView* table_ = nullptr;
    NoteTableModel* model_ = nullptr;
    NoteSelectionModel* selection_ = nullptr;
    SplitterView* splitter_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QFrame* infoBar_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    gui::NoteTextEdit* noteView_ = nullptr;
    gui::FormatMenu* formatMenu_ = nullptr;
    NoteEditorWidget* editor_ = nullptr;
    std::array<QToolButton*, 3> segments_{};
    std::map<QString, QAction*> actions_;
    gui::EditorWidgets editorWidgets_;

    std::unique_ptr<WidgetWindowFrame> frameView_;
    std::unique_ptr<HeaderColumnsView> columnsView_;
    std::unique_ptr<ColumnSwitchesView> segmentsView_;
    std::unique_ptr<WidgetFocusTarget> searchFocus_;
    std::unique_ptr<ScrollAreaView> noteScroll_, tableScroll_, categoryScroll_;
    std::unique_ptr<gui::DocumentCategories> categories_;
    gui::CategoryPanel* categoryPanel_ = nullptr;
    std::unique_ptr<gui::DocumentInfoPanel> infoPanel_;
    QComboBox* actionPopup_ = nullptr;
    std::unique_ptr<DocumentWindowController> windowController_;
    std::unique_ptr<EditorCommands> editorCommands_;

    bool painted_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;        // asked to close, waiting for its save or the user's answer
    bool closeApproved_ = false;  // nothing is left to ask: the next close goes through
    bool inCloseEvent_ = false;
};

}  // namespace quillet::gui
