/*
 * Shows a tool window with facts about one document: its file, its notes per category and the
 * single selected note. News comes from the document's lists, the category signals, the file
 * watcher and an event filter on the document window. The handlers fileChanged(),
 * contentsChanged() and noteChanged() refresh their part of a visible panel; for a hidden one they
 * just set stale_, and showEvent() or center() makes up for it with a full refresh(). Separately,
 * MainWindowTracker works out from the focus whether the document window is in use, and
 * followMainWindowChanges() passes that on to the window controller.
 */
#include "gui/window/DocumentInfoPanel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <set>

#include "core/model/DocumentSession.h"
#include "core/storage/AppSupport.h"
#include "core/storage/ColorConversion.h"
#include "core/storage/Records.h"
#include "core/util/CivilDate.h"
#include "core/window/DocumentWindowController.h"
#include "gui/category/DocumentCategories.h"
#include "gui/window/LabelPainter.h"

namespace quillet::gui {

namespace {

// In logical pixels. The list's icon size and its estimated row height use it as well, so the
// swatches are shown unscaled.
constexpr QSize kSwatchSize(22, 14);

// Gives a dash both for a value that is no date and for a date that cannot be expressed in Unix
// milliseconds. The date follows the user's locale, while the time is in 24-hour form in every
// locale.
QString dateText(const Value& value) {
    const Date* d = value.asDate();
    const std::optional<std::int64_t> ms = d ? unixMillisecondsOfDate(*d) : std::nullopt;
    if (!ms) return QStringLiteral("—");
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(*ms);
    const QDateTime local = t.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
}

// The switch to the long form at 1000 matches the SI units, which count in thousands. In an
// English locale 999 gives "999 bytes" and 1500 gives "1.5 kB (1,500 bytes)".
QString sizeText(qint64 bytes) {
    const QLocale locale;
    if (bytes == 1) return DocumentInfoPanel::tr("1 byte");
    if (bytes < 1000) return DocumentInfoPanel::tr("%1 bytes").arg(bytes);
    return DocumentInfoPanel::tr("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat), locale.toString(bytes));
}

// A missing entry, or one that is not a map, gives an invalid QColor. swatchIcon() relies on that:
// it leaves such a background transparent and draws the letter in the outline colour.
QColor colorOf(const Record& category, std::string_view key) {
    const RecordPtr dict = category.get(key).asMap();
    return dict ? toQColor(ColorConversion::colorFromDict(*dict)) : QColor();
}

// The category's colours as a small label: its background with a letter in its text colour,
// outlined so that a pale label still stands out from the panel. Drawn for the usual densities
// and the screen's own, so it stays crisp on every screen.
QIcon swatchIcon(const QColor& back, const QColor& text, const QColor& outline, const QFont& font,
                 qreal screenRatio) {
    QIcon icon;
    // Being a set, it drops repeats: a screen at ratio 2 gives two pixmaps, one at 1.5 gives
    // three.
    std::set<qreal> ratios = {1.0, 2.0, screenRatio};
    for (const qreal ratio : ratios) {
        QPixmap pixmap(kSwatchSize * ratio);
        // Set before painting, so that the coordinates below stay logical: at ratio 2 the pixmap
        // has 44 by 28 pixels but is still drawn on as 22 by 14.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is one wide and centred on the path, so the half-pixel inset keeps the outline
        // inside the pixmap and, at ratio 1, its straight sides on whole pixels.
        const QRectF box(0.5, 0.5, kSwatchSize.width() - 1.0, kSwatchSize.height() - 1.0);
        p.setPen(QPen(outline, 1));
        p.setBrush(back.isValid() ? back : QColor(Qt::transparent));
        p.drawRoundedRect(box, 3, 3);
        QFont small = font;
        small.setPixelSize(kSwatchSize.height() - 4);
        small.setBold(true);
        p.setFont(small);
        p.setPen(text.isValid() ? text : outline);
        p.drawText(box, Qt::AlignCenter, QStringLiteral("A"));
        // Painting ends before the icon takes its copy, so no painter is still open on the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// --- Which window is in use -------------------------------------------------------------------------

MainWindowTracker::MainWindowTracker(QWidget* window, QObject* parent) : QObject(parent), window_(window) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        // Looked at once the focus has settled: between two windows it may pass through none.
        if (queued_) return;
        // Several focus changes before the event loop runs again lead to one check(), which judges
        // the state they end in.
        queued_ = true;
        QMetaObject::invokeMethod(this, &MainWindowTracker::check, Qt::QueuedConnection);
    });
    // Sets the starting state without reporting it, as no callback can have been assigned yet.
    // Only later changes are reported.
    main_ = window_ && window_->isVisible() && belongsTo(QGuiApplication::focusWindow(), window_);
}

// Walks from the focused window up through its transient parents, so a dialog or tool window
// opened over the document window still counts as that window being in use. It is false when no
// window of the application has the focus, or when the widget has no native window yet.
bool MainWindowTracker::belongsTo(const QWindow* focus, const QWidget* window) {
    const QWindow* own = window ? window->windowHandle() : nullptr;
    if (!own) return false;
    for (const QWindow* w = focus; w; w = w->transientParent()) {
        if (w == own) return true;
    }
    return false;
}

void MainWindowTracker::check() {
    // Cleared before the callbacks run, so that a focus change they cause queues a check of its
    // own.
    queued_ = false;
    const bool now = window_ && window_->isVisible() && belongsTo(QGuiApplication::focusWindow(), window_);
    // Focus moving between the window and something opened over it leaves the answer the same, so
    // nothing is reported.
    if (now == main_) return;
    main_ = now;
    const auto& report = now ? didBecomeMain : didResignMain;
    if (report) report();
}

// --- The panel ------------------------------------------------------------------------------------

DocumentInfoPanel::DocumentInfoPanel(DocumentSession& document, DocumentCategories* categories,
                                     FileWatcher& fileWatcher, QWidget* window)
    : QWidget(window, Qt::Tool), document_(document), window_(window), fileWatcher_(fileWatcher) {
    setObjectName(QStringLiteral("documentInfoPanel"));
    setAccessibleName(tr("Document information"));
    setWindowTitle(tr("Document Info"));
    // Must come before any refresh, because setField() looks up fields that are created here.
    build();

    document_.noteList.addListener(this);
    document_.categoryList.addListener(this);
    if (categories) {
        // Names and colours edited in the categories sheet, and notes filed under another one.
        connect(categories, &DocumentCategories::menusChanged, this, &DocumentInfoPanel::contentsChanged);
        connect(categories, &DocumentCategories::categoryColumnNeedsDisplay, this,
                &DocumentInfoPanel::contentsChanged);
        connect(categories, &DocumentCategories::categoryViewNeedsDisplay, this,
                &DocumentInfoPanel::contentsChanged);
    }
    if (window_) window_->installEventFilter(this);
    // Called directly, since the panel is still hidden and the change handlers would do no more
    // than mark it stale. The size taken next depends on the filled-in contents.
    refresh();
    resize(sizeHint().expandedTo(QSize(360, 0)));
}

DocumentInfoPanel::~DocumentInfoPanel() {
    // The watch's callback holds a pointer to this panel, so it has to be withdrawn here. The
    // document and the file watcher must therefore still exist when the panel is destroyed.
    if (watch_) fileWatcher_.unwatch(*watch_);
    if (window_) window_->removeEventFilter(this);
    document_.categoryList.removeListener(this);
    document_.noteList.removeListener(this);
}

// Takes the next free row as a gap half a text line high and puts the title in the row under it,
// across both columns. Rows come from rowCount(), so the order of calls in build() is the order on
// screen.
void DocumentInfoPanel::addSection(const QString& title) {
    const int row = grid_->rowCount();
    if (row > 0) grid_->setRowMinimumHeight(row, fontMetrics().height() / 2);
    grid_->addWidget(sectionTitle(title, this), row + 1, 0, 1, 2);
}

// The name is the key that setField() and fieldText() use, and also the widget's object name; it
// has to be unique within the panel.
void DocumentInfoPanel::addField(const QString& name, const QString& title) {
    // A text to select and copy that looks like a label, and scrolls when it is longer than the
    // panel is wide (names and paths).
    auto* value = new QLineEdit(this);
    value->setObjectName(name);
    value->setReadOnly(true);
    value->setFrame(false);
    QPalette palette = value->palette();
    // Lets the panel's background show through, where a line edit would paint its own base colour.
    palette.setBrush(QPalette::Base, Qt::transparent);
    value->setPalette(palette);
    // Drops the caption's colon, so that "Size:" is announced as "Size".
    value->setAccessibleName(QString(title).remove(QLatin1Char(':')));
    auto* caption = new QLabel(title, this);
    // Read out with its value by assistive technology.
    caption->setBuddy(value);
    const int row = grid_->rowCount();
    grid_->addWidget(caption, row, 0);
    grid_->addWidget(value, row, 1);
    fields_[name] = value;
}

void DocumentInfoPanel::setField(const QString& name, const QString& text) {
    // at() throws for a name that addField() was not given.
    QLineEdit* field = fields_.at(name);
    // Leaving an unchanged field alone keeps the text the user has selected in it, and its scroll
    // position, through a refresh.
    if (field->text() == text) return;
    field->setText(text);
    // setText() leaves the cursor at the end, which would scroll a long path to its tail; this
    // brings its start into view.
    field->setCursorPosition(0);
    field->setToolTip(text);
}

void DocumentInfoPanel::build() {
    // The fields scroll when the screen is too short for them (a small screen at a large scale).
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("infoScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The contents widget follows the size of the viewport, so the stretch factors set on the grid
    // can take effect.
    scrollArea_->setWidgetResizable(true);
    // Not needed sideways: a value wider than the panel scrolls within its own line edit.
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contents_ = new QWidget(scrollArea_);
    grid_ = new QGridLayout(contents_);
    grid_->setColumnStretch(1, 1);
    scrollArea_->setWidget(contents_);
    column->addWidget(scrollArea_, 1);

    addSection(tr("File"));
    addField(QStringLiteral("fileName"), tr("Name:"));
    addField(QStringLiteral("folder"), tr("Folder:"));
    addField(QStringLiteral("fileSize"), tr("Size:"));
    addField(QStringLiteral("formatRelease"), tr("Read from release:"));

    addSection(tr("Contents"));
    addField(QStringLiteral("noteCount"), tr("Notes:"));
    addField(QStringLiteral("categoryCount"), tr("Categories:"));
    categoryList_ = new QTreeWidget(this);
    categoryList_->setObjectName(QStringLiteral("categoryList"));
    categoryList_->setAccessibleName(tr("Notes per category"));
    categoryList_->setColumnCount(2);
    categoryList_->setHeaderLabels({tr("Category"), tr("Notes")});
    categoryList_->setRootIsDecorated(false);
    categoryList_->setUniformRowHeights(true);
    categoryList_->setSelectionMode(QAbstractItemView::NoSelection);
    categoryList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categoryList_->setIconSize(kSwatchSize);
    // The header would otherwise stretch the last column, the counts; the spare width is meant for
    // the names in column 0.
    categoryList_->header()->setStretchLastSection(false);
    categoryList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    categoryList_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    const int listRow = grid_->rowCount();
    grid_->addWidget(categoryList_, listRow, 0, 1, 2);
    grid_->setRowStretch(listRow, 1);

    addSection(tr("Selected Note"));
    selectionLine_ = new QLabel(this);
    selectionLine_->setObjectName(QStringLiteral("selectionLine"));
    selectionLine_->setForegroundRole(QPalette::PlaceholderText);
    // Kept out of noteRows_, because this line is shown exactly when those rows are hidden.
    grid_->addWidget(selectionLine_, grid_->rowCount(), 0, 1, 2);
    const int firstNoteRow = grid_->rowCount();
    addField(QStringLiteral("noteTitle"), tr("Title:"));
    addField(QStringLiteral("noteCategory"), tr("Category:"));
    addField(QStringLiteral("created"), tr("Created:"));
    addField(QStringLiteral("modified"), tr("Modified:"));
    addField(QStringLiteral("bodySize"), tr("Body:"));
    addField(QStringLiteral("lockState"), tr("Editing:"));
    for (int row = firstNoteRow; row < grid_->rowCount(); ++row) {
        // Collects caption and value of the six note fields, 12 widgets, for refreshNote() to show
        // or hide together. Rows from firstNoteRow on must have a widget in both columns at this
        // point, as itemAtPosition() gives null for an empty cell; the spacer is therefore added
        // afterwards.
        for (int c = 0; c < 2; ++c) noteRows_.push_back(grid_->itemAtPosition(row, c)->widget());
    }
    // Extra height goes to the category list until it shows every row, then below everything.
    const int last = grid_->rowCount();
    grid_->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), last, 0, 1, 2);
    grid_->setRowStretch(last, 1);
}

// An unknown name gives an empty text here, whereas setField() throws.
QString DocumentInfoPanel::fieldText(const QString& field) const {
    const auto it = fields_.find(field);
    if (it == fields_.end()) return {};
    return it->second->text();
}

QString DocumentInfoPanel::selectionText() const {
    // isVisibleTo() asks whether the line would show if the panel did, so the answer is right for
    // a hidden panel too.
    return selectionLine_->isVisibleTo(this) ? selectionLine_->text() : QString();
}

void DocumentInfoPanel::fitCategoryList() {
    const int count = categoryList_->topLevelItemCount();
    // An empty list has no row to measure, so the height is estimated from the taller of text and
    // swatch.
    const int rowHeight = count > 0 ? categoryList_->sizeHintForRow(0)
                                    : std::max(fontMetrics().height(), kSwatchSize.height()) + 4;
    const int chrome = categoryList_->header()->sizeHint().height() + 2 * categoryList_->frameWidth();
    constexpr int kFewest = 3, kMost = 8;
    // The minimum is three to eight rows, the maximum all rows but at least three. With rows 18
    // high, 12 categories give 144 to 216 plus the header and frame, and one category gives 54 for
    // both.
    categoryList_->setMinimumHeight(chrome + rowHeight * std::clamp(count, kFewest, kMost));
    categoryList_->setMaximumHeight(chrome + rowHeight * std::max(count, kFewest));
}

// --- Showing and hiding -----------------------------------------------------------------------------

void DocumentInfoPanel::followMainWindowChanges(DocumentWindowController& controller) {
    // Deleting the old tracker also ends its focus connection and drops a check still queued. The
    // new callbacks hold the controller by reference, so it must outlive the tracker.
    delete tracker_;
    tracker_ = new MainWindowTracker(window_, this);
    tracker_->didResignMain = [&controller] { controller.windowDidResignMain(); };
    tracker_->didBecomeMain = [this, &controller] {
        // If the panel is shown through makeKeyAndOrderFront() during the controller's call, it
        // does not take the keyboard from the document window that has just received it.
        activatesWhenShown_ = false;
        controller.windowDidBecomeMain();
        activatesWhenShown_ = true;
    };
}

QRect DocumentInfoPanel::availableArea() const {
    QScreen* screen = window_ ? window_->screen() : this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Without a screen the rectangle is empty, which sizeHint() takes as no limit.
    return screen ? screen->availableGeometry() : QRect();
}

QSize DocumentInfoPanel::frameMargins() const {
    // Until it is first shown the window manager has not framed it: a title bar's worth is kept.
    const QSize known = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Each dimension takes the larger value: with a 24-pixel title bar and no frame known yet, 8
    // by 32 is kept free.
    return known.expandedTo(QSize(8, title + 8));
}

QSize DocumentInfoPanel::sizeHint() const {
    // All the fields in view where the screen has room for them; else as much as fits, the rest
    // scrolled to (the scroll area's own hint stops at a few hundred pixels).
    QSize want = contents_->sizeHint();
    const QRect area = availableArea();
    if (area.isEmpty()) return want;
    const QSize room = area.size() - frameMargins();
    // Contents too tall bring up the vertical scroll bar, whose width is added so that it does not
    // narrow the fields. Contents of 400 by 900 in room for 1000 by 700, with a bar 15 wide, give
    // 415 by 700.
    if (want.height() > room.height()) want.rwidth() += scrollArea_->verticalScrollBar()->sizeHint().width();
    return want.boundedTo(room);
}

void DocumentInfoPanel::center() {
    QScreen* screen = window_ ? window_->screen() : this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Laid out at the size it shows with: its contents as they are now, all of them in view.
    if (!QWidget::isVisible()) {
        // Comes before the size is taken, since a refresh can show or hide the note rows and
        // change the height of the list. A panel already on screen skips this block and keeps its
        // size.
        if (stale_) refresh();
        if (layout()) layout()->activate();
        // Grows to the hint but does not shrink a larger panel, except to fit the screen.
        resize(size().expandedTo(sizeHint()).boundedTo(screen->availableGeometry().size() - frameMargins()));
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QSize outer = frame.size().expandedTo(size());
    // The area's own origin is added because a second screen need not start at zero. On an area
    // from 0 to 1920, a panel 360 wide goes to x = 780.
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void DocumentInfoPanel::makeKeyAndOrderFront() {
    if (activatesWhenShown_) {
        show();
        raise();
        activateWindow();
        return;
    }
    // Has to be set before show() to have an effect, and is reset afterwards so that a later
    // ordinary show can activate the panel.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Where the window system activates a window it shows anyway, the document window takes the
    // keyboard back.
    if (window_) window_->activateWindow();
}

void DocumentInfoPanel::showEvent(QShowEvent* event) {
    // Done before the base class handles the event, so the panel does not appear with outdated
    // values.
    if (stale_) refresh();
    QWidget::showEvent(event);
}

void DocumentInfoPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DocumentInfoPanel::changeEvent(QEvent* event) {
    // The swatches' outlines come from the palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) contentsChanged();
    QWidget::changeEvent(event);
}

bool DocumentInfoPanel::eventFilter(QObject* watched, QEvent* event) {
    // The document window's title and edited mark change when its document is saved (perhaps
    // under another name), and it comes back active from the save dialog.
    if (watched == window_ &&
        (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange ||
         event->type() == QEvent::WindowActivate))
        fileChanged();
    // The events are only watched: the base class's answer lets them go on to the document window.
    return QWidget::eventFilter(watched, event);
}

// --- What is shown ----------------------------------------------------------------------------------

void DocumentInfoPanel::contentsChanged() {
    if (!QWidget::isVisible()) {
        stale_ = true;
        return;
    }
    refreshContents();
    // The selected note shows its category's name, so a renamed category changes this part as
    // well.
    refreshNote();
}

void DocumentInfoPanel::fileChanged() {
    if (!QWidget::isVisible()) {
        stale_ = true;
        return;
    }
    refreshFile();
}

void DocumentInfoPanel::noteChanged() {
    if (!QWidget::isVisible()) {
        stale_ = true;
        return;
    }
    refreshNote();
}

void DocumentInfoPanel::refresh() {
    // One flag stands for all three parts, so whichever of them changed while hidden, the whole
    // panel is read again.
    stale_ = false;
    refreshFile();
    refreshContents();
    refreshNote();
}

void DocumentInfoPanel::refreshFile() {
    const QString path = QString::fromStdString(document_.document().fileURL());
    const QFileInfo info(path);
    if (path.isEmpty()) {
        setField(QStringLiteral("fileName"), tr("Untitled"));
        setField(QStringLiteral("folder"), tr("Not saved yet"));
        setField(QStringLiteral("fileSize"), QStringLiteral("—"));
        setWindowTitle(tr("Document Info — Untitled"));
    } else {
        setField(QStringLiteral("fileName"), info.fileName());
        setField(QStringLiteral("folder"), QDir::toNativeSeparators(info.absolutePath()));
        // A saved document whose file has gone keeps its name and folder on show; just the size
        // gives way to the message.
        setField(QStringLiteral("fileSize"),
                 info.exists() ? sizeText(info.size()) : tr("The file is missing"));
        setWindowTitle(tr("Document Info — %1").arg(info.fileName()));
    }
    const std::uint64_t read = document_.document().appversionRead();
    // Zero is treated as no release read and shows as a dash, as does a number for which
    // calcReleaseString() returns an empty text.
    const std::string readRelease =
        read == 0 ? std::string() : AppSupport::calcReleaseString(static_cast<std::int64_t>(read));
    setField(QStringLiteral("formatRelease"),
             readRelease.empty() ? QStringLiteral("—") : QString::fromStdString(readRelease));

    // Saved, written by another program, replaced or removed: the file's part follows. A save
    // under another name moves the watch.
    const std::string file = path.toStdString();
    // With the path unchanged the existing watch stays, so a refresh started by the watch's own
    // callback does not register another.
    if (watch_ && watchedPath_ != file) {
        fileWatcher_.unwatch(*watch_);
        watch_.reset();
    }
    // An untitled document has an empty path and gets no watch until it is first saved.
    if (!watch_ && !file.empty()) {
        watchedPath_ = file;
        watch_ = fileWatcher_.watch(file, [this] { fileChanged(); });
    }
}

void DocumentInfoPanel::refreshContents() {
    const QLocale locale;
    const std::size_t all = document_.document().notes.size();
    const std::size_t shown = document_.noteList.arrangedObjects().size();
    QString notes = locale.toString(static_cast<qulonglong>(all));
    // The second number appears when the note list is showing a different number than the document
    // holds: 120 notes with 45 listed read "120 (45 shown)".
    if (shown != all) notes = tr("%1 (%2 shown)").arg(notes, locale.toString(static_cast<qulonglong>(shown)));
    setField(QStringLiteral("noteCount"), notes);
    const RecordArray& categories = document_.document().categories;
    setField(QStringLiteral("categoryCount"), locale.toString(static_cast<qulonglong>(categories.size())));

    // clear() sends the list back to the top, so the position is put back once the rows are in
    // again; the scroll bar limits it if the list has become shorter.
    const int scrolled = categoryList_->verticalScrollBar()->value();
    categoryList_->clear();
    const QColor outline = palette().color(QPalette::Mid);
    const qreal ratio = devicePixelRatioF();
    QList<QTreeWidgetItem*> items;
    for (const RecordPtr& category : categories) {
        auto* item = new QTreeWidgetItem;
        const QString name = QString::fromStdString(category->stringForKey(key::cat_category).value_or(""));
        item->setText(0, name.isEmpty() ? tr("(no name)") : name);
        // This is the count stored in the category's record; the notes are not counted here.
        item->setText(1, locale.toString(category->intForKey(key::cat_howManyUsingThis)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(0, swatchIcon(colorOf(*category, key::cat_backColor),
                                    colorOf(*category, key::cat_textColor), outline, font(), ratio));
        items.append(item);
    }
    // The items are handed over in one call, which also makes the tree their owner; the next
    // clear() deletes them.
    categoryList_->addTopLevelItems(items);
    fitCategoryList();
    categoryList_->verticalScrollBar()->setValue(scrolled);
}

void DocumentInfoPanel::refreshNote() {
    const QLocale locale;
    const RecordArray selected = document_.noteList.selectedObjects();
    const bool one = selected.size() == 1;
    if (selected.empty())
        selectionLine_->setText(tr("No note selected"));
    else if (!one)
        selectionLine_->setText(
            tr("%1 notes selected").arg(locale.toString(static_cast<qulonglong>(selected.size()))));
    selectionLine_->setVisible(!one);
    // The rows appear for exactly one selected note. For none or several the method returns below,
    // and the hidden fields keep their previous texts.
    for (QWidget* w : noteRows_) w->setVisible(one);
    if (!one) return;

    const Record& note = *selected.front();
    const auto set = [this](const char* field, const QString& text) { setField(QLatin1String(field), text); };
    const QString title = QString::fromStdString(note.stringForKey(key::name).value_or(""));
    set("noteTitle", title.isEmpty() ? tr("Untitled") : title);
    // A note without a category, or whose category has no name entry, shows a dash.
    const RecordPtr category = note.get(key::categoryPtr).asRecord();
    const auto categoryName = category ? category->stringForKey(key::cat_category) : std::nullopt;
    set("noteCategory", categoryName ? QString::fromStdString(*categoryName) : QStringLiteral("—"));
    set("created", dateText(note.get(key::creationDate)));
    set("modified", dateText(note.get(key::modificationDate)));
    // A missing body and one of zero length both read as "Empty".
    const Bytes* body = note.get(key::dataBody).dataBytes();
    set("bodySize", body && !body->empty() ? sizeText(static_cast<qint64>(body->size())) : tr("Empty"));
    set("lockState", note.boolForKey(key::isEditable) ? tr("Editable") : tr("Locked"));
}

}  // namespace quillet::gui
