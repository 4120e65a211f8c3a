/*
 * Lists the kept backups of one document, reports which one was picked, and loads a backup into a
 * session as an untitled copy. The constructor takes its entries once and adds one row for each in
 * the same order; chosen() later maps the current row back to an entry by index. The two static
 * functions need no dialog: they work from the chosen entry alone.
 */
#include "gui/shell/RestoreFromBackupDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillet::gui {

namespace {

// Integer division drops the part below a millisecond: 1'500'999'999 ns becomes 1500 ms.
QDateTime savedAt(const BackupEntry& e) {
    return QDateTime::fromMSecsSinceEpoch(e.savedAtNanoseconds / 1'000'000).toLocalTime();
}

}  // namespace

// An empty path, as for a document never saved, skips the lookup and gives the same empty list as
// a document without backups.
RestoreFromBackupDialog::RestoreFromBackupDialog(const DocumentBackups& backups,
                                                 const std::string& documentPath, QWidget* parent)
    : QDialog(parent),
      entries_(documentPath.empty() ? std::vector<BackupEntry>{} : backups.backupsOf(documentPath)) {
    const QString name = QFileInfo(QString::fromStdString(documentPath)).fileName();
    setWindowTitle(tr("Restore From Backup"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        entries_.empty() ? tr("No earlier versions of \u201c%1\u201d are kept yet. A version is kept each "
                              "time a save replaces the file.")
                               .arg(name)
                         : tr("Earlier versions of \u201c%1\u201d. The one you choose opens in a new "
                              "window as an untitled copy; the document itself stays as it is.")
                               .arg(name));
    intro->setWordWrap(true);
    // The file name is part of this text, so a name with markup in it must show literally rather
    // than be rendered.
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);

    list_ = new QTreeWidget;
    list_->setAccessibleName(tr("Kept versions"));
    list_->setHeaderLabels({tr("Saved"), tr("Size")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    const QLocale locale;
    // Row n stands for entries_[n]. Sorting or filtering the tree without changing entries_ alike
    // would make chosen() return the wrong version.
    for (const BackupEntry& e : entries_) {
        auto* item = new QTreeWidgetItem(
            list_, {locale.toString(savedAt(e), QLocale::LongFormat), locale.formattedDataSize(e.size)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    layout->addWidget(list_);
    if (!entries_.empty()) list_->setCurrentItem(list_->topLevelItem(0));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* open = buttons_->addButton(tr("Open Copy"), QDialogButtonBox::AcceptRole);
    // The first row was selected before currentItemChanged is connected, so the button's starting
    // state has to be set here; the signal handles later changes.
    open->setEnabled(!entries_.empty());
    open->setDefault(true);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [open](QTreeWidgetItem* current) { open->setEnabled(current != nullptr); });
    layout->addWidget(buttons_);
    resize(480, 300);
}

// Gives nothing before the dialog is accepted or after it is cancelled. With no current item the
// row is -1, which the range check turns into nothing as well; a double click counts as accepting,
// like the button.
std::optional<BackupEntry> RestoreFromBackupDialog::chosen() const {
    if (result() != QDialog::Accepted) return std::nullopt;
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return std::nullopt;
    return entries_[static_cast<std::size_t>(row)];
}

// A backup that cannot be read becomes an Invalid result with the reader's message, and `document`
// is not touched. If its content is refused, that result is returned before the origin and change
// count are altered.
ReadResult RestoreFromBackupDialog::loadAsUntitledCopy(DocumentSession& document, const BackupEntry& entry) {
    Bytes bytes;
    std::string error;
    if (!DocumentBackups::read(entry, bytes, error)) {
        return ReadResult{ReadResult::Status::Invalid, error};
    }
    ReadResult r = document.document().readFromData(bytes);
    if (!r) return r;
    // Untitled and edited: closing asks, saving asks for a name.
    document.document().setFileOrigin({}, std::nullopt);
    document.document().updateChangeCount(ChangeType::Done);
    return r;
}

std::string RestoreFromBackupDialog::copyTitle(const BackupEntry& entry) {
    const QString base = QFileInfo(QString::fromStdString(entry.documentPath)).completeBaseName();
    // Both values go into one arg() call, so a "%2" inside the file name is not taken for the
    // date's place. completeBaseName() drops only the last suffix: "a.b.txt" gives "a.b".
    return tr("%1 (saved %2)")
        .arg(base, QLocale().toString(savedAt(entry), QLocale::ShortFormat))
        .toStdString();
}

}  // namespace quillet::gui
