#pragma once

// A document's window: the note table and the editor side by side in a split view, the
// search-information bar above them, a toolbar with the search field and the column switches,
// and the menus. It owns its document.

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "filter/NoteFilter.h"
#include "model/ArrayController.h"
#include "storage/Document.h"
#include "storage/DocumentWindow.h"

class QFrame;

class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;
class QTextEdit;
class QToolButton;

namespace quillet {

class NoteTableModel;
class QtDocumentController;
class QtNoteEditor;
class Pasteboard;

class QtDocumentWindow : public QMainWindow,
                         public DocumentWindow,
                         public FilterWindow,
                         private ArrayControllerListener {
    Q_OBJECT
  public:
    // `path` empty: an untitled document.
    QtDocumentWindow(std::unique_ptr<Document> document, QString path, QtDocumentController* controller);
    ~QtDocumentWindow() override;

    Document& document() { return *document_; }
    const QString& filePath() const { return path_; }

    // File commands. Each answers whether it went through (false: cancelled or failed).
    bool save();
    bool saveAs();
    bool saveTo(const QString& path);
    // Asks about unsaved changes as closing does; true when the window may go.
    bool confirmClose();

    // Parts the tests drive.
    QTableView* noteTable() const { return table_; }
    NoteTableModel* tableModel() const { return model_; }
    QLineEdit* searchField() const { return searchField_; }
    QLineEdit* titleField() const { return titleField_; }
    QTextEdit* noteView() const { return noteView_; }
    QFrame* searchInfoBar() const { return infoBar_; }
    QSplitter* splitView() const { return splitter_; }
    QtNoteEditor& editor() const { return *editor_; }
    QToolButton* columnSegment(int segment) const { return segments_[static_cast<std::size_t>(segment)]; }
    // Menu commands by their object name ("undo", "newNote", "toggleEditableVisibility", ...).
    QAction* action(const QString& name) const;
    // Brings menu titles and enabled states up to date (done after every event as well).
    void updateActions();

    // --- DocumentWindow
    Rect windowFrame() const override;
    Rect splitLeftFrame() const override;
    Rect splitRightFrame() const override;
    ListPtr getColumnSize() const override;
    ListPtr getColumnVisibility() const override;
    void scrollCategoryViewToBottom() override {}
    void scrollListViewToBottom() override;

    // --- FilterWindow
    Rect splitViewFrame() const override;
    void setSplitViewFrame(Rect frame) override;
    void setSplitViewNeedsDisplay() override;
    void setWindowNeedsDisplay() override;
    void setSearchInfoBarHidden(bool hidden) override;
    std::optional<std::size_t> actionPopupSelectedIndex() const override { return std::nullopt; }
    void selectActionPopupItem(std::size_t) override {}
    void makeNoteViewFirstResponder() override;
    void noteViewPerformFindPanelAction(std::int64_t) override {}

    // Files dropped on the note table: the text and rich-text ones become notes.
    void dropFiles(const QStringList& paths);

    // Column commands of the toolbar control and the View menu.
    void columnVisibilityClicked();
    void toggleColumnVisibility(int segment);

  signals:
    // The window painted itself for the first time.
    void firstPaint();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void buildWidgets();
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& text, const QKeySequence& keys,
                        std::function<void()> run);
    void setUpWindow();
    void applyStoredLayout();
    void applyWindowFrame(Rect frame);
    void applyPaneFrames(Rect left, Rect right);
    void applyColumnSize(const ListPtr& sizes);
    void applyColumnVisibility(const ListPtr& visibilities);
    void setColumnHidden(const char* identifier, bool hidden);
    void updateTitle();
    void updateSortIndicator();
    void headerClicked(int column);
    void tableSelectionChanged();
    void showSelectedNote();
    void theNoteHasChanged();
    void editUndo();
    void editRedo();
    bool editorHasFocus() const;
    void forwardToFocus(const char* slot);

    // ArrayControllerListener
    void selectionChanged() override;
    void rowsChanged(std::size_t first, std::size_t count) override;

    std::unique_ptr<Document> document_;
    QString path_;
    QPointer<QtDocumentController> controller_;
    std::unique_ptr<Pasteboard> pasteboard_;

    QTableView* table_ = nullptr;
    NoteTableModel* model_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QFrame* infoBar_ = nullptr;
    QLabel* infoLabel_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    QTextEdit* noteView_ = nullptr;
    QtNoteEditor* editor_ = nullptr;
    std::array<QToolButton*, 3> segments_{};
    std::map<QString, QAction*> actions_;

    // The layout as applied from the file, returned again while the user has not changed it, so
    // that a document saved without touching the window stores the layout it was read with.
    std::optional<Rect> appliedFrame_;
    QRect appliedGeometry_;
    std::optional<std::pair<Rect, Rect>> appliedPanes_;
    bool panesMoved_ = false;
    std::array<std::optional<float>, 5> appliedWidths_{};
    bool applyingLayout_ = false;
    bool syncingSelection_ = false;
    bool painted_ = false;
    bool shownOnce_ = false;
};

}  // namespace quillet
