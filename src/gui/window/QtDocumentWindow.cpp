/*
 * Shows one document in a main window and keeps three parties in step: the Qt widgets, the
 * document's note list and the note editor. The constructor builds widgets and menus, hands
 * itself, the editor and a pasteboard to the document, then applies the stored layout. From then
 * on a selection made in the table goes to the list and one made by the list goes to the table,
 * with syncingSelection_ stopping the echo. Commands that copy, duplicate or save notes first
 * commit the editor's pending edit. Frames and column widths read from the file are remembered and
 * written back unchanged for as long as the window still matches them.
 */
#include "window/QtDocumentWindow.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/QtDocumentController.h"
#include "app/StandInPlatform.h"
#include "model/Records.h"
#include "window/CategoryLabelDelegate.h"
#include "window/NoteTableModel.h"
#include "window/NoteTableView.h"
#include "window/QtNoteEditor.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function and does not work
// inside one. The constructor calls it before the widgets are built, since the ":/icons" paths
// resolve only once the resource is registered.
inline void initQuilletResources() {
    Q_INIT_RESOURCE(quillet);
}

namespace quillet {

namespace {
// One index runs through these two arrays, segments_ and the text arrays in buildWidgets and
// buildMenus: 0 is the lock column, 1 the creation date, 2 the modification date. Reorder them
// together. The names must be identifiers NoteTableModel knows, because setColumnHidden silently
// does nothing for an unknown one.
constexpr const char* kSegmentColumns[3] = {"editable", "creationDate", "modificationDate"};
constexpr const char* kToggleNames[3] = {"toggleEditableVisibility", "toggleDataCreationVisibility",
                                         "toggleDataModificationVisibility"};

// Designed layout of a new document.
constexpr int kDefaultWidth = 1100, kDefaultHeight = 700, kDefaultLeftWidth = 480;
// In the order of NoteTableModel::Column. They add up to 538, more than the 480 of the default
// left pane, so the table of a new document can scroll sideways.
constexpr int kDefaultColumnWidths[NoteTableModel::ColumnCount] = {28, 180, 90, 120, 120};
constexpr int kMinimumLeftWidth = 360, kMinimumRightWidth = 380;

Rect toRect(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}

// Stored window frames count from the bottom-left corner of the main screen, y upward.
int mainScreenHeight() {
    // The reading and the writing of window frames both flip y with this height, so a frame
    // survives the round trip as long as the main screen keeps its height. With no screen the
    // height counts as 0.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// Builds one small record for the column lists written back with the layout, setting the pairs in
// the order given.
RecordPtr entry(std::initializer_list<std::pair<std::string_view, Value>> values) {
    auto r = Record::make(true);
    for (const auto& [k, v] : values) r->set(k, v);
    return r;
}
}  // namespace

// The order of the steps matters. buildWidgets makes the table model on the document's list and
// also makes editor_, so it needs document_ and must run before setNoteEditor. buildMenus must run
// before anything calls updateActions, which looks the commands up by name. setUpWindow comes last
// because it applies the layout to finished widgets and lets the document work with the window.
QtDocumentWindow::QtDocumentWindow(std::unique_ptr<Document> document, QString path,
                                   QtDocumentController* controller)
    : document_(std::move(document)),
      path_(std::move(path)),
      controller_(controller),
      pasteboard_(std::make_unique<standin::QtPasteboard>()) {
    initQuilletResources();
    setObjectName(QStringLiteral("QuilletDocumentWindow"));
    buildWidgets();
    buildMenus();

    // With several base classes the DocumentWindow part can have another address than the widget.
    // The destructor and dropFiles use the same cast, so all of them name this window by the same
    // pointer.
    standin::registerSheetWindow(static_cast<DocumentWindow*>(this), this);
    document_->setWindow(this);
    document_->setNoteEditor(editor_);
    document_->setPasteboard(pasteboard_.get());
    document_->noteFilter.myWindow = this;
    document_->myArrayController.addListener(this);

    setUpWindow();

    // Titles, enabled states and the edited mark follow every event, without a timer.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { updateActions(); });
}

// Takes back every pointer the constructor handed out while both sides still exist. The members,
// and with them the document, are destroyed right after this body, but Qt deletes child widgets
// later still, in the base class destructor. That is why the table, which owns the model, cannot
// be left to Qt here.
QtDocumentWindow::~QtDocumentWindow() {
    document_->myArrayController.removeListener(this);
    document_->noteFilter.myWindow = nullptr;
    document_->setNoteEditor(nullptr);
    document_->setPasteboard(nullptr);
    document_->setWindow(nullptr);
    standin::unregisterSheetWindow(static_cast<DocumentWindow*>(this));
    delete table_;  // the model listens to the document's list; it goes before the document
}

// Builds the toolbar, the search bar and the two panes from top to bottom. Signals are connected
// after the default values they would report are set, so that building the window does not mark
// the document edited.
void QtDocumentWindow::buildWidgets() {
    resize(kDefaultWidth, kDefaultHeight);
    setMinimumSize(kMinimumLeftWidth + kMinimumRightWidth, 300);

    // Toolbar: the search field and the three column switches.
    auto* toolbar = addToolBar(tr("Toolbar"));
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    auto* segmentBox = new QWidget(toolbar);
    auto* segmentLayout = new QHBoxLayout(segmentBox);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    const QString segmentTexts[3] = {tr("Lock"), tr("Created"), tr("Modified")};
    const QString segmentNames[3] = {tr("Editable column"), tr("Creation date column"),
                                     tr("Modification date column")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(segmentBox);
        b->setCheckable(true);
        b->setChecked(true);
        b->setText(segmentTexts[i]);
        b->setAccessibleName(segmentNames[i]);
        b->setToolTip(tr("Show or hide the %1").arg(segmentNames[i].toLower()));
        b->setFocusPolicy(Qt::StrongFocus);
        // The signal is clicked and not toggled, because applyColumnVisibility and
        // toggleColumnVisibility call setChecked themselves. A change made by code therefore does
        // not come back as a click by the user.
        connect(b, &QToolButton::clicked, this, [this] { columnVisibilityClicked(); });
        segmentLayout->addWidget(b);
        segments_[static_cast<std::size_t>(i)] = b;
    }
    segments_[0]->setIcon(QIcon(QStringLiteral(":/icons/editableNo.svg")));
    segments_[0]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(segmentBox);
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    searchField_ = new QLineEdit(toolbar);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setAccessibleName(tr("Search"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setMinimumWidth(240);
    searchField_->setMaximumWidth(360);
    toolbar->addWidget(searchField_);
    // textChanged also fires when code changes the text, so clearing the field from the Show All
    // button reaches the filter by this same path.
    connect(searchField_, &QLineEdit::textChanged, this,
            [this](const QString& text) { document_->noteFilter.searchFieldChanged(text.toStdString()); });

    // The search-information bar above the split view.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    infoBar_ = new QFrame(central);
    infoBar_->setObjectName(QStringLiteral("searchInfoBar"));
    infoBar_->setFixedHeight(static_cast<int>(NoteFilter::kSearchInfoBarHeight));
    infoBar_->setFrameShape(QFrame::StyledPanel);
    infoBar_->setAutoFillBackground(true);
    infoBar_->setBackgroundRole(QPalette::AlternateBase);
    infoBar_->setAccessibleName(tr("Filter"));
    auto* barLayout = new QHBoxLayout(infoBar_);
    barLayout->setContentsMargins(12, 0, 8, 0);
    infoLabel_ = new QLabel(infoBar_);
    infoLabel_->setTextFormat(Qt::PlainText);
    barLayout->addWidget(infoLabel_, 1);
    auto* showAll = new QToolButton(infoBar_);
    showAll->setText(tr("Show All"));
    showAll->setAccessibleName(tr("Show all notes"));
    // Clearing a field that is already empty sends no textChanged, so the filter is reset by an
    // explicit call as well. That covers a filter that did not come from typed text.
    connect(showAll, &QToolButton::clicked, this, [this] {
        searchField_->clear();
        document_->noteFilter.showAllAndResetFilter();
    });
    barLayout->addWidget(showAll);
    column->addWidget(infoBar_);

    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("splitView"));
    splitter_->setChildrenCollapsible(false);
    column->addWidget(splitter_, 1);
    setCentralWidget(central);

    // Left pane: the note table.
    auto* table = new NoteTableView(splitter_);
    table->onFilesDropped = [this](const QStringList& paths) { dropFiles(paths); };
    table_ = table;
    table_->setObjectName(QStringLiteral("noteTable"));
    table_->setAccessibleName(tr("Notes"));
    // The table is the model's parent, which is what lets the destructor remove both by deleting
    // the table.
    model_ = new NoteTableModel(document_->myArrayController, table_);
    table_->setModel(model_);
    table_->setItemDelegateForColumn(NoteTableModel::CategoryColumn, new CategoryLabelDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setAcceptDrops(true);
    table_->setDropIndicatorShown(false);
    table_->setMinimumWidth(kMinimumLeftWidth);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have one fixed height, the font's height plus 8 pixels, so no row has to be measured
    // for its content.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(24);
    header->setHighlightSections(false);
    // Runs before sectionResized is connected, so the default widths are not taken for a resize by
    // the user.
    for (int c = 0; c < NoteTableModel::ColumnCount; ++c) header->resizeSection(c, kDefaultColumnWidths[c]);
    connect(header, &QHeaderView::sectionClicked, this, &QtDocumentWindow::headerClicked);
    // A resize by the user drops the remembered width of that column, so getColumnSize reports
    // what the header shows. Resizes made while a layout is applied, or while a column is shown or
    // hidden, are skipped: they would erase the stored width and mark the document edited.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (applyingLayout_) return;
        appliedWidths_[static_cast<std::size_t>(section)].reset();
        document_->markEdited();
    });
    // Has to follow setModel, which gives the view a new selection model. A connection made
    // earlier would listen to one that is no longer used.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });

    // Right pane: the title field above the editor.
    auto* right = new QWidget(splitter_);
    right->setMinimumWidth(kMinimumRightWidth);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(6, 6, 6, 6);
    rightLayout->setSpacing(6);
    titleField_ = new QLineEdit(right);
    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setAccessibleName(tr("Title"));
    titleField_->setPlaceholderText(tr("Title"));
    QFont titleFont = titleField_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    titleField_->setFont(titleFont);
    rightLayout->addWidget(titleField_);
    noteView_ = new QTextEdit(right);
    noteView_->setObjectName(QStringLiteral("noteView"));
    noteView_->setAccessibleName(tr("Note text"));
    noteView_->setAcceptRichText(true);
    noteView_->setTabChangesFocus(false);
    rightLayout->addWidget(noteView_, 1);
    editor_ = new QtNoteEditor(titleField_, noteView_, this);
    editor_->onBodyEdited = [this] { theNoteHasChanged(); };
    // A title edit reports the shown record to the list, so that its row can follow, and then
    // refreshes the window title. It does not pass through theNoteHasChanged, so this callback
    // sets no modification date. shownNote is null when the editor shows no note.
    editor_->onTitleEdited = [this] {
        if (const RecordPtr& note = editor_->shownNote()) document_->myArrayController.objectDidChange(*note);
        document_->myArrayController.controlTextDidChange();
        updateTitle();
    };

    // The order fixes the splitter's indexes: 0 is the table and 1 the editor side. The stretch
    // factors, setSizes and both split frame methods rely on it. With factors 0 and 1, extra width
    // goes to the editor when the window grows.
    splitter_->addWidget(table_);
    splitter_->addWidget(right);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // Gives 480 and 620 for the default width of 1100. The splitter scales the two to the room it
    // really has, so the handle need not be subtracted.
    splitter_->setSizes({kDefaultLeftWidth, kDefaultWidth - kDefaultLeftWidth});
    // setSizes does not send splitterMoved, so panesMoved_ records drags of the handle and not the
    // layout applied at the start. Once it is set, the split frames are measured instead of taken
    // from the file.
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int, int) {
        panesMoved_ = true;
        document_->markEdited();
    });

    // Tab runs from the search field to the table, the title and the text. The text view keeps
    // plain Tab for itself, as setTabChangesFocus is off.
    setTabOrder(searchField_, table_);
    setTabOrder(table_, titleField_);
    setTabOrder(titleField_, noteView_);
}

// Makes an action, adds it to the menu and files it in actions_ under its name, which is how
// updateActions finds it again. Names must be unique: a second command with the same name would
// replace the first in the map, and the first would no longer be enabled or disabled. An empty key
// sequence leaves the command without a shortcut.
QAction* QtDocumentWindow::addCommand(QMenu* menu, const QString& name, const QString& text,
                                      const QKeySequence& keys, std::function<void()> run) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!keys.isEmpty()) a->setShortcut(keys);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(a);
    actions_[name] = a;
    return a;
}

// Returns null for an unknown name. updateActions uses the results for "prevNote", "nextNote",
// "preventEditing" and the kToggleNames without a check, so those must stay registered under
// exactly these names.
QAction* QtDocumentWindow::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Many of the lambdas capture a reference to the document or to its sort order instead of going
// through document_. The document object must therefore not be replaced once the menus exist.
void QtDocumentWindow::buildMenus() {
    Document& doc = *document_;
    QMenu* file = menuBar()->addMenu(tr("&File"));
    addCommand(file, "newDocument", tr("&New"), QKeySequence::New, [this] {
        if (controller_) controller_->newDocument();
    });
    addCommand(file, "openDocument", tr("&Open…"), QKeySequence::Open, [this] {
        if (controller_) controller_->openDocument();
    });
    file->addSeparator();
    addCommand(file, "saveDocument", tr("&Save"), QKeySequence::Save, [this] { save(); });
    addCommand(file, "saveDocumentAs", tr("Save &As…"), QKeySequence::SaveAs, [this] { saveAs(); });
    file->addSeparator();
    addCommand(file, "performClose", tr("&Close"), QKeySequence::Close, [this] { close(); });
    // Without a controller there is no application-wide quit to ask for, so the command closes
    // this window.
    addCommand(file, "terminate", tr("&Quit"), QKeySequence::Quit, [this] {
        if (controller_)
            controller_->quit();
        else
            close();
    })->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    addCommand(edit, "undo", tr("&Undo"), QKeySequence::Undo, [this] { editUndo(); });
    addCommand(edit, "redo", tr("&Redo"), QKeySequence::Redo, [this] { editRedo(); });
    edit->addSeparator();
    addCommand(edit, "cut", tr("Cu&t"), QKeySequence::Cut, [this] { forwardToFocus("cut"); });
    addCommand(edit, "copy", tr("&Copy"), QKeySequence::Copy, [this] { forwardToFocus("copy"); });
    addCommand(edit, "paste", tr("&Paste"), QKeySequence::Paste, [this] { forwardToFocus("paste"); });
    addCommand(edit, "selectAll", tr("Select &All"), QKeySequence::SelectAll,
               [this] { forwardToFocus("selectAll"); });
    connect(edit, &QMenu::aboutToShow, this, &QtDocumentWindow::updateActions);

    QMenu* note = menuBar()->addMenu(tr("&Note"));
    addCommand(note, "addNewNote", tr("New Note"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
               [&doc] { doc.addNewNote(); });
    addCommand(note, "addNoteFromFileSelect", tr("Import…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
               [&doc] { doc.addNoteFromFileSelect(); });
    // The text still pending in the editor is committed first, so the duplicate holds what the
    // user sees. The copy and text export commands below do the same.
    addCommand(note, "duplicateNote", tr("Duplicate Note"), QKeySequence(Qt::CTRL | Qt::Key_D), [this, &doc] {
        editor_->commitPendingEdit();
        doc.duplicateNote();
    });
    addCommand(note, "removeSelectedNotes", tr("Delete Note"), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
               [&doc] { doc.removeSelectedNotes(); });
    note->addSeparator();
    addCommand(note, "preventEditing", tr("Prevent Editing"), QKeySequence(Qt::CTRL | Qt::Key_L),
               [this, &doc] {
                   // Toggles the first selected note only, even when several are selected. Pending
                   // text is committed before the note's state changes, and showSelectedNote then
                   // brings the editor's editable state and, through updateActions, the command's
                   // text into line.
                   const RecordArray selected = doc.myArrayController.selectedObjects();
                   if (selected.empty()) return;
                   editor_->commitPendingEdit();
                   const RecordPtr& first = selected.front();
                   first->set(key::isEditable, Value::boolean(!first->boolForKey(key::isEditable)));
                   doc.myArrayController.objectDidChange(*first);
                   showSelectedNote();
               });
    note->addSeparator();
    addCommand(note, "copyNote", tr("Copy Note"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
               [this, &doc] {
                   editor_->commitPendingEdit();
                   doc.copyNote();
               });
    addCommand(note, "copyNoteTextOnly", tr("Copy Note Text Only"),
               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), [this, &doc] {
                   editor_->commitPendingEdit();
                   doc.copyNoteTextOnly();
               });
    addCommand(note, "concatSelectedNotesToClipboard", tr("Copy Selected Notes as Text"), {}, [this, &doc] {
        editor_->commitPendingEdit();
        doc.concatSelectedNotesToClipboard();
    });
    addCommand(note, "saveConcatSelectedNotesToDisk", tr("Save Selected Notes as Text…"), {}, [this, &doc] {
        editor_->commitPendingEdit();
        doc.saveConcatSelectedNotesToDisk();
    });
    note->addSeparator();
    addCommand(note, "prevNote", tr("Previous Note"), QKeySequence(Qt::ALT | Qt::Key_Up),
               [&doc] { doc.myArrayController.selectPrevious(); });
    addCommand(note, "nextNote", tr("Next Note"), QKeySequence(Qt::ALT | Qt::Key_Down),
               [&doc] { doc.myArrayController.selectNext(); });
    connect(note, &QMenu::aboutToShow, this, &QtDocumentWindow::updateActions);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    const QString toggleTexts[3] = {tr("Editable Column"), tr("Creation Date Column"),
                                    tr("Modification Date Column")};
    for (int i = 0; i < 3; ++i) {
        // Qt flips a checkable action by itself before triggered is sent. toggleColumnVisibility
        // flips the toolbar button, and updateActions then sets the check mark from the button, so
        // the button decides.
        QAction* a =
            addCommand(view, kToggleNames[i], toggleTexts[i], {}, [this, i] { toggleColumnVisibility(i); });
        a->setCheckable(true);
    }
    view->addSeparator();
    QMenu* sort = view->addMenu(tr("Sort Notes"));
    NoteSortOrder& order = doc.noteSortOrder;
    addCommand(sort, "sortByTitleAscending", tr("By Title, Ascending"), {},
               [&order] { order.sortByTitleAscending(); });
    addCommand(sort, "sortByTitleDescending", tr("By Title, Descending"), {},
               [&order] { order.sortByTitleDescending(); });
    addCommand(sort, "sortByCategoryAscending", tr("By Category, Ascending"), {},
               [&order] { order.sortByCategoryAscending(); });
    addCommand(sort, "sortByCategoryDescending", tr("By Category, Descending"), {},
               [&order] { order.sortByCategoryDescending(); });
    addCommand(sort, "sortByCreationDateAscending", tr("By Creation Date, Ascending"), {},
               [&order] { order.sortByCreationDateAscending(); });
    addCommand(sort, "sortByCreationDateDescending", tr("By Creation Date, Descending"), {},
               [&order] { order.sortByCreationDateDescending(); });
    addCommand(sort, "sortByModificationDateAscending", tr("By Modification Date, Ascending"), {},
               [&order] { order.sortByModificationDateAscending(); });
    addCommand(sort, "sortByModificationDateDescending", tr("By Modification Date, Descending"), {},
               [&order] { order.sortByModificationDateDescending(); });
    // Qt runs the slots of a signal in the order they were connected. This second connection
    // therefore runs after the sort itself, and the indicator reads the new sort descriptors.
    for (QAction* a : sort->actions())
        connect(a, &QAction::triggered, this, [this] { updateSortIndicator(); });
    view->addSeparator();
    addCommand(view, "makeToolbarSearchFieldFirstResponder", tr("Search Notes"), QKeySequence::Find, [this] {
        searchField_->setFocus(Qt::ShortcutFocusReason);
        searchField_->selectAll();
    });
    connect(view, &QMenu::aboutToShow, this, &QtDocumentWindow::updateActions);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    addCommand(help, "about", tr("About Quillet"), {}, [this] {
        QMessageBox::about(this, tr("About Quillet"), tr("<b>Quillet</b><p>Free format notes</p>"));
    })->setMenuRole(QAction::AboutRole);
    addCommand(help, "aboutQt", tr("About Qt"), {}, [] {
        QApplication::aboutQt();
    })->setMenuRole(QAction::AboutQtRole);
}

// --- Set-up ---------------------------------------------------------------------------------

void QtDocumentWindow::setUpWindow() {
    // Everything between the two applyingLayout_ lines counts as set-up and not as the user's
    // work. The change count is cleared after the category and layout steps, so whatever they
    // recorded does not leave a freshly opened document marked as edited. The indicator, title and
    // editor come last, as they read the state these steps leave behind.
    Document& doc = *document_;
    applyingLayout_ = true;
    doc.addCategoryIfCategoryIsEmpty();
    applyStoredLayout();
    doc.noteSortOrder.assignSortPrototype();
    doc.noteFilter.setPrevFilterInaction(true);
    doc.noteFilter.showSearchInfoView(false);
    doc.updateChangeCount(ChangeType::Cleared);
    applyingLayout_ = false;
    updateSortIndicator();
    updateTitle();
    showSelectedNote();
    // The focus is set from the document's queue, after the set-up is over. The window may be gone
    // by the time this runs, so the lambda holds a QPointer and checks it.
    doc.mainQueue().post([w = QPointer<QtDocumentWindow>(this)] {
        if (w && w->searchField_->isEnabled()) w->searchField_->setFocus(Qt::OtherFocusReason);
    });
}

// Applies the layout record if the document has one, and otherwise the separate rectangles, if
// their flags are set. With neither, the designed layout stays. The window frame goes first
// because applyPaneFrames measures the window's width.
void QtDocumentWindow::applyStoredLayout() {
    Document& doc = *document_;
    if (const RecordPtr& layout = doc.myOSXDictionary) {
        // A missing key gives a rectangle of zeros, which applyWindowFrame and applyPaneFrames
        // take to mean that nothing was stored.
        auto rect = [&](std::string_view k) {
            const Rect* r = layout->get(k).asRect();
            return r ? *r : Rect{};
        };
        applyWindowFrame(rect("windowFrame"));
        applyPaneFrames(rect("splitLeftFrame"), rect("splitRightFrame"));
        // Sizes go before visibilities. setColumnHidden remembers the current width only for a
        // column that has none yet, so a column stored as hidden keeps its stored width and not
        // the default one.
        applyColumnSize(layout->get("columnSizes").asList());
        applyColumnVisibility(layout->get("columnVisibilities").asList());
        if (const std::string* column = layout->get("latestOrderedColumn").asString()) {
            doc.latestOrderedColumn = *column;
            doc.latestOrderedColumnAscending = layout->get("latestOrderedColumnAscending").toBool();
            doc.noteSortOrder.orderByColumnWithidentifierAscending(doc.latestOrderedColumn,
                                                                   doc.latestOrderedColumnAscending);
        }
    } else if (doc.useMyWinRect) {
        applyWindowFrame(doc.myWinRectToUse);
        if (doc.useMyTableRect)
            applyPaneFrames(doc.myLeftViewRectToUse, doc.useMyNoteRect ? doc.myRightViewRectToUse : Rect{});
    }
}

// Places the window at a stored frame, moved onto a screen if needed, and remembers both the frame
// as stored and the geometry it led to. windowFrame compares the two later to tell whether the
// window has been moved.
void QtDocumentWindow::applyWindowFrame(Rect frame) {
    // A frame of no size (a key missing in the file) keeps the designed size.
    if (frame.width < 1 || frame.height < 1) return;
    // Turns the bottom-left origin into Qt's top-left one. On a screen 1080 high, a frame with y
    // 100 and height 700 gets its top at 1080 - 100 - 700 = 280. windowFrame reverses this: 1080 -
    // 280 - 700 = 100.
    QRect g(static_cast<int>(std::lround(frame.x)),
            static_cast<int>(std::lround(mainScreenHeight() - frame.y - frame.height)),
            static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
    // A frame on no screen (the file was last saved with another display) goes onto the nearest.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        QScreen* nearest = screens.front();
        long best = -1;
        for (QScreen* s : screens) {
            const QRect a = s->availableGeometry();
            const QRect overlap = a.intersected(g);
            // An overlap scores its area and no overlap scores the negative distance between the
            // centers. A screen sharing 400 by 300 pixels scores 120000 and one that is 900 away
            // scores -900, so a screen that shows part of the frame wins over one that shows none.
            long score = overlap.isEmpty() ? -static_cast<long>((a.center() - g.center()).manhattanLength())
                                           : static_cast<long>(overlap.width()) * overlap.height();
            if (best == -1 || score > best) {
                best = score;
                nearest = s;
            }
        }
        const QRect a = nearest->availableGeometry();
        if (!a.intersects(g) || !a.contains(g)) {
            // The size is cut down before the position is clamped: a window larger than the screen
            // would put the upper limit below the lower one, which std::clamp does not allow. The
            // + 1 is there because QRect::right() is the last pixel inside. On a screen from 0 to
            // 1919, a window 1100 wide with its left edge at 1800 moves to 1919 - 1100 + 1 = 820.
            g.setWidth(std::min(g.width(), a.width()));
            g.setHeight(std::min(g.height(), a.height()));
            g.moveLeft(std::clamp(g.left(), a.left(), a.right() - g.width() + 1));
            g.moveTop(std::clamp(g.top(), a.top(), a.bottom() - g.height() + 1));
        }
    }
    setGeometry(g);
    appliedFrame_ = frame;
    appliedGeometry_ = g;
}

// A left width below 1 means no stored panes, and the designed split stays. A missing right width
// is filled with what the window leaves beside the left pane and the handle. The rectangles are
// remembered as they came, with their fractions, for the split frame methods to give back.
void QtDocumentWindow::applyPaneFrames(Rect left, Rect right) {
    if (left.width < 1) return;
    const int total = std::max(1, width() - splitter_->handleWidth());
    const int leftWidth = static_cast<int>(std::lround(left.width));
    const int rightWidth = right.width >= 1 ? static_cast<int>(std::lround(right.width)) : total - leftWidth;
    splitter_->setSizes({leftWidth, rightWidth});
    appliedPanes_ = std::make_pair(left, right);
}

// Entries that are not maps or name an unknown column are skipped, and the rest still apply. Must
// run with applyingLayout_ set: otherwise each resizeSection would count as a resize by the user.
void QtDocumentWindow::applyColumnSize(const ListPtr& sizes) {
    if (!sizes) return;
    QHeaderView* header = table_->horizontalHeader();
    for (const Value& item : sizes->items) {
        const RecordPtr e = item.asMap();
        if (!e) continue;
        const int column = NoteTableModel::columnOfIdentifier(e->stringForKey("name").value_or(""));
        if (column < 0) continue;
        const float size = e->floatForKey("size");
        // The header takes whole pixels and no less than its minimum, while appliedWidths_ keeps
        // the exact value. A stored 119.6 shows as 120 and is written back as 119.6. A stored 10
        // shows as 24, no longer matches, and is written back as 24.
        header->resizeSection(column,
                              std::max(header->minimumSectionSize(), static_cast<int>(std::lround(size))));
        appliedWidths_[static_cast<std::size_t>(column)] = size;
    }
}

void QtDocumentWindow::applyColumnVisibility(const ListPtr& visibilities) {
    if (!visibilities) return;
    for (const Value& item : visibilities->items) {
        const RecordPtr e = item.asMap();
        if (!e) continue;
        const std::string name = e->stringForKey("name").value_or("");
        const int column = NoteTableModel::columnOfIdentifier(name);
        if (column < 0) continue;
        const bool hidden = e->boolForKey("hidden");
        // The toolbar buttons say "shown" where the file says "hidden", hence the negation. The
        // name and category columns have no button, so for them only the header changes.
        setColumnHidden(name.c_str(), hidden);
        for (int s = 0; s < 3; ++s) {
            if (name == kSegmentColumns[s]) segments_[static_cast<std::size_t>(s)]->setChecked(!hidden);
        }
    }
}

// --- Layout written back ------------------------------------------------------------------------

Rect QtDocumentWindow::windowFrame() const {
    const QRect g = geometry();
    if (appliedFrame_ && g == appliedGeometry_) return *appliedFrame_;
    return {static_cast<double>(g.x()), static_cast<double>(mainScreenHeight() - g.y() - g.height()),
            static_cast<double>(g.width()), static_cast<double>(g.height())};
}

// The stored pane counts only while neither the handle nor the window has moved, since a resized
// window also changes the panes. Otherwise the current splitter sizes are measured.
Rect QtDocumentWindow::splitLeftFrame() const {
    if (appliedPanes_ && !panesMoved_ && geometry() == appliedGeometry_) return appliedPanes_->first;
    const QList<int> sizes = splitter_->sizes();
    return {0, 0, static_cast<double>(sizes.value(0)), static_cast<double>(splitter_->height())};
}

Rect QtDocumentWindow::splitRightFrame() const {
    // Needs one check more than the left pane: applyPaneFrames may have been given no right
    // rectangle, and then the measured one is returned.
    if (appliedPanes_ && !panesMoved_ && geometry() == appliedGeometry_ && appliedPanes_->second.width >= 1)
        return appliedPanes_->second;
    const QList<int> sizes = splitter_->sizes();
    return {static_cast<double>(sizes.value(0) + splitter_->handleWidth()), 0,
            static_cast<double>(sizes.value(1)), static_cast<double>(splitter_->height())};
}

// Lists the columns in the order they stand on screen. A width from the file is written back
// exactly when, rounded, it equals the width shown; otherwise the header's whole number is used.
ListPtr QtDocumentWindow::getColumnSize() const {
    auto list = ValueList::make();
    const QHeaderView* header = table_->horizontalHeader();
    for (int visual = 0; visual < NoteTableModel::ColumnCount; ++visual) {
        const int column = header->logicalIndex(visual);
        const auto& applied = appliedWidths_[static_cast<std::size_t>(column)];
        // A hidden section reports no size; its width is kept for when it shows again.
        const int width = header->isSectionHidden(column) ? static_cast<int>(std::lround(applied.value_or(0)))
                                                          : header->sectionSize(column);
        const float size = applied && static_cast<int>(std::lround(*applied)) == width
                               ? *applied
                               : static_cast<float>(width);
        list->items.push_back(
            Value::map(entry({{"name", Value::string(std::string(NoteTableModel::columnIdentifier(column)))},
                              {"size", Value::real(size, true)}})));
    }
    return list;
}

// The header is asked, not the toolbar buttons, so the name and category columns are covered too.
// The order matches that of getColumnSize.
ListPtr QtDocumentWindow::getColumnVisibility() const {
    auto list = ValueList::make();
    const QHeaderView* header = table_->horizontalHeader();
    for (int visual = 0; visual < NoteTableModel::ColumnCount; ++visual) {
        const int column = header->logicalIndex(visual);
        list->items.push_back(
            Value::map(entry({{"name", Value::string(std::string(NoteTableModel::columnIdentifier(column)))},
                              {"hidden", Value::boolean(header->isSectionHidden(column))}})));
    }
    return list;
}

void QtDocumentWindow::scrollListViewToBottom() {
    table_->scrollToBottom();
}

// --- Filter window --------------------------------------------------------------------------------

Rect QtDocumentWindow::splitViewFrame() const {
    return toRect(splitter_->geometry());
}
// The layout gives the split view the room the bar leaves.
void QtDocumentWindow::setSplitViewFrame(Rect) {}
void QtDocumentWindow::setSplitViewNeedsDisplay() {
    splitter_->update();
}
void QtDocumentWindow::setWindowNeedsDisplay() {
    update();
}

// The text is read from the filter on every call, before the bar is shown, so the bar does not
// come up with the words of an earlier filter.
void QtDocumentWindow::setSearchInfoBarHidden(bool hidden) {
    infoLabel_->setText(QString::fromStdString(document_->noteFilter.usedFilterDisplay()));
    infoBar_->setVisible(!hidden);
}

void QtDocumentWindow::makeNoteViewFirstResponder() {
    editor_->makeNoteViewFirstResponder();
}

// --- Columns ----------------------------------------------------------------------------------------

void QtDocumentWindow::setColumnHidden(const char* identifier, bool hidden) {
    const int column = NoteTableModel::columnOfIdentifier(identifier);
    if (column < 0) return;
    QHeaderView* header = table_->horizontalHeader();
    // The width has to be noted before hiding, as a hidden section reports 0. A width that is
    // already remembered stays, because it is the exact stored value.
    if (hidden && !header->isSectionHidden(column) && !appliedWidths_[static_cast<std::size_t>(column)])
        appliedWidths_[static_cast<std::size_t>(column)] = static_cast<float>(header->sectionSize(column));
    // The old value is restored rather than set to false, because setUpWindow calls this with the
    // flag already on and still needs it afterwards.
    const bool was = applyingLayout_;
    applyingLayout_ = true;  // showing or hiding is not a resize by the user
    table_->setColumnHidden(column, hidden);
    applyingLayout_ = was;
}

// Applies all three buttons without asking which was clicked; for the two unchanged ones this
// repeats the state they already have.
void QtDocumentWindow::columnVisibilityClicked() {
    for (int s = 0; s < 3; ++s)
        setColumnHidden(kSegmentColumns[s], !segments_[static_cast<std::size_t>(s)]->isChecked());
    document_->markEdited();
    updateActions();
}

// The button flips at once and the column follows from the queue. The queued step reads the button
// when it runs instead of carrying a value along, so two quick toggles end in the state of the
// last one. The QPointer covers a window closed in between.
void QtDocumentWindow::toggleColumnVisibility(int segment) {
    QToolButton* b = segments_[static_cast<std::size_t>(segment)];
    b->setChecked(!b->isChecked());
    document_->mainQueue().post([w = QPointer<QtDocumentWindow>(this), segment] {
        if (!w) return;
        w->setColumnHidden(kSegmentColumns[segment],
                           !w->segments_[static_cast<std::size_t>(segment)]->isChecked());
        w->updateActions();
    });
    updateActions();
}

// --- Order ------------------------------------------------------------------------------------------

void QtDocumentWindow::headerClicked(int column) {
    Document& doc = *document_;
    const std::string id(NoteTableModel::columnIdentifier(column));
    const auto prototype = doc.noteSortOrder.sortDescriptorPrototype(id);
    if (!prototype) return;
    // A second click on the same header turns the order round.
    const auto& current = doc.myArrayController.sortDescriptors();
    // A new column starts with its prototype's direction. If that is ascending, clicking the same
    // header again gives descending and a third click ascending. The direction is worked out
    // first, before the sort calls can change the descriptors it is read from.
    bool ascending = prototype->ascending;
    if (!current.empty() && current.front().key == prototype->key) ascending = !current.front().ascending;
    // Committed before sorting, so that a title still being typed counts in the new order.
    editor_->commitPendingEdit();
    doc.noteSortOrder.orderByColumnWithidentifierAscending(id, ascending);
    doc.noteSortOrder.selectedTableColumnWithidentifierAscending(id, ascending);
    updateSortIndicator();
}

// Finds the column whose prototype has the key of the first sort descriptor, and points the arrow
// at it. Without a descriptor or a matching column the arrow is hidden. It reads the list's real
// state, so it serves header clicks, menu commands and the stored order alike.
void QtDocumentWindow::updateSortIndicator() {
    QHeaderView* header = table_->horizontalHeader();
    const auto& current = document_->myArrayController.sortDescriptors();
    int column = -1;
    if (!current.empty()) {
        for (int c = 0; c < NoteTableModel::ColumnCount; ++c) {
            const auto p =
                document_->noteSortOrder.sortDescriptorPrototype(NoteTableModel::columnIdentifier(c));
            if (p && p->key == current.front().key) column = c;
        }
    }
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column,
                                 current.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// --- Selection --------------------------------------------------------------------------------------

void QtDocumentWindow::tableSelectionChanged() {
    if (syncingSelection_) return;
    IndexSet rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(index.row()));
    }
    // selectedRows promises no order, while selectionChanged joins neighboring rows on the
    // assumption that the indexes ascend.
    std::sort(rows.begin(), rows.end());
    syncingSelection_ = true;
    // Must come before the list's selection moves, while the edited note is still the selected
    // one.
    editor_->commitPendingEdit();
    const bool changed = document_->myArrayController.setSelectionIndexes(std::move(rows));
    syncingSelection_ = false;
    if (changed) showSelectedNote();
}

void QtDocumentWindow::selectionChanged() {
    if (syncingSelection_) return;
    // The list moved its selection (a new note, a deletion, previous or next): the table follows.
    syncingSelection_ = true;
    QItemSelection selection;
    // The ranges reach across all columns because select() is not told to extend to rows, and
    // selectedRows counts a row only when each of its columns is selected.
    const int columns = model_->columnCount() - 1;
    const IndexSet& rows = document_->myArrayController.selectionIndexes();
    const int rowCount = model_->rowCount();
    // Joins neighboring rows into one range, which keeps a large selection cheap. Rows 2, 3, 4 and
    // 7 become the ranges 2 to 4 and 7 to 7. A run whose last row lies past the model's end is
    // left out as a whole.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        if (static_cast<int>(rows[j]) < rowCount)
            selection.select(model_->index(static_cast<int>(rows[i]), 0),
                             model_->index(static_cast<int>(rows[j]), columns));
        i = j + 1;
    }
    QItemSelectionModel* sm = table_->selectionModel();
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty() && static_cast<int>(rows.front()) < rowCount) {
        const QModelIndex current = model_->index(static_cast<int>(rows.front()), 0);
        // NoUpdate moves the current row without touching the selection just made; the default
        // would reduce several selected rows to one.
        sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        table_->scrollTo(current);
    }
    syncingSelection_ = false;
    showSelectedNote();
}

// Ignores which rows changed and compares the selected record with the shown one by identity. Only
// the editable state is refreshed: loading the text again from here could disturb the typing that
// caused the report.
void QtDocumentWindow::rowsChanged(std::size_t, std::size_t) {
    // A lock or title changed elsewhere: the editor's state follows.
    const RecordArray selected = document_->myArrayController.selectedObjects();
    if (selected.size() == 1 && selected.front() == editor_->shownNote())
        editor_->setEditable(selected.front()->boolForKey(key::isEditable));
}

// The editor shows a note only when exactly one is selected. With none or several it gets null and
// is made read-only.
void QtDocumentWindow::showSelectedNote() {
    const RecordArray selected = document_->myArrayController.selectedObjects();
    const RecordPtr note = selected.size() == 1 ? selected.front() : nullptr;
    editor_->showNote(note);
    editor_->setEditable(note && note->boolForKey(key::isEditable));
    updateActions();
}

// Stamps the first selected note with the document's current time and then reports it, in that
// order, so a list sorted by modification date sees the new value. The selection is held in a
// local array, which stays as it is if the report rearranges the list.
void QtDocumentWindow::theNoteHasChanged() {
    document_->markEdited();
    updateTitle();
    const RecordArray selected = document_->myArrayController.selectedObjects();
    if (!selected.empty()) {
        selected.front()->set(key::modificationDate, Value::date(document_->now().seconds));
        document_->myArrayController.objectDidChange(*selected.front());
    }
}

// --- Dropped files -----------------------------------------------------------------------------------

void QtDocumentWindow::dropFiles(const QStringList& paths) {
    Document& doc = *document_;
    for (const QString& dropped : paths) {
        // Cleaning the path removes a trailing slash. An .rtfd is a folder, and "Letter.rtfd/"
        // would otherwise have an empty suffix and be turned away as a file without an extension.
        const QFileInfo info(QDir::cleanPath(dropped));
        const QString extension = info.suffix();
        // The lower-case form is for comparing, so "NOTES.TXT" is imported too; the alert quotes
        // the extension as the file has it.
        const QString lower = extension.toLower();
        if (lower == "txt" || lower == "text" || lower == "rtf" || lower == "rtfd") {
            doc.addNoteFromFile(info.filePath().toStdString());
            continue;
        }
        AlertRequest alert;
        alert.buttons = {"OK"};
        alert.style = AlertStyle::Warning;
        if (extension.isEmpty()) {
            alert.messageText = "Files without an extension can't be handled";
            alert.informativeText =
                "The Dropped file has not an extension specifying the kind of data inside\nHandled files "
                "are: .txt "
                ".text .rtf .rtfd";
        } else {
            alert.messageText = "This kind of files can't be handled";
            alert.informativeText = "The Dropped file has extension: " + extension.toStdString() +
                                    "\nHandled files are: .txt .text .rtf .rtfd";
        }
        // The alert does not hold up the other files.
        doc.alerts().beginSheet(alert, static_cast<DocumentWindow*>(this), [](int) {});
    }
}

// --- Edit menu --------------------------------------------------------------------------------------

bool QtDocumentWindow::editorHasFocus() const {
    return noteView_->hasFocus() && noteView_->document() != nullptr;
}

// There are two undo histories. While the note text has focus and can undo, its own typing history
// goes first; otherwise the document's undo manager is used. updateActions names the command by
// the same test, so the two must change together.
void QtDocumentWindow::editUndo() {
    if (editorHasFocus() && noteView_->document()->isUndoAvailable()) {
        noteView_->undo();
    } else if (document_->undoManager()->canUndo()) {
        // Pending text is put into the note before the document's undo runs, so it is not left
        // behind in the editor.
        editor_->commitPendingEdit();
        document_->undoManager()->undo();
    }
    updateActions();
}

void QtDocumentWindow::editRedo() {
    if (editorHasFocus() && noteView_->document()->isRedoAvailable()) {
        noteView_->redo();
    } else if (document_->undoManager()->canRedo()) {
        document_->undoManager()->redo();
    }
    updateActions();
}

// Calls the slot by name, so one command serves the line edits, the text view and, for
// "selectAll", the table. A widget without such a slot is left alone. The focus must lie inside
// this window, as another window's widget may hold it.
void QtDocumentWindow::forwardToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && window()->isAncestorOf(focus)) QMetaObject::invokeMethod(focus, slot);
}

// Brings every command and the title in line with the current state. It runs each time the event
// loop is about to wait, so it must stay cheap, and a repeat with nothing changed must set the
// same values.
void QtDocumentWindow::updateActions() {
    Document& doc = *document_;
    const ArrayController& list = doc.myArrayController;
    const RecordArray selected = list.selectedObjects();
    UndoManager& undo = *doc.undoManager();
    const bool typing = editorHasFocus();
    const QTextDocument* text = noteView_->document();
    if (QAction* a = action("undo")) {
        const bool editorUndo = typing && text->isUndoAvailable();
        a->setEnabled(editorUndo || undo.canUndo());
        a->setText(editorUndo ? tr("Undo Typing") : QString::fromStdString(undo.undoMenuItemTitle()));
    }
    if (QAction* a = action("redo")) {
        const bool editorRedo = typing && text->isRedoAvailable();
        a->setEnabled(editorRedo || undo.canRedo());
        a->setText(editorRedo ? tr("Redo Typing") : QString::fromStdString(undo.redoMenuItemTitle()));
    }
    // canRemove stands for "something is selected" and switches all the commands that work on
    // selected notes.
    const bool any = list.canRemove();
    for (const char* name : {"copyNote", "copyNoteTextOnly", "duplicateNote", "removeSelectedNotes",
                             "concatSelectedNotesToClipboard", "saveConcatSelectedNotesToDisk"}) {
        if (QAction* a = action(name)) a->setEnabled(any);
    }
    action("prevNote")->setEnabled(list.canSelectPrevious());
    action("nextNote")->setEnabled(list.canSelectNext());
    QAction* lock = action("preventEditing");
    lock->setEnabled(any);
    // The text names what the command will do to the first selected note, the one it toggles. With
    // nothing selected it reads "Prevent Editing" and is disabled.
    lock->setText(selected.empty() || selected.front()->boolForKey(key::isEditable) ? tr("Prevent Editing")
                                                                                    : tr("Allow Editing"));
    // setChecked does not send triggered, so copying the buttons' state here does not run the
    // toggle commands.
    for (int s = 0; s < 3; ++s)
        action(kToggleNames[s])->setChecked(segments_[static_cast<std::size_t>(s)]->isChecked());
    updateTitle();
}

// --- Title, saving, closing -------------------------------------------------------------------------

void QtDocumentWindow::updateTitle() {
    const QString name = path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
    const QString title = name + QStringLiteral("[*] — Quillet");
    if (windowTitle() != title) setWindowTitle(title);
    const bool edited = document_->isDocumentEdited() || editor_->hasPendingEdit();
    if (isWindowModified() != edited) setWindowModified(edited);
}

bool QtDocumentWindow::save() {
    if (path_.isEmpty()) return saveAs();
    return saveTo(path_);
}

// Returns false when the user cancels, which confirmClose takes as a reason to keep the window
// open.
bool QtDocumentWindow::saveAs() {
    QString proposed = path_.isEmpty() ? tr("Untitled.quilx") : path_;
    QString path =
        QFileDialog::getSaveFileName(this, tr("Save As"), proposed, QtDocumentController::fileDialogFilter());
    if (path.isEmpty()) return false;
    // Only a name without any suffix gets the extension: "Ideas" becomes "Ideas.quilx", while
    // "Ideas.v2" stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".quilx");
    return saveTo(path);
}

// Pending text is committed first so that it is in the file. The path and the change count are
// touched only after a successful write, so a failed Save As leaves the document under its old
// name and still marked as edited.
bool QtDocumentWindow::saveTo(const QString& path) {
    editor_->commitPendingEdit();
    std::string error;
    if (!document_->writeToFile(path.toStdString(), error)) {
        QMessageBox box(QMessageBox::Critical, tr("Quillet"),
                        tr("The document “%1” could not be saved.").arg(QFileInfo(path).fileName()),
                        QMessageBox::Ok, this);
        box.setInformativeText(QString::fromStdString(error));
        box.exec();
        return false;
    }
    path_ = path;
    document_->updateChangeCount(ChangeType::Cleared);
    updateTitle();
    return true;
}

// Tells whether the window may close. The commit comes before the test for edits, as text still in
// the editor would otherwise be dropped without a question.
bool QtDocumentWindow::confirmClose() {
    editor_->commitPendingEdit();
    if (!document_->isDocumentEdited()) return true;
    AlertRequest alert;
    const QString name = path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
    alert.messageText =
        tr("Do you want to save the changes made to the document “%1”?").arg(name).toStdString();
    alert.informativeText = tr("Your changes will be lost if you don’t save them.").toStdString();
    alert.buttons = {"Save", "Don't Save", "Cancel"};
    const int answer = document_->alerts().runModal(alert);
    // The answers follow the order of alert.buttons: the first saves, the second closes without
    // saving, and anything else keeps the window open. A save that fails or is canceled returns
    // false and keeps it open too.
    if (answer == kAlertFirstButtonReturn) return save();
    return answer == kAlertSecondButtonReturn;
}

void QtDocumentWindow::closeEvent(QCloseEvent* event) {
    if (confirmClose())
        event->accept();
    else
        event->ignore();
}

bool QtDocumentWindow::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    // Done once, at the first show. Doing it again at a later show would take a place the user
    // chose for the stored one, and windowFrame would then save the old frame. The zero timer
    // waits until control is back in the event loop.
    if (e->type() == QEvent::Show && appliedFrame_ && !shownOnce_) {
        shownOnce_ = true;
        // Where the window system put the stored frame: while the window stays there, the
        // stored frame is what is saved again.
        QTimer::singleShot(0, this, [this] { appliedGeometry_ = geometry(); });
    }
    // Either event can come first, so the flag makes sure that firstPaint is sent once. The base
    // class has already handled the event by then.
    if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) {
        if (!painted_) {
            painted_ = true;
            emit firstPaint();
        }
    }
    return handled;
}

}  // namespace quillet
