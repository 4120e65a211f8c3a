/*
 * Builds one document's window and carries events between its widgets and the DocumentSession.
 * Menu commands, header clicks and table selections pass through runCommand, which writes the
 * pending edit into the note before the command changes anything. The note list answers through
 * the listener methods, which bring the table and the editor up to date. DocumentWindowController
 * reaches the widgets through view adapters owned here, so the adapters are made before it and
 * outlive it. Saving is handed to the lifecycle, which reports back later; closing may therefore
 * take two close events, with closing_ and closeApproved_ holding the state between them.
 */
#include "gui/window/MainWindow.h"
#include "gui/platform/ClearButton.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "core/storage/Records.h"
#include "core/util/CivilDate.h"
#include "core/window/DocumentTableColumns.h"
#include "core/window/DocumentWindowController.h"
#include "core/window/EditorCommands.h"
#include "core/window/FrameGeometry.h"
#include "core/window/MenuValidation.h"
#include "core/window/NoteLinks.h"
#include "core/window/SearchBarText.h"
#include "core/window/SelectionMemory.h"
#include "core/window/WindowKeys.h"
#include "gui/app/DocumentManager.h"
#include "gui/category/CategoryMenuBinder.h"
#include "gui/category/CategoryPanel.h"
#include "gui/category/CategorySheetDialog.h"
#include "gui/category/DocumentCategories.h"
#include "gui/editor/FindReplaceBar.h"
#include "gui/editor/FormatBar.h"
#include "gui/editor/FormatMenu.h"
#include "gui/editor/NotePrinter.h"
#include "gui/editor/SpellChecker.h"
#include "gui/platform/SystemFonts.h"
#include "gui/platform/Translations.h"
#include "gui/platform/WindowHandles.h"
#include "gui/shell/ApplicationIcon.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/ConflictCopiesPrompt.h"
#include "gui/shell/RestoreFromBackupDialog.h"
#include "gui/shell/SaveProblemBar.h"
#include "gui/text/NoteMime.h"
#include "gui/text/NoteTextEdit.h"
#include "gui/window/CategoryLabelDelegate.h"
#include "gui/window/DocumentInfoPanel.h"
#include "gui/window/ImportExportCommands.h"
#include "gui/window/NoteEditorWidget.h"
#include "gui/window/NoteTableModel.h"
#include "gui/window/NoteTableView.h"
#include "gui/window/WidgetViews.h"

// The resources of a static library are registered by hand (outside any namespace).
static void initQuilletResources() {
    Q_INIT_RESOURCE(quillet);
}

namespace quillet::gui {

namespace {

// A menu title the window makes as it goes ("Undo Add Note"): its first letter is its mnemonic,
// an ampersand of its own stays one.
QString withMnemonic(QString title) {
    // The doubling has to come first, or it would also double the mnemonic's ampersand. "Undo R&D"
    // becomes "&Undo R&&D", which a menu shows as "Undo R&D" with the U underlined.
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title.isEmpty() ? title : QLatin1Char('&') + title;
}

}  // namespace

namespace {
// In the order of the toolbar segments: buildMenus uses one index for the name, the menu text and
// the segment constant, so the three lists must keep the same order.
constexpr const char* kToggleNames[3] = {"toggleEditableVisibility", "toggleDataCreationVisibility",
                                         "toggleDataModificationVisibility"};

// Designed layout of a new document.
constexpr int kDefaultWidth = 1100, kDefaultHeight = 700, kDefaultLeftWidth = 524;
// One width for each model column, 506 in all. The two 116s are lower limits: buildWidgets widens
// the date columns where the locale and the font need more.
constexpr int kDefaultColumnWidths[NoteTableModel::ColumnCount] = {24, 166, 84, 116, 116};

// "Undo Add Note": the action names the core gives are catalog texts under "Undo".
QString undoMenuTitle(const std::string& name) {
    // Without an action name this is the bare word, which is also what the disabled item shows.
    // The name is translated on its own and then put into the translated pattern, so that a
    // language can place it where it belongs.
    return name.empty() ? QCoreApplication::translate("Undo", "Undo")
                        : QCoreApplication::translate("Undo", "Undo %1").arg(translatedText("Undo", name));
}

QString redoMenuTitle(const std::string& name) {
    return name.empty() ? QCoreApplication::translate("Undo", "Redo")
                        : QCoreApplication::translate("Undo", "Redo %1").arg(translatedText("Undo", name));
}

// `title` with the mnemonic letter `current` has, where the title has that letter too.
QString keepingMnemonic(const QString& title, const QString& current) {
    // Needed because validation supplies titles without a mnemonic. With the current text "Prevent
    // &Editing" and the new title "Allow Editing", the letter is E, found at index 6, and the
    // result is "Allow &Editing". The first match counts, in either case.
    const qsizetype amp = current.indexOf(QLatin1Char('&'));
    // No ampersand, or one with nothing after it, gives no letter to carry over; the title is then
    // returned as it came.
    if (amp < 0 || amp + 1 >= current.size()) return title;
    const qsizetype at = title.indexOf(current.at(amp + 1), 0, Qt::CaseInsensitive);
    if (at < 0) return title;
    QString out = title;
    out.insert(at, QLatin1Char('&'));
    return out;
}

// The core's keys are read as portable text, so that names such as "Ctrl" mean the same in every
// language. The length is passed along because a string_view need not end in a null character.
QKeySequence windowKey(std::string_view command) {
    const std::string_view keys = keysForCommand(command);
    return QKeySequence(QString::fromLatin1(keys.data(), static_cast<qsizetype>(keys.size())),
                        QKeySequence::PortableText);
}

}  // namespace

// The order of the steps is fixed by what each one uses: the menus bind to finished widgets, the
// adapters wrap them, the controller takes the adapters, and the set-up comes once the window
// listens to the note list. Until the controller is made windowController_ is null, so callbacks
// that may run earlier test it first.
MainWindow::MainWindow(std::unique_ptr<DocumentSession> document,
                       std::unique_ptr<DocumentLifecycle> lifecycle, FileWatcher& fileWatcher, QString path,
                       DocumentManager* controller)
    : document_(std::move(document)),
      lifecycle_(std::move(lifecycle)),
      path_(std::move(path)),
      controller_(controller) {
    // Has to run before buildWidgets, which loads an icon from the ":/icons" resources.
    initQuilletResources();
    setObjectName(QStringLiteral("QuilletDocumentWindow"));
    setWindowIcon(gui::applicationIcon());
    buildWidgets();
    buildMenus();

    // The frame adapter exists before the controller and also outlives it in the destructor. That
    // is why both of its callbacks test windowController_.
    frameView_ = std::make_unique<WidgetWindowFrame>(this);
    // The frame a window manager decorated late is the stored one again: a save writes it as read.
    frameView_->onPlaced = [this] {
        if (windowController_) windowController_->layoutSettled();
    };
    // The document holds the layout a save writes: it follows the window as it moves, once the
    // panes inside have been laid out.
    frameView_->onChanged = [this] {
        // A zero timer runs when control returns to the event loop, after the layout work of the
        // current event. With the window as its context, the call is dropped if the window is
        // destroyed before then.
        QTimer::singleShot(0, this, [this] {
            if (windowController_) windowController_->storeLayout();
        });
    };
    // Listed by section index, so that a column number of the header and an identifier of the core
    // name the same column.
    std::vector<std::string> identifiers;
    for (int c = 0; c < NoteTableModel::ColumnCount; ++c)
        identifiers.emplace_back(NoteTableModel::columnIdentifier(c));
    columnsView_ = std::make_unique<HeaderColumnsView>(table_->horizontalHeader(), std::move(identifiers));
    segmentsView_ = std::make_unique<ColumnSwitchesView>(segments_);
    searchFocus_ = std::make_unique<WidgetFocusTarget>(searchField_);
    noteScroll_ = std::make_unique<ScrollAreaView>(noteView_);
    tableScroll_ = std::make_unique<ScrollAreaView>(table_);
    categoryScroll_ = std::make_unique<ScrollAreaView>(categories_->sheetDialog()->table());
    infoPanel_ = std::make_unique<gui::DocumentInfoPanel>(*document_, categories_.get(), fileWatcher, this);
    // The bundle refers to objects this window owns and does not own them itself. They must stay
    // alive for as long as the controller does, which is why the destructor resets the controller
    // while the adapters still exist.
    DocumentWindowViews views{.window = *frameView_,
                              .splitView = *splitter_,
                              .tableColumns = *columnsView_,
                              .columnVisibilityToolbarControl = *segmentsView_,
                              .toolbarSearchField = searchFocus_.get(),
                              .infoWindow = infoPanel_.get(),
                              .noteScrollView = noteScroll_.get(),
                              .leftListView = tableScroll_.get(),
                              .categoryScrollView = categoryScroll_.get(),
                              .filterWindow = this,
                              .searchInfoBar = this,
                              .categoryMenus = categories_.get(),
                              .noteEditor = editor_,
                              .categoryViewNeedsDisplay = [this] {
                                  // Labels are drawn by the table's delegate, so a repaint of the
                                  // viewport is enough there; the panel below holds widgets of its
                                  // own and has to be refreshed.
                                  table_->viewport()->update();
                                  categoryPanel_->refresh();
                              }};
    windowController_ = std::make_unique<DocumentWindowController>(*document_, std::move(views));
    editorCommands_ = std::make_unique<EditorCommands>(*document_, windowController_->documentShowRule);
    splitter_->setSplitDelegate(&windowController_->splitViewDelegate());
    infoPanel_->followMainWindowChanges(*windowController_);
    // Registered under the DocumentWindow base pointer, the one that alerts are given as their
    // window. The base part may have another address than the whole object, so adding, removing
    // and looking up must all use the same cast.
    gui::WindowHandles::add(static_cast<const DocumentWindow*>(windowController_.get()), this);
    columnsView_->onUserResize = [this] { windowController_->tableDelegate().tableViewColumnDidResize(); };
    // Files dropped on the table take the same way in as the Import command, with the same
    // progress dialog and cancelling.
    windowController_->tableDelegate().importPaths = [this](std::vector<std::string> paths) {
        gui::runImport(this, *document_, std::move(paths));
    };
    // Comes after the controller is made, because selectionChanged uses it without a test, and
    // before the set-up, so that changes the set-up makes to the list reach the table and the
    // editor.
    document_->noteList.addListener(this);

    windowController_->setUpWindow();
    updateSortIndicator();
    // The notes selected when the window last closed, else the first one shown: the table
    // shows the selection the editor follows.
    selectRememberedNotes(document_->noteList, path_.isEmpty()
                                                   ? std::vector<RememberedNote>{}
                                                   : RememberedSelections().find(path_.toStdString()));
    // The same two steps that selectionChanged takes, done here directly so that the first display
    // does not depend on a change having been reported.
    selection_->mirror(document_->noteList.selectionIndexes(), *table_);
    showSelectedNote();
    updateTitle();

    // Titles, enabled states and the edited mark follow every event, without a timer.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { updateActions(); });

    // Saved in place after a pause, journaled within a second, watched for other programs' saves;
    // what fails in the background is said above the content without a dialog.
    problems_ = new gui::SaveProblemBar(centralWidget());
    // buildWidgets gave the central widget a vertical box layout, which the cast relies on. Index
    // 0 puts the bar above the filter bar and the split view.
    static_cast<QBoxLayout*>(centralWidget()->layout())->insertWidget(0, problems_);
    problems_->setActions([this] { return displayName(); }, [this] { return save(); },
                          [this] { return saveAs(); });
    lifecycle_->setDisplayName(displayName().toStdString());
    // Typed text stays in the editor until it is committed. Without this hook a background save or
    // journal entry would miss the latest keystrokes.
    lifecycle_->setBeforeSnapshot([this] { editor_->commitPendingEdit(); });
    lifecycle_->setListener(this);
    // The session ends: what is unsaved is saved or journaled before the answer.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { lifecycle_->finishNow(); });
    // Conflict copies a sync program left beside the file: offered now and whenever its folder changes.
    new gui::ConflictCopiesPrompt(*document_, centralWidget(), fileWatcher);
}

// Takes things down by hand in the reverse order of their use. Left to C++, the members would go
// first and the child widgets only afterwards, in the base class destructor, when the document
// they follow no longer exists. The list listener is removed before anything else, so that no step
// below calls back into a window half gone.
MainWindow::~MainWindow() {
    document_->noteList.removeListener(this);
    gui::WindowHandles::remove(static_cast<const DocumentWindow*>(windowController_.get()));
    // Built with the controller's documentShowRule, so it goes before the controller.
    editorCommands_.reset();
    windowController_.reset();
    // It was also built on *categories_, which is reset just below, so it cannot be left to the
    // widget tree.
    delete categoryPanel_;  // it follows the document's note list
    categoryPanel_ = nullptr;
    categories_.reset();
    delete table_;  // the model listens to the document's list; it goes before the document
    table_ = nullptr;
    // Cut off first, so that the lifecycle reports nothing to this window while it is being
    // destroyed.
    lifecycle_->setListener(nullptr);
    lifecycle_.reset();  // it follows the document's change count
}

// Makes the toolbar, the two panes and their connections. The controller does not exist yet: the
// callbacks set here read windowController_ when they run, not when they are made.
void MainWindow::buildWidgets() {
    // The sum of the two panes' minimums, so that the window cannot become too narrow to give each
    // pane its own.
    const int minimumWidth =
        DocumentWindowController::kMinLeftWidth + DocumentWindowController::kMinRightWidth;
    setMinimumSize(minimumWidth, 300);
    // A new window opens on the screen of the window in front (else the primary one), centred
    // and no larger than it; a stored frame replaces this at set-up.
    const QWidget* front = QApplication::activeWindow();
    const QScreen* screen = front ? front->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const Rect frame = newWindowFrame(kDefaultWidth, kDefaultHeight,
                                          rectFromQRect(screen->availableGeometry()), minimumWidth, 300);
        resize(int(frame.width), int(frame.height));
        move(int(frame.x), int(frame.y));
    } else {
        resize(kDefaultWidth, kDefaultHeight);
    }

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
        // Checked before the signal is connected, so the starting state does not count as the user
        // switching a column.
        b->setChecked(true);
        // Flat while off, sunken while on: the state reads at a glance in every style.
        b->setAutoRaise(true);
        b->setText(segmentTexts[i]);
        b->setAccessibleName(segmentNames[i]);
        b->setToolTip(tr("Show or hide the %1").arg(segmentNames[i].toLower()));
        b->setFocusPolicy(Qt::StrongFocus);
        // Toggled however the user toggled it: a click, the keyboard, a screen reader's toggle.
        connect(b, &QToolButton::toggled, this, [this] {
            // The controller sets these buttons too, and toggled fires for that as well. Without
            // the isSettingSelection test, its own change would come back as a click and switch
            // the columns again.
            if (!windowController_ || !segmentsView_ || segmentsView_->isSettingSelection()) return;
            windowController_->tableColumns().columnVisibilityClicked();
            updateActions();
        });
        segmentLayout->addWidget(b);
        // The index is the segment number: updateActions passes the checked states on in this
        // order, and the core's segment constants count the same way.
        segments_[static_cast<std::size_t>(i)] = b;
    }
    segments_[0]->setIcon(QIcon(QStringLiteral(":/icons/editableNo.svg")));
    segments_[0]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addWidget(segmentBox);
    // Made at this point because the category panel further down and the menus built later both
    // take it.
    categories_ = std::make_unique<gui::DocumentCategories>(*document_, this);
    connect(categories_.get(), &gui::DocumentCategories::categoryColumnNeedsDisplay, this,
            [this] { table_->viewport()->update(); });
    toolbar->addSeparator();
    actionPopup_ = new QComboBox(toolbar);
    actionPopup_->setObjectName(QStringLiteral("actionPopup"));
    toolbar->addWidget(actionPopup_);
    // An empty widget that takes all spare width, which pushes the search field to the far end of
    // the toolbar.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    searchField_ = new QLineEdit(toolbar);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(tr("Search"));
    searchField_->setAccessibleName(tr("Search"));
    enableNamedClearButton(searchField_, tr("Clear the search"));
    searchField_->setMinimumWidth(240);
    searchField_->setMaximumWidth(360);
    toolbar->addWidget(searchField_);
    // Escape clears the search; in an empty field it goes back to the notes.
    auto* clearSearch = new QAction(searchField_);
    clearSearch->setObjectName(QStringLiteral("clearSearch"));
    clearSearch->setShortcut(QKeySequence(Qt::Key_Escape));
    // Limits Escape to the time when the field itself has the focus. A window-wide shortcut would
    // take the key from every other control.
    clearSearch->setShortcutContext(Qt::WidgetShortcut);
    connect(clearSearch, &QAction::triggered, this, [this] {
        if (searchField_->text().isEmpty())
            table_->setFocus(Qt::ShortcutFocusReason);
        else
            searchField_->clear();
    });
    searchField_->addAction(clearSearch);
    // textChanged, unlike textEdited, also fires when the program clears the field. Escape, Show
    // All and a followed link rely on that to lift the search.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        document_->noteFilter.searchFieldChanged(text.toStdString());
        updateSearchBarText();
    });

    // The search-information bar above the split view.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    infoBar_ = new QFrame(central);
    infoBar_->setObjectName(QStringLiteral("searchInfoBar"));
    // The height is the filter's own constant, so the core and the layout agree on the room the
    // bar takes.
    infoBar_->setFixedHeight(static_cast<int>(NoteFilter::kSearchInfoBarHeight));
    infoBar_->setFrameShape(QFrame::StyledPanel);
    infoBar_->setAutoFillBackground(true);
    infoBar_->setBackgroundRole(QPalette::AlternateBase);
    infoBar_->setAccessibleName(tr("Filter"));
    auto* barLayout = new QHBoxLayout(infoBar_);
    barLayout->setContentsMargins(12, 0, 8, 0);
    infoLabel_ = new QLabel(infoBar_);
    // The sentence is made from what the user searched for: as plain text, a search for "<b>"
    // appears as typed instead of being read as markup.
    infoLabel_->setTextFormat(Qt::PlainText);
    barLayout->addWidget(infoLabel_, 1);
    auto* showAll = new QToolButton(infoBar_);
    showAll->setText(tr("Show All"));
    showAll->setAccessibleName(tr("Show all notes"));
    connect(showAll, &QToolButton::clicked, this, [this] {
        // Clearing the field runs the filter with an empty text through textChanged. The reset
        // that follows also lifts a chosen category, which the field knows nothing about.
        searchField_->clear();
        document_->noteFilter.showAllAndResetFilter();
    });
    barLayout->addWidget(showAll);
    column->addWidget(infoBar_);

    splitter_ = new SplitterView(central);
    splitter_->setObjectName(QStringLiteral("splitView"));
    column->addWidget(splitter_, 1);
    setCentralWidget(central);

    // Left pane: the note table above the category panel.
    auto* left = new QWidget(splitter_);
    // The pane and the table inside it get the same limits, so that the splitter cannot give the
    // pane a width the table would refuse.
    left->setMinimumWidth(DocumentWindowController::kMinLeftWidth);
    left->setMaximumWidth(DocumentWindowController::kMaxLeftWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* table = new NoteTableView(left);
    table->onDrop = [this](const QMimeData& mime, int row) { dropOnTable(mime, row); };
    table_ = table;
    table_->setObjectName(QStringLiteral("noteTable"));
    table_->setAccessibleName(tr("Notes"));
    // A child of the table, so that deleting the table in the destructor takes the model along
    // while the note list still exists.
    model_ = new NoteTableModel(document_->noteList, table_);
    table_->setModel(model_);
    auto* labels = new gui::CategoryLabelDelegate(table_);
    labels->followTableFontPreferences(&document_->userDefaults(), &document_->fontManager());
    // Titles and dates follow the table font as the labels do, and rows grow to fit it.
    auto applyTableFont = [this, labels] {
        // Runs once directly below and again whenever the label font changes. On the first run
        // columnsView_ is still null, so the widening is skipped; the starting widths are set
        // further down instead.
        const QFont font = qFontFromDescription(labels->tableFont());
        table_->setFont(font);
        // The taller of the table font and the window font decides, plus 4 pixels of air: heights
        // of 17 and 15 give rows of 21. Rows are fixed, so this default is the height of each one.
        table_->verticalHeader()->setDefaultSectionSize(
            std::max(QFontMetrics(font).height(), fontMetrics().height()) + 4);
        // A larger font widens the date columns to fit again (a layout change of the font, not
        // the user's: the document is not marked edited for it).
        if (columnsView_) {
            for (int c :
                 {int(NoteTableModel::CreationDateColumn), int(NoteTableModel::ModificationDateColumn)}) {
                // Columns are only widened here. One that the user has made wider than its dates
                // need keeps its width when the font changes.
                const int fit = dateColumnWidth(c);
                if (table_->horizontalHeader()->sectionSize(c) < fit)
                    columnsView_->setColumnWidth(NoteTableModel::columnIdentifier(c), fit);
            }
        }
        table_->viewport()->update();
    };
    connect(labels, &gui::CategoryLabelDelegate::tableFontChanged, table_->viewport(), applyTableFont);
    table_->setItemDelegateForColumn(NoteTableModel::CategoryColumn, labels);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are never edited in place; titles are changed in the title field of the right pane.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setAcceptDrops(true);
    table_->setDropIndicatorShown(false);
    table_->setMinimumWidth(DocumentWindowController::kMinLeftWidth);
    table_->setMaximumWidth(DocumentWindowController::kMaxLeftWidth);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    applyTableFont();
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    // Off until updateSortIndicator finds a column that matches the list's order.
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Equal to the narrowest designed column. A larger minimum would widen that column too, since
    // resizeSection keeps to this limit.
    header->setMinimumSectionSize(24);
    header->setHighlightSections(false);
    // The designed widths; the dates' columns as wide as the widest date of the locale and the
    // table font (a stored layout replaces them at set-up).
    for (int c = 0; c < NoteTableModel::ColumnCount; ++c) header->resizeSection(c, kDefaultColumnWidths[c]);
    // The larger value wins: a date that needs 90 pixels keeps the designed 116, one that needs
    // 140 gets 140.
    for (int c : {int(NoteTableModel::CreationDateColumn), int(NoteTableModel::ModificationDateColumn)})
        header->resizeSection(c, std::max(kDefaultColumnWidths[c], dateColumnWidth(c)));
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { runCommand([this, section] { headerClicked(section); }); });
    // The table's selection model mirrors the note list; what the user selects goes to the list.
    QItemSelectionModel* qtSelection = table_->selectionModel();
    selection_ = new NoteSelectionModel(model_, table_);
    table_->setSelectionModel(selection_);
    // setSelectionModel does not delete the model it replaces, so this is done by hand, once the
    // view has let go of it.
    delete qtSelection;
    // runCommand commits the text while the editor still shows the old note. Only then does the
    // list change its selection, which switches the editor to another one.
    selection_->onUserSelection = [this](IndexSet rows) {
        runCommand([this, &rows] { document_->noteList.setSelectionIndexes(std::move(rows)); });
    };

    // Right pane: the title field above the editor.
    auto* right = new QWidget(splitter_);
    right->setMinimumWidth(DocumentWindowController::kMinRightWidth);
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
    // Return in the title goes on to the body, so a new note can be typed without the mouse.
    connect(titleField_, &QLineEdit::returnPressed, this, [this] { editor_->focusNoteView(); });
    noteView_ = new gui::NoteTextEdit(right);
    noteView_->setObjectName(QStringLiteral("noteView"));
    noteView_->setAccessibleName(tr("Note text"));
    noteView_->setAcceptRichText(true);
    // Tab is a character in a note, so it does not leave the editor.
    noteView_->setTabChangesFocus(false);
    rightLayout->addWidget(noteView_, 1);
    editor_ = new NoteEditorWidget(titleField_, noteView_, this);
    editor_->onBodyEdited = [this] {
        windowController_->theNoteHasChanged();
        updateTitle();
    };
    editor_->onTitleEdited = [this] {
        // shownNote() is null while the editor shows no single note, and there is then no record
        // whose title could have changed.
        if (const RecordPtr& note = editor_->shownNote()) windowController_->noteTitleHasChanged(*note);
        updateTitle();
    };
    // The editor's ruler above it, its find bar below it, spelling and printing.
    editorWidgets_ = gui::mountEditorWidgets(*rightLayout, *noteView_);
    editor_->setRuler(editorWidgets_.formatBar);
    editor_->setSpellChecker(editorWidgets_.spellChecker);
    // Ctrl+L locks the note in this window; the find keys work wherever the focus is in it.
    editorWidgets_.formatBar->action(gui::FormatBar::Command::AlignLeft)->setShortcut({});
    for (FindPanelAction a :
         {FindPanelAction::ShowFindPanel, FindPanelAction::Next, FindPanelAction::Previous,
          FindPanelAction::SetFindString, FindPanelAction::Replace, FindPanelAction::ReplaceAll})
        editorWidgets_.findBar->action(a)->setShortcutContext(Qt::WindowShortcut);
    // Covers a title being typed. A change of note sends no such signal, so showSelectedNote sets
    // the name itself.
    connect(titleField_, &QLineEdit::textChanged, editorWidgets_.printer, &gui::NotePrinter::setDocumentName);

    categoryPanel_ = new gui::CategoryPanel(*categories_, left);
    leftLayout->addWidget(table_, 1);
    leftLayout->addWidget(categoryPanel_);
    splitter_->addWidget(left);
    splitter_->addWidget(right);
    // Extra width goes to the editor: the left pane has stretch 0 and keeps its size when the
    // window grows.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // The left pane shows every designed column.
    int columns = 0;
    // Summed from the header rather than from the designed widths, because the date columns may
    // have been widened above.
    for (int c = 0; c < NoteTableModel::ColumnCount; ++c) columns += header->sectionSize(c);
    // Room for the columns, the scroll bar, the frame on both sides and 2 pixels to spare. With
    // the designed 506, a scroll bar of 14 and a frame of 1 that is 506 + 14 + 2 + 2 = 524, just
    // the default. Wider date columns push it up, as far as the largest width allowed for the
    // pane.
    const int leftWidth =
        std::clamp(columns + table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth() + 2,
                   kDefaultLeftWidth, int(DocumentWindowController::kMaxLeftWidth));
    splitter_->setSizes({leftWidth, kDefaultWidth - leftWidth});

    setTabOrder(searchField_, table_);
    setTabOrder(table_, categoryPanel_->categoryPopup());
    setTabOrder(categoryPanel_->categoryPopup(), categoryPanel_->editButton());
    setTabOrder(categoryPanel_->editButton(), titleField_);
    // The formatting bar, while shown, between the title and the text it formats.
    QWidget* previous = titleField_;
    // Each control is chained to the one before it. If the bar had no controls, `previous` would
    // still be the title field, and Tab would lead straight to the note.
    for (QWidget* control : editorWidgets_.formatBar->tabOrder()) {
        setTabOrder(previous, control);
        previous = control;
    }
    setTabOrder(previous, noteView_);
    // "[[" in the text offers the document's titles; the link names the note by its creation date.
    noteView_->titlesFor = [this](const QString& typed) {
        // Stays empty, so that nothing is offered, while the list has no content.
        QStringList titles;
        const RecordArrayPtr notes = document_->noteList.content();
        if (!notes) return titles;
        for (const RecordPtr& n : notesForTitleCompletion(*notes, typed.toStdString(), 12))
            titles << QString::fromStdString(n->stringForKey(key::name).value_or(std::string()));
        // Notes may share a title. The limit of 12 applies to notes and comes before this step, so
        // two notes called "Ideas" leave one entry and the list may be shorter than 12.
        titles.removeDuplicates();
        return titles;
    };
    // An empty string means that no note has the title, so there is no address to link to.
    noteView_->linkForTitle = [this](const QString& title) {
        const RecordArrayPtr notes = document_->noteList.content();
        const RecordPtr n = notes ? noteTitled(*notes, title.toStdString()) : nullptr;
        return n ? QString::fromStdString(noteLinkAddress(*n)) : QString();
    };
}

// Returns what the column needs for both its dates and its heading, measured in the present fonts.
// It serves the starting widths as well as a change of the table font.
int MainWindow::dateColumnWidth(int column) const {
    // The widest date the column shows: two-digit days, months and hours, every month's name.
    const QFontMetrics cells(table_->font());
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        // The 28th exists in every month, February included, so each of the twelve dates is valid.
        // At 23:58 the day, the hour and the minutes all have two digits.
        const QDateTime when(QDate(2027, month, 28), QTime(23, 58));
        // Qt counts seconds from 1970 and the note's dates count from 2001, so the difference is
        // taken off before the model turns the value into text, as it does for real notes.
        const Value date = Value::date(double(when.toSecsSinceEpoch()) - kSecondsFrom1970To2001);
        widest = std::max(widest, cells.horizontalAdvance(NoteTableModel::dateText(date)));
    }
    const QStyle* style = table_->style();
    const int cellMargins = 2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 12;
    // The heading with its margins and the sort arrow.
    const QHeaderView* header = table_->horizontalHeader();
    const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int headerWidth = QFontMetrics(header->font()).horizontalAdvance(title) +
                            2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                            style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 12;
    // A translated heading can be wider than the dates: with 120 for the cells and 134 for the
    // heading, the column gets 134.
    return std::max(widest + cellMargins, headerWidth);
}

// Makes a command that belongs to the window and files it under its name. The name matters:
// updateActions looks up the command's validation by it, and action() finds it by it, so it has to
// be unique, as a second command of that name would take the first one's place in the map.
QAction* MainWindow::addCommand(QMenu* menu, const QString& name, const QString& text,
                                const QKeySequence& keys, std::function<void()> run) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!keys.isEmpty()) a->setShortcut(keys);
    // The callable is moved into the slot and run through runCommand, so no menu command has to
    // commit the editor's text itself.
    connect(a, &QAction::triggered, this, [this, run = std::move(run)] { runCommand(run); });
    menu->addAction(a);
    actions_[name] = a;
    return a;
}

void MainWindow::runCommand(const std::function<void()>& command) {
    // Every command sees the editor's last keystrokes in the note: the body is written here, once,
    // rather than by each command that reads or changes notes.
    editor_->commitPendingEdit();
    command();
}

// The window's own commands come before those of the format menu. The result can be null for an
// unknown name; code that uses it untested relies on buildMenus having added that command.
QAction* MainWindow::action(const QString& name) const {
    auto it = actions_.find(name);
    if (it != actions_.end()) return it->second;
    return formatMenu_ ? formatMenu_->action(name) : nullptr;
}

QTextEdit* MainWindow::noteView() const {
    return noteView_;
}

// Looks for a linked note in this window first and in the other windows afterwards, so a note that
// two open documents hold is shown here. Any other address goes to the workspace, and an alert
// tells when that fails.
void MainWindow::openLink(const QUrl& url) {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    if (isNoteLink(address)) {
        // The note in its window: this one, or that of another open document holding it.
        QList<MainWindow*> windows{this};
        if (controller_)
            for (MainWindow* w : controller_->windows())
                if (w != this) windows << w;
        for (MainWindow* w : windows) {
            const RecordArrayPtr notes = w->document_->noteList.content();
            if (const RecordPtr note = notes ? noteForLink(*notes, address) : nullptr) {
                w->showNoteFromLink(note);
                return;
            }
        }
        AlertRequest alert;
        alert.messageText = tr("The note this link leads to is in no open document.").toStdString();
        alert.informativeText =
            tr("It may have been deleted, or be in a document that is not open.").toStdString();
        alert.buttons = {"OK"};
        // The sheet only informs, so its answer is ignored.
        document_->alerts().beginSheet(alert, static_cast<DocumentWindow*>(windowController_.get()),
                                       [](AlertAnswer) {});
        return;
    }
    if (!document_->document().context().workspace.openURL(address)) {
        AlertRequest alert;
        alert.messageText = tr("The link “%1” could not be opened.").arg(url.toDisplayString()).toStdString();
        alert.informativeText =
            tr("Quillet opens web, mail and file addresses, and links to notes.").toStdString();
        alert.buttons = {"OK"};
        document_->alerts().beginSheet(alert, static_cast<DocumentWindow*>(windowController_.get()),
                                       [](AlertAnswer) {});
    }
}

// Runs in the window that holds the note, which need not be the one where the link was clicked.
// The filter is lifted only if it hides the note; a search that already shows it stays as it is.
void MainWindow::showNoteFromLink(const RecordPtr& note) {
    runCommand([this, &note] {
        const ArrangedObjects& shown = document_->noteList.arrangedObjects();
        if (std::find(shown.begin(), shown.end(), note) == shown.end()) {
            // Hidden by the search or the category: shown again with every note.
            searchField_->clear();
            document_->noteFilter.showAllAndResetFilter();
        }
        document_->noteList.setSelectedObjects({note});
    });
    // After the selection, so that the window comes to the front with the linked note already in
    // its editor.
    show();
    raise();
    activateWindow();
    editor_->focusNoteView();
}

// Uses the table, the find bar, the printer, the format bar and the categories, so it runs after
// buildWidgets. The controller and the editor commands are made later: the slots look them up when
// a command is chosen. Without an application shell, the entries it provides are left out.
void MainWindow::buildMenus() {
    // Many slots below keep a reference to this session, so document_ must stay the same object
    // for the life of the window.
    DocumentSession& doc = *document_;
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Commands with a standard key take it from QKeySequence, which follows the platform. The
    // others ask the core's key table by their name.
    addCommand(file, "newDocument", tr("&New"), QKeySequence::New, [this] {
        if (controller_) controller_->newDocument();
    });
    addCommand(file, "openDocument", tr("&Open…"), QKeySequence::Open, [this] {
        if (controller_) controller_->openDocument();
    });
    gui::ApplicationShell* shell = gui::ApplicationShell::instance();
    if (shell) {
        shell->addOpenRecentMenu(file, [this](const QString& path) {
            if (controller_) controller_->openFile(path);
        });
    }
    file->addSeparator();
    addCommand(file, "saveDocument", tr("&Save"), QKeySequence::Save, [this] { save(); });
    addCommand(file, "saveDocumentAs", tr("Save &As…"), windowKey("saveDocumentAs"), [this] { saveAs(); });
    addCommand(file, "revertDocumentToSaved", tr("Rever&t to Saved"), {}, [this] { revertToSaved(); });
    if (shell) {
        addCommand(file, "restoreFromBackup", tr("Restore From &Backup…"), {}, [this, shell] {
            gui::RestoreFromBackupDialog dialog(shell->backups(), path_.toStdString(), this);
            if (dialog.exec() != QDialog::Accepted || !controller_) return;
            if (const auto chosen = dialog.chosen()) controller_->openBackupCopy(*chosen);
        });
    }
    file->addSeparator();
    // Takes the text and the title from the editor itself, and so exports the note on display.
    addCommand(file, "exportNoteAsMarkdown", tr("Export Note as &Markdown…"), {},
               [this] { gui::exportNoteAsMarkdown(this, editor_->noteViewText(), titleField_->text()); });
    addCommand(file, "exportAllNotes", tr("&Export All Notes…"), {},
               [this, &doc] { gui::exportAllNotes(this, doc); });
    file->addSeparator();
    gui::addPrintActions(*file, *editorWidgets_.printer);
    file->addSeparator();
    addCommand(file, "performClose", tr("&Close"), QKeySequence::Close, [this] { close(); });
    // The role lets macOS move the item into the application menu, where its users look for Quit.
    // The About items further down have roles for the same reason.
    addCommand(file, "terminate", tr("&Quit"), windowKey("terminate"), [this] {
        if (controller_)
            controller_->quit();
        else
            close();
    })->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    addCommand(edit, "undo", tr("&Undo"), QKeySequence::Undo, [this] { editUndo(); });
    addCommand(edit, "redo", tr("&Redo"), QKeySequence::Redo, [this] { editRedo(); });
    edit->addSeparator();
    // The string is the name of a Qt slot, called on whatever has the focus, so one menu item
    // serves the title, the search field and the note alike.
    addCommand(edit, "cut", tr("Cu&t"), QKeySequence::Cut, [this] { forwardToFocus("cut"); });
    addCommand(edit, "copy", tr("&Copy"), QKeySequence::Copy, [this] { forwardToFocus("copy"); });
    addCommand(edit, "paste", tr("&Paste"), QKeySequence::Paste, [this] { forwardToFocus("paste"); });
    addCommand(edit, "selectAll", tr("Select &All"), QKeySequence::SelectAll,
               [this] { forwardToFocus("selectAll"); });
    edit->addSeparator();
    gui::addFindMenu(*edit, *editorWidgets_.findBar);
    if (shell) shell->addPreferencesItem(edit);
    // Refreshes the items right before the menu is drawn. The refresh that comes when the event
    // loop goes to sleep would be too late for a menu opened in the same event.
    connect(edit, &QMenu::aboutToShow, this, &MainWindow::updateActions);

    QMenu* note = menuBar()->addMenu(tr("&Note"));
    addCommand(note, "addNewNote", tr("&New Note"), windowKey("addNewNote"),
               [&doc] { doc.noteCommands().addNewNote(); });
    addCommand(note, "addNoteFromFileSelect", tr("&Import…"), windowKey("addNoteFromFileSelect"),
               [this, &doc] { gui::importChosenFiles(this, doc); });
    addCommand(note, "importFolder", tr("Import &Folder…"), {},
               [this, &doc] { gui::importChosenFolder(this, doc); });
    addCommand(note, "duplicateNote", tr("D&uplicate Note"), windowKey("duplicateNote"),
               [&doc] { doc.noteCommands().duplicateNote(); });
    // Delete deletes text in a text field: it deletes notes only while the table has the focus.
    QAction* remove =
        addCommand(note, "removeSelectedNotes", tr("&Delete Note"), windowKey("removeSelectedNotes"),
                   [&doc] { doc.noteCommands().removeSelectedNotes(); });
    remove->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut works only for widgets that hold the action, so it is added to the table
    // besides the menu.
    table_->addAction(remove);
    addCommand(note, "removeNote", tr("Delete Note After &Asking…"), {},
               [&doc] { doc.noteCommands().removeNote(); });
    note->addSeparator();
    // Locking changes the note but not the selection, so showSelectedNote is called to give the
    // editor the new state. The two commands for several notes do the same.
    addCommand(note, "preventEditing", tr("Prevent &Editing"), windowKey("preventEditing"), [this] {
        editorCommands_->preventEditing();
        showSelectedNote();
    });
    addCommand(note, "setSelectedNotesNotEditable", tr("&Lock Selected Notes"), {}, [this, &doc] {
        doc.noteCommands().setSelectedNotesNotEditable();
        showSelectedNote();
    });
    addCommand(note, "setSelectedNotesEditable", tr("Unl&ock Selected Notes"), {}, [this, &doc] {
        doc.noteCommands().setSelectedNotesEditable();
        showSelectedNote();
    });
    addCommand(note, "makePlainText", tr("Make &Plain Text…"), windowKey("makePlainText"),
               [this] { editorCommands_->makePlainText(); });
    note->addSeparator();
    QMenu* categoryMenu = note->addMenu(tr("S&how Category"));
    categoryMenu->setObjectName(QStringLiteral("categorySubMenu"));
    addCommand(note, "editCategoriesSheet", tr("Edit &Categories…"), windowKey("editCategoriesSheet"),
               [this] { categories_->editCategories(); });
    categories_->bindMenus(categoryMenu, actionPopup_);
    note->addSeparator();
    addCommand(note, "copyNote", tr("Cop&y Note"), windowKey("copyNote"), [this] { copyNoteToClipboard(); });
    addCommand(note, "copyNoteTextOnly", tr("Copy Note &Text Only"), windowKey("copyNoteTextOnly"),
               [&doc] { doc.noteExport().copyNoteTextOnly(); });
    addCommand(note, "concatSelectedNotesToClipboard", tr("Copy &Selected Notes as Text"), {},
               [&doc] { doc.noteExport().concatSelectedNotesToClipboard(); });
    addCommand(note, "saveConcatSelectedNotesToDisk", tr("Sa&ve Selected Notes as Text…"), {},
               [&doc] { doc.noteExport().saveConcatSelectedNotesToDisk(); });
    note->addSeparator();
    addCommand(note, "prevNote", tr("P&revious Note"), windowKey("prevNote"),
               [this] { editorCommands_->prevNote(); });
    addCommand(note, "nextNote", tr("Ne&xt Note"), windowKey("nextNote"),
               [this] { editorCommands_->nextNote(); });
    connect(note, &QMenu::aboutToShow, this, &MainWindow::updateActions);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A new menu each time, because its category entries depend on the pop-up's present
        // content. popup() does not wait, so the menu deletes itself when it closes.
        QMenu* menu = createTableContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // For a scroll area the position is given in the viewport's coordinates, not the table's,
        // where the header would shift it.
        menu->popup(table_->viewport()->mapToGlobal(at));
    });
    // action() finds "makePlainText" only after it was added above, so this line and the format
    // menu, which takes the same action, must stay behind the Note menu.
    editorWidgets_.spellChecker->setExtraContextActions({action("makePlainText")});

    formatMenu_ =
        new gui::FormatMenu(*menuBar(), *editorWidgets_.formatBar, *noteView_, this, action("makePlainText"));
    formatMenu_->onOpenLink = [this](const QUrl& url) { openLink(url); };
    connect(formatMenu_->menu(), &QMenu::aboutToShow, this, &MainWindow::updateActions);
    for (QMenu* sub : formatMenu_->menu()->findChildren<QMenu*>())
        connect(sub, &QMenu::aboutToShow, this, &MainWindow::updateActions);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    const QString toggleTexts[3] = {tr("&Editable Column"), tr("&Creation Date Column"),
                                    tr("&Modification Date Column")};
    for (int i = 0; i < 3; ++i) {
        QAction* a = addCommand(view, kToggleNames[i], toggleTexts[i], {}, [this, i] {
            DocumentTableColumns& columns = windowController_->tableColumns();
            if (i == kEditableSegment) columns.toggleEditableVisibility();
            if (i == kCreationDateSegment) columns.toggleDataCreationVisibility();
            if (i == kModificationDateSegment) columns.toggleDataModificationVisibility();
            updateActions();
        });
        // A click flips the check mark by itself. updateActions then sets it from the validated
        // state, so the mark shows what the column really does.
        a->setCheckable(true);
    }
    view->addSeparator();
    QMenu* sort = view->addMenu(tr("&Sort Notes"));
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
    // A second slot on the same signal. Qt calls slots in the order they were connected, so the
    // list is already sorted when the arrow is set.
    for (QAction* a : sort->actions())
        connect(a, &QAction::triggered, this, [this] { updateSortIndicator(); });
    view->addSeparator();
    addCommand(view, "ToggleRuler", tr("&Ruler"), {}, [this] {
        editorCommands_->toggleRuler();
        updateActions();
    })->setCheckable(true);
    formatMenu_->addZoomActions(*view);
    view->addSeparator();
    // Ctrl+F finds in the note (Edit > Find).
    addCommand(view, "makeToolbarSearchFieldFirstResponder", tr("Search &Notes"),
               windowKey("makeToolbarSearchFieldFirstResponder"), [this] {
                   // The old search is selected as well, so that the first key typed replaces it.
                   searchField_->setFocus(Qt::ShortcutFocusReason);
                   searchField_->selectAll();
               });
    addCommand(view, "openInfoWindow", tr("Document &Info"), windowKey("openInfoWindow"),
               [this] { windowController_->openInfoWindow(); });
    connect(view, &QMenu::aboutToShow, this, &MainWindow::updateActions);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    if (shell) {
        shell->fillHelpMenu(help);
        help->addSeparator();
    } else {
        addCommand(help, "about", tr("About Quillet"), {}, [this] {
            QMessageBox::about(this, tr("About Quillet"), tr("<b>Quillet</b><p>Free format notes</p>"));
        })->setMenuRole(QAction::AboutRole);
    }
    addCommand(help, "aboutQt", tr("About Qt"), {}, [] {
        QApplication::aboutQt();
    })->setMenuRole(QAction::AboutQtRole);
}

// The entries are the same action objects as in the menu bar, so texts, states and check marks
// agree; updateActions brings them up to date first. The caller has to see to the menu's deletion.
QMenu* MainWindow::createTableContextMenu() {
    updateActions();
    auto* menu = new QMenu(table_);
    menu->setObjectName(QStringLiteral("noteTableContextMenu"));
    for (const char* name :
         {"addNewNote", "duplicateNote", "copyNote", "removeSelectedNotes", "removeNote", "",
          "preventEditing", "setSelectedNotesNotEditable", "setSelectedNotesEditable"}) {
        // A name that finds no action becomes a separator, so the list of names also places the
        // dividing lines.
        if (QAction* a = action(QString::fromLatin1(name)))
            menu->addAction(a);
        else
            menu->addSeparator();
    }
    // The category pop-up's entries: choosing one files the selected notes under it.
    QComboBox* popup = categoryPanel_->categoryPopup();
    QMenu* category = menu->addMenu(tr("C&ategory"));
    category->setEnabled(popup->isEnabled() && popup->count() > 0);
    for (int i = 0; i < popup->count(); ++i) {
        QAction* item = category->addAction(popup->itemText(i));
        item->setCheckable(true);
        item->setChecked(i == popup->currentIndex());
        // The index is that of the pop-up's entry. It is good for this menu only, which is why the
        // entries are built afresh each time.
        connect(item, &QAction::triggered, this, [this, i] {
            categories_->menus().categoryWasSet(static_cast<std::size_t>(i));
            categoryPanel_->refresh();
        });
    }
    return menu;
}

// --- Filter window --------------------------------------------------------------------------------

Rect MainWindow::splitViewFrame() const {
    return rectFromQRect(splitter_->geometry());
}
// The layout gives the split view the room the bar leaves.
void MainWindow::setSplitViewFrame(Rect) {}

void MainWindow::setSearchInfoBar(bool shown, const std::string&) {
    // The user reads a sentence with the count rather than the filter's own description.
    infoBar_->setVisible(shown);
    // The bar is shown first because the update returns early while it is hidden; the other way
    // round it would appear with an old sentence.
    updateSearchBarText();
}

void MainWindow::updateSearchBarText() {
    // Asks whether the bar would be visible once the window is. isVisible() would be false until
    // the window shows, and the text set during the set-up would be missing.
    if (!infoBar_->isVisibleTo(this)) return;
    const NoteFilter& filter = document_->noteFilter;
    const QString text = translated(searchBarMessage(filter.categoryString(), filter.searchText(),
                                                     document_->noteList.arrangedObjects().size()));
    // This runs each time the event loop is about to wait, so the label is touched only for a new
    // text. Setting it every time could cause a repaint, which would wake the loop again.
    if (infoLabel_->text() != text) infoLabel_->setText(text);
}

// The filter may report before the controller or the category menus exist, or after they are gone,
// so each is tested.
void MainWindow::filterChanged() {
    if (windowController_) windowController_->filterChanged();
    // The check marks of Show Category follow whatever changed the filter.
    if (gui::CategoryMenuBinder* binder = categories_ ? categories_->menuBinder() : nullptr)
        binder->refreshChecks();
}

// No value while the category menus have not been bound yet, the same as when nothing is selected.
std::optional<std::size_t> MainWindow::actionPopupSelectedIndex() const {
    const gui::CategoryMenuBinder* binder = categories_ ? categories_->menuBinder() : nullptr;
    return binder ? binder->actionPopupSelectedIndex() : std::nullopt;
}

void MainWindow::selectActionPopupItem(std::size_t index) {
    if (gui::CategoryMenuBinder* binder = categories_ ? categories_->menuBinder() : nullptr)
        binder->selectActionPopupItem(index);
}

void MainWindow::focusNoteView() {
    editor_->focusNoteView();
}

// --- Order ------------------------------------------------------------------------------------------

void MainWindow::headerClicked(int column) {
    windowController_->tableDelegate().tableViewDidClickTableColumn(NoteTableModel::columnIdentifier(column));
    updateSortIndicator();
}

// Finds the column whose sort prototype has the key of the list's first descriptor; later
// descriptors only settle ties and get no arrow. If the list is unsorted, or sorted by a key that
// no column has, the column stays -1 and the arrow is hidden.
void MainWindow::updateSortIndicator() {
    QHeaderView* header = table_->horizontalHeader();
    const auto& current = document_->noteList.sortDescriptors();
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

void MainWindow::selectionChanged() {
    // The list's selection is the window's: the table shows it, whoever changed it.
    selection_->mirror(document_->noteList.selectionIndexes(), *table_);
    showSelectedNote();
    // Told last, when the table and the editor already show the new selection.
    windowController_->tableDelegate().tableViewSelectionDidChange();
}

void MainWindow::rowsChanged(std::size_t, std::size_t) {
    // A lock or title changed elsewhere: the editor's state follows.
    const RecordArray selected = document_->noteList.selectedObjects();
    // Only the shown note matters here, so the row range is ignored. If the selection has already
    // moved on to a note the editor does not have yet, showSelectedNote will set the state.
    if (selected.size() == 1 && selected.front() == editor_->shownNote())
        editor_->setEditable(selected.front()->boolForKey(key::isEditable));
}

// The editor shows a note only when exactly one is selected. With none or several `note` is null:
// the editor is told to show no note and cannot be edited.
void MainWindow::showSelectedNote() {
    const RecordArray selected = document_->noteList.selectedObjects();
    const RecordPtr note = selected.size() == 1 ? selected.front() : nullptr;
    editor_->showNote(note);
    // The note's title names the print job and the PDF (the title field is set without signals).
    editorWidgets_.printer->setDocumentName(titleField_->text());
    editor_->setEditable(note && note->boolForKey(key::isEditable));
    updateActions();
}

// --- Clipboard ---------------------------------------------------------------------------------------

void MainWindow::copyNoteToClipboard() {
    // canRemove() stands for "something is selected". Without this test an empty copy would
    // replace what the clipboard holds.
    if (!document_->noteList.canRemove()) return;
    // The note as other programs take it too: our RTFD, RTF, HTML, a picture for a note that is
    // one, and plain text.
    const NoteExport::CopiedNote copied = document_->noteExport().copiedNote();
    // The clipboard takes over the mime data, so nothing here deletes it.
    QApplication::clipboard()->setMimeData(
        gui::mimeDataForNote(copied.text, std::span<const std::uint8_t>(copied.rtfd)));
}

// --- Dropped files -----------------------------------------------------------------------------------

void MainWindow::dropOnTable(const QMimeData& mime, int row) {
    TableDrop drop;
    drop.hasRows = mime.hasFormat(NoteTableView::kRowMimeType);
    if (mime.hasUrls()) {
        std::vector<std::string> paths;
        for (const QUrl& url : mime.urls()) {
            // Only local files can be read by path; links to the web dragged along with them are
            // passed over.
            if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
        }
        // Set only if at least one local file is left, so a drop of nothing but web links does not
        // count as a drop of files.
        if (!paths.empty()) drop.filePaths = std::move(paths);
    }
    windowController_->tableDelegate().tableViewAcceptDropRowDropOperation(drop, row);
    updateActions();
}

// --- Edit menu --------------------------------------------------------------------------------------

bool MainWindow::editorHasFocus() const {
    return noteView_->hasFocus() && noteView_->document() != nullptr;
}

bool MainWindow::findBarHasFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && editorWidgets_.findBar && editorWidgets_.findBar->isAncestorOf(focus);
}

// Tries the find bar, the focused text field, the note's text and then the document's commands. A
// field or text with nothing to undo passes the turn on to the document; the find bar never does.
// updateActions names the menu item by the same order, so a change here has to be made there too.
void MainWindow::editUndo() {
    // In the find bar undo takes back its replacements or its fields' typing, never a note
    // command: a note made a while ago must not vanish for a Ctrl+Z after Replace All.
    if (findBarHasFocus()) {
        editorWidgets_.findBar->undo();
    } else if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
               field && field->isUndoAvailable()) {
        field->undo();
    } else if (editorHasFocus() && noteView_->document()->isUndoAvailable()) {
        noteView_->finishListNumbers();
        noteView_->undo();
    } else if (document_->undoManager()->canUndo()) {
        document_->undoManager()->undo();
    }
    updateActions();
}

// Follows the order of editUndo, so that redo goes back to the place the undo took from.
void MainWindow::editRedo() {
    if (findBarHasFocus()) {
        editorWidgets_.findBar->redo();
    } else if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
               field && field->isRedoAvailable()) {
        field->redo();
    } else if (editorHasFocus() && noteView_->document()->isRedoAvailable()) {
        noteView_->finishListNumbers();
        noteView_->redo();
    } else if (document_->undoManager()->canRedo()) {
        document_->undoManager()->redo();
    }
    updateActions();
}

void MainWindow::forwardToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    // In the note table, Copy copies the selected note.
    if (focus == table_ && qstrcmp(slot, "copy") == 0) {
        copyNoteToClipboard();
        return;
    }
    // Only widgets inside this window are served. The slot is looked up by name at run time, and a
    // widget that has no such slot does nothing.
    if (focus && window()->isAncestorOf(focus)) QMetaObject::invokeMethod(focus, slot);
}

void MainWindow::noteViewPerformFindPanelAction(std::int64_t tag) {
    editorWidgets_.findBar->performFindPanelActionTag(tag);
}

// Works out every state afresh, so no command has to announce what it changed. The order counts:
// undo and redo get their titles first, then the shared validation goes over all commands, and the
// few with rules of their own are set after it. It runs whenever the event loop goes to sleep, so
// it has to stay quick.
void MainWindow::updateActions() {
    // The count follows notes added, removed or changed under the filter.
    updateSearchBarText();
    DocumentSession& doc = *document_;
    const ArrayController& list = doc.noteList;
    UndoManager& undo = *doc.undoManager();
    // Typing in the focused text control comes first, then the document's commands.
    const auto* field = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    const bool typing = editorHasFocus();
    const QTextDocument* text = noteView_->document();
    if (findBarHasFocus()) {
        gui::FindReplaceBar& bar = *editorWidgets_.findBar;
        if (QAction* a = action("undo")) {
            a->setEnabled(bar.canUndo());
            a->setText(withMnemonic(bar.undoTakesBackReplacement() ? tr("Undo Replace") : tr("Undo Typing")));
        }
        if (QAction* a = action("redo")) {
            a->setEnabled(bar.canRedo());
            a->setText(withMnemonic(tr("Redo Typing")));
        }
    } else if (QAction* a = action("undo")) {
        // A focused field decides alone. If the title field has nothing to undo while the document
        // can undo "Add Note", the item reads "Undo Add Note", which is also what editUndo would
        // do.
        const bool typed = field ? field->isUndoAvailable() : typing && text->isUndoAvailable();
        a->setEnabled(typed || undo.canUndo());
        a->setText(withMnemonic(typed
                                    ? tr("Undo Typing")
                                    : undoMenuTitle(undo.canUndo() ? undo.undoActionName() : std::string())));
    }
    if (QAction* a = action("ToggleRuler")) a->setChecked(editor_->isRulerVisible());
    if (QAction* a = action("revertDocumentToSaved"))
        a->setEnabled(!path_.isEmpty() && doc.document().isDocumentEdited());
    if (QAction* a = action("redo"); a && !findBarHasFocus()) {
        const bool typed = field ? field->isRedoAvailable() : typing && text->isRedoAvailable();
        a->setEnabled(typed || undo.canRedo());
        a->setText(withMnemonic(typed
                                    ? tr("Redo Typing")
                                    : redoMenuTitle(undo.canRedo() ? undo.redoActionName() : std::string())));
    }
    // The note and column commands as the window's validation decides them.
    MenuValidationState state = MenuValidationState::ofNotes(list);
    if (formatMenu_) {
        const RecordArray selected = list.selectedObjects();
        // Text commands apply only if the one selected note is also the one in the editor and is
        // not locked.
        const bool editable =
            selected.size() == 1 && selected.front() == editor_->shownNote() && !noteView_->isReadOnly();
        state.text = formatMenu_->textState(editable);
        formatMenu_->validate(state);
    }
    for (int segment = 0; segment < 3; ++segment)
        state.segmentSelected[static_cast<std::size_t>(segment)] =
            segments_[static_cast<std::size_t>(segment)]->isChecked();
    for (const auto& [name, a] : actions_) {
        // The core names its actions with a colon at the end, so "addNewNote" is looked up as
        // "addNewNote:". Names it does not know keep the state they have.
        const WindowAction which = windowActionForName(name.toStdString() + ":");
        if (which == WindowAction::Other) continue;
        const MenuItemValidation v = validateUserInterfaceItem(which, state);
        if (v.passedOn) continue;
        a->setEnabled(v.enabled);
        // The title comes without a mnemonic, so the letter in the present text is carried over
        // where possible.
        if (v.title) a->setText(keepingMnemonic(translatedText("Menu", *v.title), a->text()));
        if (v.checked) a->setChecked(*v.checked);
    }
    // Commands of their own: any selected note can be deleted or exported as text.
    for (const char* name :
         {"removeSelectedNotes", "concatSelectedNotesToClipboard", "saveConcatSelectedNotesToDisk"})
        action(name)->setEnabled(list.canRemove());
    // Set after the loop, so that this text stands over any title the validation gave.
    action("removeSelectedNotes")
        ->setText(list.selectionIndexes().size() > 1 ? tr("&Delete Notes") : tr("&Delete Note"));
    updateTitle();
}

// --- Title, saving, closing -------------------------------------------------------------------------

void MainWindow::updateTitle() {
    const QString name = path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
    // Qt replaces "[*]" with its mark for unsaved changes while the window is flagged as modified
    // and leaves it out otherwise. The text is the same either way, and so is set only when the
    // name changes.
    const QString title = name + QStringLiteral("[*] — Quillet");
    if (windowTitle() != title) setWindowTitle(title);
    // Text still waiting in the editor counts too, so the mark appears with the first key and not
    // only once the edit reaches the document.
    const bool edited = document_->document().isDocumentEdited() || editor_->hasPendingEdit();
    if (isWindowModified() != edited) setWindowModified(edited);
}

QString MainWindow::displayName() const {
    return path_.isEmpty() ? tr("Untitled") : QFileInfo(path_).fileName();
}

// The returned value tells whether a save was started, not whether it worked; that is what `done`
// is told later. A document without a file goes to Save As.
bool MainWindow::save(DocumentLifecycle::SaveDone done) {
    if (path_.isEmpty()) return saveAs(std::move(done));
    return saveTo(path_, std::move(done));
}

bool MainWindow::saveAs(DocumentLifecycle::SaveDone done) {
    SavePanelOptions options;
    options.title = tr("Save As").toStdString();
    options.nameFieldStringValue =
        (path_.isEmpty() ? tr("Untitled.quilx") : QFileInfo(path_).fileName()).toStdString();
    if (!path_.isEmpty()) options.directory = QFileInfo(path_).absolutePath().toStdString();
    options.allowedFileTypes = {"quilx"};
    const PanelPresenter::SaveResult chosen = document_->panels().runSavePanel(options);
    // Cancelled: false is returned and `done` is not called, so the caller has to deal with this
    // case itself, as finishClose does.
    if (!chosen) return false;
    QString path = QString::fromStdString(*chosen);
    // "Plan" becomes "Plan.quilx". A name that has a suffix already stays as the user typed it.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".quilx");
    return saveTo(path, std::move(done));
}

bool MainWindow::revertToSaved() {
    if (path_.isEmpty() || !document_->document().isDocumentEdited()) return false;
    const QString name = QFileInfo(path_).fileName();
    AlertRequest ask;
    ask.messageText = tr("Revert “%1” to the version saved on disk?").arg(name).toStdString();
    ask.informativeText = tr("The changes made since then are lost.").toStdString();
    // Answers count the buttons in this order, so First in the test below means Revert. Changing
    // the order here changes the meaning of that test.
    ask.buttons = {QUILLET_TEXT("Alert", "Revert"), QUILLET_TEXT("Alert", "Cancel")};
    ask.style = AlertStyle::Warning;
    if (document_->alerts().runModal(ask) != AlertAnswer::First) return false;
    // The result is checked because the file may have gone or become unreadable since it was
    // opened. True is returned only after it was read.
    const ReadResult reread = lifecycle_->revertToSaved();
    if (!reread.ok()) {
        AlertRequest alert;
        alert.messageText = tr("The document “%1” could not be read again.").arg(name).toStdString();
        alert.setInformative(reread.userReason());
        alert.buttons = {"OK"};
        alert.style = AlertStyle::Critical;
        document_->alerts().runModal(alert);
        return false;
    }
    return true;
}

// Commits the edit and stores the layout before asking for the save, so that both are in what gets
// written. path_ is not changed here: the window takes the new name only when saved() reports it,
// and a Save As that fails leaves the document tied to its old file.
bool MainWindow::saveTo(const QString& path, DocumentLifecycle::SaveDone done) {
    editor_->commitPendingEdit();
    windowController_->storeLayout();
    // The snapshot is taken now; the file is written on the document's worker while typing goes on.
    if (QFileInfo(path) == QFileInfo(path_) && !path_.isEmpty())
        lifecycle_->save(std::move(done));
    else
        lifecycle_->saveTo(path.toStdString(), std::move(done));
    return true;
}

// --- DocumentLifecycleListener

void MainWindow::problem(const SaveProblem& problem) {
    problems_->report(problem);
}

void MainWindow::journalWritten() {
    problems_->journalWritten();
}

void MainWindow::saved(const std::string& path) {
    // The only place where the path changes after construction. The display name, the title and
    // the path for the next save all follow from it.
    path_ = QString::fromStdString(path);
    lifecycle_->setDisplayName(displayName().toStdString());
    problems_->clear();
    updateTitle();
}

void MainWindow::merged(std::size_t conflicts) {
    problems_->merged(conflicts);
    // The merge may have changed the note on display, so the editor is given it again.
    showSelectedNote();
    updateTitle();
}

void MainWindow::reloaded() {
    problems_->clear();
    showSelectedNote();
    updateTitle();
}

// --- Closing

void MainWindow::closeEvent(QCloseEvent* event) {
    // The second pass: the close was approved after the first event had ended, and finishClose has
    // called close() again. Nothing is asked twice.
    if (closeApproved_) {
        event->accept();
        closed();
        return;
    }
    // Refused to begin with, so that every way out below leaves the window open unless it accepts
    // the event itself.
    event->ignore();
    if (closing_) return;  // already waiting for its save or for the user
    closing_ = true;
    if (windowController_) windowController_->storeLayout();
    editor_->commitPendingEdit();
    // A document with a file saves itself in place first (after a save already being written):
    // only what could not be saved is asked about. The window never goes under a running save.
    enum class Step { Asking, ReadyAtOnce, Later };
    // The callback may run inside prepareToClose or long after this method has returned, and the
    // step tells it which. It is shared because a local variable would be gone in the later case.
    auto step = std::make_shared<Step>(Step::Asking);
    lifecycle_->prepareToClose([this, step] {
        if (*step == Step::Asking) {
            *step = Step::ReadyAtOnce;
        } else {
            finishClose();
        }
    });
    if (*step == Step::ReadyAtOnce) {
        // Nothing had to wait: the answer comes within this close.
        inCloseEvent_ = true;
        // During this call an approval only sets closeApproved_, and the event is accepted just
        // below. Calling close() again from inside the close event would be one close too many.
        finishClose();
        inCloseEvent_ = false;
        if (closeApproved_) {
            event->accept();
            closed();
        }
        return;
    }
    *step = Step::Later;
    // Only a wait the user notices gets a dialog; it cannot be cancelled (the write is atomic and
    // a rename half done cannot be taken back).
    QTimer::singleShot(500, this, [this] {
        // Half a second later things may have changed: the close may have been refused, the save
        // finished, or the window hidden. No dialog is wanted then.
        if (!closing_ || !lifecycle_->busy() || !isVisible()) return;
        auto* progress = new QProgressDialog(this);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->setWindowModality(Qt::WindowModal);
        progress->setWindowTitle(tr("Saving"));
        progress->setLabelText(tr("Saving “%1”…").arg(displayName()));
        progress->setCancelButton(nullptr);
        // An empty range shows a busy bar, as there is no count of the work to show.
        progress->setRange(0, 0);
        progress->setMinimumDuration(0);
        progress->show();
        // The dialog deletes itself when closed and may be gone before the lifecycle is idle; the
        // QPointer is then null.
        lifecycle_->whenIdle([progress = QPointer<QProgressDialog>(progress)] {
            if (progress) progress->close();
        });
    });
}

// Decides the close once no save is running. An unedited document closes at once. Otherwise the
// user chooses: Save closes only after the save has worked, Don't Save closes and gives up the
// changes, and Cancel or a failed save keeps the window.
void MainWindow::finishClose() {
    const auto approve = [this] {
        closeApproved_ = true;
        // Outside the close event, after this event: a completion of the window's own may be
        // what runs here.
        if (!inCloseEvent_) QTimer::singleShot(0, this, [this] { close(); });
    };
    if (!document_->document().isDocumentEdited()) return approve();
    AlertRequest alert;
    alert.messageText =
        tr("Do you want to save the changes made to the document “%1”?").arg(displayName()).toStdString();
    alert.informativeText = tr("Your changes will be lost if you don’t save them.").toStdString();
    alert.buttons = {QUILLET_TEXT("Alert", "Save"), QUILLET_TEXT("Alert", "Don't Save"),
                     QUILLET_TEXT("Alert", "Cancel")};
    const AlertAnswer answer = document_->alerts().runModal(alert);
    if (answer == AlertAnswer::Second) {
        // The user has given up the changes, so the journal that holds them goes too.
        lifecycle_->discardJournal();
        return approve();
    }
    if (answer != AlertAnswer::First) return refuseClose();
    const bool started = save([this](bool ok) {
        // A save that worked is not enough: something may have been typed while the file was being
        // written. The document is then edited again, and the window stays open.
        if (ok && !document_->document().isDocumentEdited()) {
            closeApproved_ = true;
            // Posted rather than called, because this runs inside the lifecycle's own completion,
            // and closing there could destroy the lifecycle under its own call.
            QTimer::singleShot(0, this, [this] { close(); });
        } else {
            refuseClose();
        }
    });
    // The Save As panel was cancelled, so the completion above will not come and the refusal has
    // to be given here.
    if (!started) refuseClose();
}

void MainWindow::refuseClose() {
    // Without this reset closeEvent would take every later attempt for one still waiting and
    // ignore it.
    closing_ = false;
    // Tells whoever asked for the close that the window stays open.
    emit closeRefused();
}

void MainWindow::closed() {
    // The selection is the window's, not the document's: it is kept in the state folder.
    if (!path_.isEmpty()) {
        std::string error;
        RememberedSelections().remember(path_.toStdString(), notesToRemember(document_->noteList), error);
    }
}

bool MainWindow::event(QEvent* e) {
    // The base class goes first, so that the show or the painting has been handled by the time the
    // steps below react to it.
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Show && !shownOnce_) {
        // Only the first show counts: hiding the window and showing it again must not pass a frame
        // the user has since moved as the stored one.
        shownOnce_ = true;
        // Where the window system put the stored frames: while the window and its panes stay
        // there, the stored frames are what a save writes again.
        QTimer::singleShot(0, this, [this] {
            if (!windowController_) return;
            frameView_->windowShown();
            windowController_->layoutSettled();
        });
    }
    if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) {
        if (!painted_) {
            // Set before the signal goes out, so that it is sent once in the window's life, even
            // if a slot causes another paint.
            painted_ = true;
            emit firstPaint();
        }
    }
    return handled;
}

}  // namespace quillet::gui
