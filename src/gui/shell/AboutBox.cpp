/*
 * Builds the About dialog from the content its delegate supplies and hands the two support buttons
 * back to that delegate. The content is read once, in the constructor; closing only hides the
 * dialog, so showBox() brings the same widgets back. Placing and raising go through handle_, the
 * window wrapper around the dialog itself.
 */
#include "gui/shell/AboutBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/platform/Translations.h"
#include "gui/shell/ApplicationIcon.h"

namespace quillet::gui {

AboutBox::AboutBox(AppControllerBase& delegate, QWidget* parent)
    : QDialog(parent), delegate_(delegate), handle_(this) {
    const AboutBoxContent c = delegate_.aboutBoxContent();
    // The texts in the catalog's language ("About Quillet", the statement, the notice).
    setWindowTitle(tr("About %1").arg(QString::fromStdString(c.appName)));
    setObjectName(QStringLiteral("aboutBox"));

    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel;
    // The application's own icon where the desktop gave the application none.
    const QIcon appIcon =
        QApplication::windowIcon().isNull() ? applicationIcon() : QApplication::windowIcon();
    // Twice the style's large icon size: a style that answers 32 gives a 64 by 64 picture.
    const int side = style()->pixelMetric(QStyle::PM_LargeIconSize) * 2;
    if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(side, side, QIcon::Normal));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);

    name_ = new QLabel(QString::fromStdString(c.appName));
    QFont big = name_->font();
    // Relative to the label's own font, so the name grows with the desktop's setting: 10 points
    // become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name_->setFont(big);
    statement_ = new QLabel(translatedText("About", c.statement));
    QString release = tr("Release %1").arg(QString::fromStdString(c.releaseString));
    if (!c.buildNumber.empty()) release += tr(" (build %1)").arg(QString::fromStdString(c.buildNumber));
    release_ = new QLabel(release);
    auto* legal = new QLabel(translatedText("About", c.legalNotice));
    legal->setWordWrap(true);
    auto* licence = new QLabel(tr("Free software under the GNU General Public License, version 3 or later."));
    // Plain text keeps Qt from reading markup into the supplied strings. The labels were made
    // without a parent; adding them to the layout gives them to the dialog.
    for (QLabel* l : {name_, statement_, release_, legal, licence}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }

    auto* links = new QHBoxLayout;
    web_ = new QPushButton(tr("Web Site"));
    mail_ = new QPushButton(tr("Write to Support\u2026"));
    // Push buttons in a QDialog are auto-default, so without this Enter could open the web site or
    // a mail.
    web_->setAutoDefault(false);
    mail_->setAutoDefault(false);
    links->addStretch();
    links->addWidget(web_);
    links->addWidget(mail_);
    links->addStretch();
    layout->addLayout(links);
    connect(web_, &QPushButton::clicked, this, [this] { delegate_.visitAppUrl(); });
    connect(mail_, &QPushButton::clicked, this, [this] { delegate_.emailUs(); });

    // Close has the reject role, so the box emits rejected() and not accepted().
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::hide);
    layout->addWidget(close);
    // Holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutBox::showBox() {
    // A box that is already open stays where the user moved it.
    if (!handle_.isVisible()) handle_.center();
    handle_.makeKeyAndOrderFront();
}

}  // namespace quillet::gui
