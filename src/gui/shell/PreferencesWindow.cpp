/*
 * Builds the preferences window and keeps its controls and the stored preferences in step. A
 * control's signal handler writes its key to defaults_, and an observer on that key calls a
 * refresh that puts the stored value back into the control. Both directions share the flag
 * updating_, which stops one from setting off the other. The start-up document's buttons store
 * nothing here: they hand their command to the delegate, and the result comes back through
 * observers. Pane switching runs through toolbarDelegate_, which works on this window through the
 * PrefWindowSurface methods at the end, so the panes must exist before its setUp is called.
 */
#include "gui/shell/PreferencesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/app/ValueTransformers.h"
#include "core/util/CivilDate.h"
#include "gui/platform/SystemFonts.h"
#include "gui/platform/Translations.h"
#include "gui/platform/WindowHandles.h"
#include "gui/text/QtStrings.h"

namespace quillet::gui {

namespace {

// The pane pictures in the desktop's icon theme.
QIcon paneIcon(const std::string& imageName) {
    struct Entry {
        const char* image;
        const char* theme;
        const char* fallback;
    };
    // The image names are matched exactly against those the toolbar items carry. Themes differ in
    // the names they offer, so each entry has a second one to fall back on.
    static const Entry kIcons[] = {
        {"generalPref", "preferences-system", "preferences-other"},
        {"textEditing", "accessories-text-editor", "format-text-bold"},
        {"advanced", "preferences-other", "applications-system"},
        {"softwareUpdate", "system-software-update", "view-refresh"},
    };
    for (const Entry& e : kIcons) {
        if (imageName == e.image) return QIcon::fromTheme(e.theme, QIcon::fromTheme(e.fallback));
    }
    // An unknown image name gives a null icon, and the toolbar item then shows its label alone.
    return {};
}

// A value through a registered transformer; the value itself when the name is unknown.
Value transformed(const char* name, const Value& value) {
    auto t = ValueTransformer::valueTransformerForName(name);
    return t ? t->transformedValue(value) : value;
}

// A pane's form: a label and its control side by side where they fit, else the control below
// its label (long labels, translations), never past the window's edge.
QFormLayout* paneForm(QWidget* pane) {
    auto* form = new QFormLayout(pane);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

// The scroll area takes ownership of the pane. As the area is resizable, the pane follows its
// width and the form can wrap its rows, where a pane of fixed size would be cut off or scroll
// sideways.
QWidget* scrolled(QWidget* pane) {
    // The window keeps each pane's height; larger fonts scroll rather than push it taller.
    auto* area = new QScrollArea;
    area->setWidget(pane);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

}  // namespace

// The order matters: a title's row is the number stored under kStartupActionTag, so a title moved
// or inserted here would change the meaning of values already stored.
QStringList PreferencesWindow::startupActionTitles() {
    return {QObject::tr("Create a New Document"),
            QObject::tr("Show the Open Dialog Unless a Document Is Open"),
            QObject::tr("Show the Open Dialog"), QObject::tr("Open Selected Document")};
}

// The row is the value stored under kTableSortCompare, so new titles cannot be put in between
// without changing what stored values mean.
QStringList PreferencesWindow::sortCompareTitles() {
    return {QObject::tr("Exact (character codes)"), QObject::tr("Language Order"),
            QObject::tr("Language Order, Ignoring Case")};
}

// The order of the steps counts. The font families come first because the panes fill their pop-ups
// from them, then the panes, then the delegate's pointers, then the toolbar, and last the
// refreshes, which need every control they touch. The delegate may be null, and the window then
// still edits the preferences.
PreferencesWindow::PreferencesWindow(UserDefaults& defaults, AppControllerBase* delegate,
                                     std::optional<std::vector<std::string>> fontFamilies, QWidget* parent)
    : QMainWindow(parent), defaults_(defaults), delegate_(delegate), handle_(this) {
    if (fontFamilies) {
        // The font manager gets a copy of the list here because the next line moves the list away;
        // the other way round it would see an emptied one.
        fonts_ = std::make_shared<HeadlessFontManager>(*fontFamilies);
        families_ = sortedFontFamilies(std::move(*fontFamilies));
    } else {
        fonts_ = std::make_shared<SystemFonts>();
        families_ = sortedFontFamilies(fonts_->availableFontFamilies());
    }
    setObjectName(QStringLiteral("preferencesWindow"));
    setAccessibleName(tr("Preferences"));
    // Closing just hides the window, so it can be shown again with its controls and observers
    // still in place.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The order of the pages must match the order of the toolbar items, because
    // selectTabViewItemAtIndex uses one index for both.
    panes_ = new QStackedWidget;
    panes_->addWidget(scrolled(makeGeneralPane()));
    panes_->addWidget(scrolled(makeEditPane()));
    panes_->addWidget(scrolled(makeAdvancedPane()));
    panes_->addWidget(scrolled(makeUpdatePane()));
    // Changes apply at once; the window closes as any dialog does, by its button, Escape or the
    // desktop's Close key.
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panes_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setContentsMargins(8, 0, 8, 8);
    QPushButton* closeButton = buttons->button(QDialogButtonBox::Close);
    closeButton->setObjectName(QStringLiteral("closePreferences"));
    closeButton->setAutoDefault(false);
    // The Close button has the reject role, so its click arrives as rejected rather than accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    column->addWidget(buttons);
    setCentralWidget(central);
    auto* closeKeys = new QAction(this);
    closeKeys->setObjectName(QStringLiteral("closePreferencesKeys"));
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape)};
    keys << QKeySequence::keyBindings(QKeySequence::Close);
    // The desktop's own Close bindings may or may not include Ctrl+W. It is added only when
    // missing, so that the list holds it once.
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W))) keys << QKeySequence(Qt::CTRL | Qt::Key_W);
    closeKeys->setShortcuts(keys);
    closeKeys->setShortcutContext(Qt::WindowShortcut);
    connect(closeKeys, &QAction::triggered, this, &QWidget::close);
    addAction(closeKeys);
    resize(520, 303);

    // The address of the member handle_ is what gets registered, so the destructor has to remove
    // it before the member is gone.
    WindowHandles::add(&handle_, this);
    if (delegate_) {
        delegate_->setPrefWindow(&handle_);
        delegate_->setPrefToolbarDelegate(&toolbarDelegate_);
        // The delegate keeps a function that holds this window's pointer; the destructor replaces
        // it with an empty one.
        delegate_->setStartupDocStateObserver([this] { refreshStartupDocument(); });
    }
    toolbarDelegate_.setUp(*this);
    // The start-up and sort pop-ups and the last check line were built without reading their
    // preferences, unlike the bound check boxes, spin boxes and font pop-ups, so they get their
    // first values here.
    refreshStartupAction();
    refreshStartupDocument();
    refreshSortCompare();
    refreshLastCheck();
}

// Takes back everything that points to this window. The defaults and the delegate are not owned
// here and can outlive it, and an observer left behind would call into a destroyed object.
PreferencesWindow::~PreferencesWindow() {
    for (auto id : observers_) defaults_.removeObserver(id);
    if (delegate_) {
        delegate_->setStartupDocStateObserver({});
        // Another window may have been set in the meantime; its handle must stay, so only our own
        // is cleared.
        if (delegate_->prefWindow() == &handle_) delegate_->setPrefWindow(nullptr);
        delegate_->setPrefToolbarDelegate(nullptr);
    }
    WindowHandles::remove(&handle_);
}

// Registers a refresh for one key and remembers the id for the destructor. The refresh runs with
// updating_ set, so a control it changes emits its signal but the handler returns without writing.
// When updating_ is already set, the change came from this window's own handler or refresh, and
// the control needs no second update.
void PreferencesWindow::observe(std::string_view key, std::function<void()> refresh) {
    observers_.push_back(defaults_.addObserver(std::string(key), [this, refresh](const std::string&) {
        if (updating_) return;
        updating_ = true;
        refresh();
        updating_ = false;
    }));
}

// --- Panes --------------------------------------------------------------------------------

QWidget* PreferencesWindow::makeGeneralPane() {
    auto* pane = new QWidget;
    auto* form = paneForm(pane);

    startupAction_ = new QComboBox;
    startupAction_->addItems(startupActionTitles());
    startupAction_->setAccessibleName(tr("At start"));
    form->addRow(tr("At start:"), startupAction_);
    // Connected after addItems on purpose: filling an empty pop-up selects row 0, and a handler
    // connected earlier would store that 0 over the user's choice. An index of -1 means no
    // selection and is not stored.
    connect(startupAction_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating_ || index < 0) return;
        updating_ = true;
        defaults_.setInteger(prefs::kStartupActionTag, index);
        updating_ = false;
        // The key's observer does nothing while updating_ is set, so the document controls, which
        // depend on the chosen action, are brought up to date here.
        refreshStartupDocument();
    });
    observe(prefs::kStartupActionTag, [this] { refreshStartupAction(); });

    startupDocPath_ = new QLabel;
    startupDocPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    startupDocPath_->setAccessibleName(tr("Start-up document"));
    startupDocPath_->setWordWrap(false);
    // A path can hold characters that look like markup; plain text shows them as they are.
    startupDocPath_->setTextFormat(Qt::PlainText);
    form->addRow(tr("Document:"), startupDocPath_);

    auto* buttons = new QHBoxLayout;
    selectDoc_ = new QPushButton(tr("Select\u2026"));
    clearDoc_ = new QPushButton(tr("Clear"));
    testOpenDoc_ = new QPushButton(tr("Open Now"));
    revealDoc_ = new QPushButton(tr("Show in Folder"));
    selectDoc_->setAccessibleName(tr("Select the start-up document"));
    clearDoc_->setAccessibleName(tr("Clear the start-up document"));
    testOpenDoc_->setAccessibleName(tr("Open the start-up document now"));
    revealDoc_->setAccessibleName(tr("Show the start-up document in its folder"));
    for (QPushButton* b : {selectDoc_, clearDoc_, testOpenDoc_, revealDoc_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    form->addRow(QString(), buttons);
    // None of the four buttons updates the labels itself. That happens when the delegate reports a
    // new state or when one of the two document keys changes.
    connect(selectDoc_, &QPushButton::clicked, this, [this] {
        if (delegate_) delegate_->selectStartupDoc();
    });
    connect(clearDoc_, &QPushButton::clicked, this, [this] {
        if (delegate_) delegate_->clearStartupSelectedDoc();
    });
    connect(testOpenDoc_, &QPushButton::clicked, this, [this] {
        if (delegate_) delegate_->testOpenStartupDoc();
    });
    connect(revealDoc_, &QPushButton::clicked, this, [this] {
        if (delegate_) delegate_->showInFinderStartupDoc();
    });

    startupDocStatus_ = new QLabel;
    startupDocStatus_->setTextFormat(Qt::PlainText);
    startupDocStatus_->setAccessibleName(tr("Start-up document status"));
    form->addRow(QString(), startupDocStatus_);
    // Both keys are watched because the document line is worked out from the bookmark first and
    // from the stored path when that gives nothing.
    observe(prefs::kStartupSelectedDocBookmark, [this] { refreshStartupDocument(); });
    observe(prefs::kStartupSelectedDocPath, [this] { refreshStartupDocument(); });

    startWithRuler_ = new QCheckBox(tr("Show the ruler in new windows"));
    startWithSpelling_ = new QCheckBox(tr("Check spelling while typing"));
    bindCheckBox(startWithRuler_, prefs::kStartWithRuler);
    bindCheckBox(startWithSpelling_, prefs::kStartWithSpelling);
    form->addRow(QString(), startWithRuler_);
    form->addRow(QString(), startWithSpelling_);
    return pane;
}

QWidget* PreferencesWindow::makeEditPane() {
    auto* pane = new QWidget;
    auto* form = paneForm(pane);

    // The pointers are taken by reference so that the lambda fills the member fields, which the
    // accessors in the header return.
    auto fontRow = [&](QComboBox*& popup, QSpinBox*& size, std::string_view familyKey,
                       std::string_view sizeKey, const QString& label, const QString& name) {
        popup = new QComboBox;
        popup->setAccessibleName(name);
        bindFontPopup(popup, familyKey);
        size = new QSpinBox;
        // The range must be set before the value is bound. A spin box starts with 0 to 99, so a
        // stored size of 120 would show as 99. With this range 120 fits, while a stored 4 shows as
        // 6 and stays 4 in the preferences until the user changes the size.
        size->setRange(6, 144);
        size->setSuffix(tr(" pt"));
        size->setAccessibleName(name + tr(" size"));
        bindSpinBox(size, sizeKey);
        auto* row = new QHBoxLayout;
        row->addWidget(popup, 1);
        row->addWidget(size);
        form->addRow(label, row);
    };
    fontRow(tableFont_, tableFontSize_, prefs::kTableFontFamily, prefs::kTableFontSize, tr("List font:"),
            tr("List font"));
    fontRow(newNoteFont_, newNoteFontSize_, prefs::kNewNoteFontFamily, prefs::kNewNoteFontSize,
            tr("New note font:"), tr("New note font"));
    newNoteBold_ = new QCheckBox(tr("Bold"));
    newNoteItalic_ = new QCheckBox(tr("Italic"));
    newNoteBold_->setAccessibleName(tr("New note font bold"));
    newNoteItalic_->setAccessibleName(tr("New note font italic"));
    bindCheckBox(newNoteBold_, prefs::kNewNoteFontBold);
    bindCheckBox(newNoteItalic_, prefs::kNewNoteFontItalic);
    auto* traits = new QHBoxLayout;
    traits->addWidget(newNoteBold_);
    traits->addWidget(newNoteItalic_);
    traits->addStretch();
    form->addRow(QString(), traits);
    return pane;
}

QWidget* PreferencesWindow::makeAdvancedPane() {
    auto* pane = new QWidget;
    auto* form = paneForm(pane);
    sortCompare_ = new QComboBox;
    sortCompare_->addItems(sortCompareTitles());
    sortCompare_->setAccessibleName(tr("Sort names and categories by"));
    form->addRow(tr("Sort names and categories by:"), sortCompare_);
    // A stored value other than 0 or 1 shows as the third row and is not rewritten by that; the
    // number 2 is stored only when the user picks that row after another.
    connect(sortCompare_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (updating_ || index < 0) return;
        updating_ = true;
        defaults_.setInteger(prefs::kTableSortCompare, index);
        updating_ = false;
    });
    observe(prefs::kTableSortCompare, [this] { refreshSortCompare(); });
    return pane;
}

QWidget* PreferencesWindow::makeUpdatePane() {
    auto* pane = new QWidget;
    auto* form = paneForm(pane);
    notifyUpdate_ = new QCheckBox(tr("Tell me when a new release is available"));
    bindCheckBox(notifyUpdate_, prefs::kNotifyUpdate);
    form->addRow(notifyUpdate_);
    lastCheck_ = new QLabel;
    lastCheck_->setTextFormat(Qt::PlainText);
    lastCheck_->setAccessibleName(tr("Last check"));
    form->addRow(tr("Last check:"), lastCheck_);
    observe(prefs::kLastCheckDateForUpdate, [this] { refreshLastCheck(); });
    checkNowButton_ = new QPushButton(tr("Check Now"));
    checkNowButton_->setAutoDefault(false);
    connect(checkNowButton_, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the action can be set after the window is built. Until then
        // the button does nothing.
        if (checkNow_) checkNow_();
    });
    form->addRow(QString(), checkNowButton_);
    return pane;
}

// --- Bindings -----------------------------------------------------------------------------

void PreferencesWindow::bindCheckBox(QCheckBox* box, std::string_view key) {
    box->setChecked(defaults_.boolForKey(key));
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        if (updating_) return;
        updating_ = true;
        defaults_.setBool(key, on);
        updating_ = false;
    });
    observe(key, [this, box, key] { box->setChecked(defaults_.boolForKey(key)); });
}

// Works as bindCheckBox does, with the same rule for the key. The spin box clamps what it is given
// to its range, and as the first value is set before the connection, a clamped value is not
// written back.
void PreferencesWindow::bindSpinBox(QSpinBox* box, std::string_view key) {
    box->setValue(static_cast<int>(defaults_.integerForKey(key)));
    connect(box, &QSpinBox::valueChanged, this, [this, key](int v) {
        if (updating_) return;
        updating_ = true;
        defaults_.setInteger(key, v);
        updating_ = false;
    });
    observe(key, [this, box, key] { box->setValue(static_cast<int>(defaults_.integerForKey(key))); });
}

void PreferencesWindow::fillFontPopup(QComboBox* popup, std::string_view key) {
    // A family that is not installed (the macOS default, a file from another machine) shows as
    // the family the window draws with instead; the stored name stays until one is chosen.
    std::optional<std::string> shown = defaults_.stringForKey(key);
    // Three steps lead to the family shown: the stored one if installed, else the closest
    // installed one, else the family of the user font when nothing is stored or no match is found.
    if (shown && !shown->empty()) shown = fonts_->closestInstalledFamily(*shown);
    if (!shown || shown->empty()) shown = fonts_->userFontOfSize(12).family;
    const auto row = fontMenuSelection(families_, shown);
    // The old state is restored rather than false, because this also runs from observe, which has
    // already set the flag and still relies on it.
    const bool wasUpdating = updating_;
    updating_ = true;
    // A family that is not in the list leaves the pop-up without a selection.
    popup->setCurrentIndex(row ? static_cast<int>(*row) : -1);
    updating_ = wasUpdating;
}

// The items and the selection are put in before the handler is connected; adding the first item
// selects it, which would otherwise store the first family as the user's choice.
void PreferencesWindow::bindFontPopup(QComboBox* popup, std::string_view key) {
    for (const std::string& f : families_) popup->addItem(qs(f));
    fillFontPopup(popup, key);
    connect(popup, &QComboBox::currentIndexChanged, this, [this, popup, key](int index) {
        if (updating_ || index < 0) return;
        updating_ = true;
        defaults_.setString(key, popup->itemText(index).toStdString());
        updating_ = false;
    });
    observe(key, [this, popup, key] { fillFontPopup(popup, key); });
}

void PreferencesWindow::refreshStartupAction() {
    const std::int32_t tag = defaults_.int32ForKey(prefs::kStartupActionTag);
    const bool wasUpdating = updating_;
    updating_ = true;
    // With four titles, tags 0 to 3 select their row; a tag such as 7 or -1 leaves the pop-up
    // blank instead of showing an action that is not the stored one.
    startupAction_->setCurrentIndex(tag >= 0 && tag < startupAction_->count() ? tag : -1);
    updating_ = wasUpdating;
    // Needed here because the pop-up's own handler, which would do this, returned early while
    // updating_ was set.
    refreshStartupDocument();
}

// Shows the path the bookmark leads to. If that gives none but a path is stored, the stored path
// appears with a note that it cannot be found, and with neither the line says that no document is
// selected. Then it sets the status line and enables the buttons. It writes no preference, so it
// may be called from any refresh.
void PreferencesWindow::refreshStartupDocument() {
    // The start-up document's controls count only for the action that opens it.
    // By the action's place, not its title, which the catalog translates.
    const bool opensDocument = startupAction_->currentIndex() == kStartupOpenSelectedDoc;
    const auto bookmark = defaults_.dataForKey(prefs::kStartupSelectedDocBookmark);
    const Value path = bookmark ? transformed("b2p", Value::data(bookmark)) : Value();
    const std::string* shown = path.asString();
    if (shown && !shown->empty()) {
        startupDocPath_->setText(qs(*shown));
    } else if (auto stored = defaults_.stringForKey(prefs::kStartupSelectedDocPath);
               stored && !stored->empty()) {
        startupDocPath_->setText(tr("%1 (cannot be found)").arg(qs(*stored)));
    } else {
        startupDocPath_->setText(tr("No document selected"));
    }
    // Without a delegate there is nobody to ask, so the chosen action alone decides which buttons
    // are enabled.
    const bool specified = delegate_ ? delegate_->StartupDocSpecified() : true;
    startupDocStatus_->setText(
        delegate_ ? translatedText("Preferences", delegate_->StartupDocPathMessageString()) : QString());
    // An empty status line is hidden so that it leaves no blank text in the form.
    startupDocStatus_->setVisible(!startupDocStatus_->text().isEmpty());
    // Selecting a document needs only the right action, while clearing, opening and showing one
    // also need a document to be specified.
    for (QWidget* w : {static_cast<QWidget*>(startupDocPath_), static_cast<QWidget*>(selectDoc_)}) {
        w->setEnabled(opensDocument);
    }
    for (QPushButton* b : {clearDoc_, testOpenDoc_, revealDoc_}) b->setEnabled(opensDocument && specified);
}

void PreferencesWindow::refreshSortCompare() {
    // 0 and 1 name their comparisons; any other value is the case-insensitive one.
    const std::int64_t v = defaults_.integerForKey(prefs::kTableSortCompare);
    const bool wasUpdating = updating_;
    updating_ = true;
    sortCompare_->setCurrentIndex(v == 0 ? 0 : v == 1 ? 1 : 2);
    updating_ = wasUpdating;
}

// The key has no date until a check has been recorded. The stored moment is shown in local time,
// in the long format of the user's locale.
void PreferencesWindow::refreshLastCheck() {
    const auto date = defaults_.dateForKey(prefs::kLastCheckDateForUpdate);
    if (!date) {
        lastCheck_->setText(tr("Never"));
        return;
    }
    const auto when = QDateTime::fromMSecsSinceEpoch(unixMillisecondsOfDate(*date).value_or(0));
    lastCheck_->setText(QLocale().toString(when.toLocalTime(), QLocale::LongFormat));
}

// --- The pane switcher's window -----------------------------------------------------------

void PreferencesWindow::setToolbar(const std::string& identifier, const std::vector<PrefToolbarItem>& items) {
    // Can be called again: the old toolbar takes its action group and actions with it, so the list
    // that points to those actions must be emptied too. On the first call the pointer is null and
    // the delete does nothing.
    delete toolbar_;
    actionsById_.clear();
    toolbar_ = new QToolBar(tr("Panes"), this);
    toolbar_->setObjectName(qs(identifier));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // The main window's context menu could hide the toolbar, and with it the pane buttons, so the
    // menu is suppressed and the toolbar's own show and hide action is made invisible.
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->toggleViewAction()->setVisible(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    paneActions_ = new QActionGroup(toolbar_);
    paneActions_->setExclusive(true);
    for (const PrefToolbarItem& item : items) {
        const QString label = translatedText("Preferences", item.label);
        auto* action = toolbar_->addAction(paneIcon(item.imageName), label);
        action->setCheckable(true);
        action->setToolTip(label);
        action->setData(item.tag);
        action->setObjectName(qs(item.itemIdentifier));
        paneActions_->addAction(action);
        actionsById_.emplace_back(item.itemIdentifier, action);
        // The item is captured by value because the caller's list may be gone by the time of the
        // click; PanelAction gets a pointer to the lambda's copy. The signal used is triggered,
        // which a setChecked from code does not emit, so selecting an item from code does not come
        // back here.
        connect(action, &QAction::triggered, this, [this, item] { toolbarDelegate_.PanelAction(&item); });
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
    setUnifiedTitleAndToolBarOnMac(true);
}

// Checking one action unchecks the others through the exclusive group. An identifier that is not
// in the toolbar leaves the selection as it is.
void PreferencesWindow::setSelectedItemIdentifier(const std::string& identifier) {
    for (auto& [id, action] : actionsById_) {
        if (id == identifier) action->setChecked(true);
    }
}

void PreferencesWindow::setTitle(const std::string& title) {
    // The pane's label, in the catalog's language.
    setWindowTitle(translatedText("Preferences", title));
}

void PreferencesWindow::selectTabViewItemAtIndex(int index) {
    panes_->setCurrentIndex(index);
    // A switch by index (a menu item) also shows which pane is selected.
    if (index >= 0 && static_cast<std::size_t>(index) < actionsById_.size())
        actionsById_[index].second->setChecked(true);
}

// Turns Qt's coordinates, where y grows downwards from the top, into ones where y grows upwards
// and marks the bottom edge. A window at x 100, y 50 with a size of 520 by 303 gives y = -(50 +
// 303) = -353.
Rect PreferencesWindow::frame() const {
    const QRect g = geometry();
    return Rect{double(g.x()), -double(g.y() + g.height()), double(g.width()), double(g.height())};
}

// Undoes the conversion in frame: y -353 with height 303 gives top = -(-353 + 303) = 50. To make
// the window taller with its top edge in place, y must go down by the same amount: height 343 with
// y -393 again gives 50. Fractions are cut off, and the two flags have no effect, so the new size
// applies at once.
void PreferencesWindow::setFrame(const Rect& frame, bool, bool) {
    const int height = static_cast<int>(frame.height);
    const int top = static_cast<int>(-(frame.y + frame.height));
    setGeometry(static_cast<int>(frame.x), top, static_cast<int>(frame.width), height);
}

}  // namespace quillet::gui
