/*
 * Shows an HTML guide from the program's resources in a text browser and searches it from a
 * toolbar. The constructor loads the page once and ties the field, buttons and keys to find(). The
 * search keeps no position of its own: find() starts at the browser's text cursor and leaves the
 * match selected there for the next call. Closing only hides the window, so showGuide() brings
 * back the same page at the same place.
 */
#include "gui/shell/UserGuideWindow.h"
#include "gui/platform/ClearButton.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include "gui/window/WindowShortcuts.h"

namespace quillet::gui {

namespace {
// The placeholder takes a dot and a language code, or nothing for English: user-guide.de.html or
// user-guide.html.
constexpr const char* kGuidePage = ":/guide/user-guide%1.html";
}

// Goes through the languages in the user's order of preference. English ends the search instead of
// being skipped: with English before German, the German page is not looked for.
QString UserGuideWindow::pageFor(const QLocale& locale) {
    for (const QString& language : locale.uiLanguages()) {
        // Only the part before the first hyphen or underscore counts, so "pt-BR" and "pt_PT" both
        // look for the page "pt".
        const QString code = language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
        if (code == QStringLiteral("en")) break;
        const QString page = QString::fromLatin1(kGuidePage).arg(QLatin1Char('.') + code);
        if (QFile::exists(page)) return page;
    }
    return QString::fromLatin1(kGuidePage).arg(QString());
}

UserGuideWindow::UserGuideWindow(std::function<void()> openPdf, const QLocale& locale, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("userGuideWindow"));
    setWindowTitle(tr("Quillet User Guide"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("userGuideText"));
    browser_->setAccessibleName(tr("User guide"));
    // Web links go to the desktop's browser; without this the text browser would try to load them
    // in place of the guide.
    browser_->setOpenExternalLinks(true);
    // If the page cannot be opened the browser stays empty, and a search then reports "Not found".
    QFile page(pageFor(locale));
    if (page.open(QIODevice::ReadOnly)) browser_->setHtml(QString::fromUtf8(page.readAll()));
    setCentralWidget(browser_);

    auto* bar = addToolBar(tr("Search"));
    bar->setObjectName(QStringLiteral("userGuideToolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // Takes the toolbar out of the main window's context menu, where the user could otherwise
    // switch the search field off.
    bar->toggleViewAction()->setVisible(false);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("userGuideSearch"));
    search_->setPlaceholderText(tr("Search the guide"));
    search_->setAccessibleName(tr("Search the guide"));
    enableNamedClearButton(search_, tr("Clear the search"));
    search_->setMinimumWidth(260);
    bar->addWidget(search_);
    auto* previous = new QToolButton(bar);
    previous->setText(tr("Previous"));
    previous->setAccessibleName(tr("Find previous"));
    previous->setArrowType(Qt::UpArrow);
    auto* next = new QToolButton(bar);
    next->setText(tr("Next"));
    next->setAccessibleName(tr("Find next"));
    next->setArrowType(Qt::DownArrow);
    bar->addWidget(previous);
    bar->addWidget(next);
    status_ = new QLabel(bar);
    status_->setObjectName(QStringLiteral("userGuideSearchStatus"));
    status_->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(status_);
    // Takes up the spare width, which pushes the PDF button to the far end.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    // Without a callback openPdf_ stays null, so users of openPdfButton() must check it.
    if (openPdf) {
        openPdf_ = new QPushButton(tr("Open as PDF"), bar);
        openPdf_->setObjectName(QStringLiteral("userGuideOpenPdf"));
        openPdf_->setToolTip(tr("Open the guide as a PDF in your document viewer, to print it"));
        openPdf_->setAutoDefault(false);
        connect(openPdf_, &QPushButton::clicked, this, [openPdf] { openPdf(); });
        bar->addWidget(openPdf_);
    }

    connect(search_, &QLineEdit::textEdited, this, [this] {
        // Typing looks again from the top for what is typed so far.
        QTextCursor top(browser_->document());
        // A search goes on after the selected match. With "sa" of "save" selected, typing "v"
        // would otherwise pass over that very word.
        browser_->setTextCursor(top);
        if (search_->text().isEmpty())
            status_->clear();
        else
            find();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { find(); });
    connect(next, &QToolButton::clicked, this, [this] { find(); });
    connect(previous, &QToolButton::clicked, this, [this] { find(true); });

    // The window's keys: the same find keys as a document window, Escape clears the search and
    // then closes, as does the desktop's Close key.
    auto addKeys = [this](const QList<QKeySequence>& keys, std::function<void()> run) {
        auto* a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(run));
        // The action sits in no menu, so its keys work only because it is added to the window. The
        // window-wide context makes them work from the field and from the text alike.
        addAction(a);
    };
    addKeys(windowShortcuts("showFindPanel"), [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    addKeys(windowShortcuts("findNext"), [this] { find(); });
    addKeys(windowShortcuts("findPrevious"), [this] { find(true); });
    addKeys({QKeySequence(Qt::Key_Escape)}, [this] {
        if (search_->text().isEmpty()) {
            close();
            return;
        }
        // clear() does not emit textEdited, so the typing handler does not run: the status must be
        // emptied here, and the guide keeps its place.
        search_->clear();
        status_->clear();
    });
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    // The platform's Close keys may lack Ctrl+W or already hold it; it is added only where
    // missing.
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys << QKeySequence(Qt::CTRL | Qt::Key_W);
    addKeys(closeKeys, [this] { close(); });

    setTabOrder(search_, browser_);
    resize(760, 820);
}

void UserGuideWindow::showGuide() {
    // A window already on screen keeps the size and place the user gave it.
    if (!isVisible()) {
        // Centred on the screen, as tall as it allows.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            // Only ever shrinks: with 768 pixels available a height of 820 becomes 688, with 1080
            // it stays. The resize comes before the move because rect().center() below must be
            // that of the final size.
            resize(width(), std::min(height(), room.height() - 80));
            move(room.center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
    search_->setFocus(Qt::OtherFocusReason);
    // Typing then replaces the previous search text.
    search_->selectAll();
}

// Letter case is ignored, as no flag asks for it. With a match at 100 to 104 selected, the next
// search starts at 104 and a backward one at 100, so repeated calls move on. Empty text returns
// false without touching the status.
bool UserGuideWindow::find(bool backwards) {
    const QString text = search_->text();
    if (text.isEmpty()) return false;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = browser_->document()->find(text, browser_->textCursor(), flags);
    if (found.isNull()) {
        // From the other end once.
        QTextCursor start(browser_->document());
        // A new cursor stands at the start, where a backward search would find nothing. This
        // second pass covers the whole guide, so a sole match is found again.
        if (backwards) start.movePosition(QTextCursor::End);
        found = browser_->document()->find(text, start, flags);
    }
    if (found.isNull()) {
        status_->setText(tr("Not found"));
        return false;
    }
    status_->clear();
    // Selecting the match both highlights it and sets where the next call starts; after a failed
    // search the cursor has not moved.
    browser_->setTextCursor(found);
    browser_->ensureCursorVisible();
    return true;
}

}  // namespace quillet::gui
