/*
 * A bar in the window's content that displays what a SyncConflictOffer reports and decides when
 * that offer looks. The first check is queued at construction; later ones follow notices from the
 * file watch, once a timer has run out. A check first moves the watch to the document's current
 * file, then runs the offer, whose report callback fills the label and shows the bar.
 */
#include "gui/shell/ConflictCopiesPrompt.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "gui/platform/Translations.h"

namespace quillet::gui {

ConflictCopiesPrompt::ConflictCopiesPrompt(DocumentSession& session, QWidget* content, FileWatcher& watcher,
                                           SyncConflictOffer::Services services)
    : QFrame(content), session_(session), watcher_(watcher) {
    if (!services.translate) {
        services.translate = [](const Message& m) { return translated(m).toStdString(); };
    }
    offer_ = std::make_unique<SyncConflictOffer>(session, std::move(services));
    // Uses label_, which is created further down, so no check may run before the constructor has
    // built it.
    offer_->report = [this](const Message& m) {
        label_->setText(translated(m));
        setAccessibleDescription(label_->text());
        show();
    };

    setObjectName(QStringLiteral("conflictCopiesBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAccessibleName(tr("Conflicting copies"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 4, 4);
    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(side, side));
    layout->addWidget(icon);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    layout->addWidget(label_, 1);
    auto* close = new QToolButton(this);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    close->setAutoRaise(true);
    close->setAccessibleName(tr("Close"));
    close->setToolTip(tr("Close"));
    layout->addWidget(close);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    hide();
    if (auto* box = qobject_cast<QBoxLayout*>(content->layout())) box->insertWidget(0, this);

    // A sync program writes a copy in several steps: look once the folder has been quiet a moment.
    pause_.setSingleShot(true);
    // Each notice restarts the count: with notices at 0 and 600 ms, the check runs at 1600 ms.
    pause_.setInterval(1000);
    connect(&pause_, &QTimer::timeout, this, &ConflictCopiesPrompt::check);
    // Queued, so it runs from the event loop and not inside the constructor.
    QTimer::singleShot(0, this, &ConflictCopiesPrompt::check);
}

ConflictCopiesPrompt::~ConflictCopiesPrompt() {
    // The watch's callback captures this, so it must not outlive the bar.
    if (watch_) watcher_.unwatch(*watch_);
}

QString ConflictCopiesPrompt::message() const {
    // Unlike isVisible(), this still gives the text while the window itself is not shown.
    return isVisibleTo(parentWidget()) ? label_->text() : QString();
}

void ConflictCopiesPrompt::watchFile() {
    // A watch of the file covers its folder, where the copies arrive.
    const std::string& file = session_.document().fileURL();
    if (file == watched_) return;
    if (watch_) watcher_.unwatch(*watch_);
    // Without the reset, a document with no file would keep a handle already given up, and the
    // destructor would unwatch it again.
    watch_.reset();
    watched_ = file;
    if (!file.empty()) watch_ = watcher_.watch(file, [this] { pause_.start(); });
}

void ConflictCopiesPrompt::check() {
    // The document may have been saved under another name since.
    watchFile();
    offer_->check();
}

}  // namespace quillet::gui
