/*
 * Turns the panel options into configured QFileDialogs, shows them, and converts the user's choice
 * back into paths. The make functions build an unshown dialog, with the settings shared by opening
 * and saving applied in one helper. The dialog then goes to a blocking runner or a sheet runner,
 * which reads the answer while the dialog is alive and disposes of it afterwards. A cancelled
 * dialog gives an empty result. A chosen bundle takes a side route: its path is stored as a
 * property on the dialog and wins over the ordinary selection when the answer is read.
 */
#include "gui/platform/FileDialogPanels.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "gui/platform/WindowHandles.h"

namespace quillet::gui {

namespace {

// The lookup ignores case, and an extension outside the table is named after itself: "md" becomes
// "MD files". Several extensions may share a description, which nameFiltersForTypes uses to merge
// them.
QString describe(const std::string& type) {
    static const struct {
        const char* extension;
        const char* description;
    } known[] = {
        {"quilx", "Quillet documents"}, {"txt", "Text documents"},     {"text", "Text documents"},
        {"rtf", "Rich text documents"}, {"rtfd", "Rich text bundles"}, {"pdf", "PDF documents"},
        {"plist", "Property lists"},    {"html", "Web pages"},
    };
    for (const auto& k : known)
        if (QString::fromStdString(type).compare(QLatin1String(k.extension), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(k.description);
    return QString::fromStdString(type).toUpper() + QStringLiteral(" files");
}

QString pattern(const std::string& type) {
    return QStringLiteral("*.") + QString::fromStdString(type);
}

// Empty strings leave Qt's own defaults in place. The message is used only when there is no title.
// The directory holds file-name bytes, so it goes through decodeName rather than fromStdString;
// pathOf does the reverse for the results.
void applyCommon(QFileDialog& dialog, const std::string& title, const std::string& prompt,
                 const std::string& message, const std::string& directory,
                 const std::vector<std::string>& types) {
    const std::string& caption = title.empty() ? message : title;
    if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
    if (!prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
    if (!directory.empty()) dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(directory)));
    const QStringList filters = FileDialogPanels::nameFiltersForTypes(types);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
}

std::string pathOf(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// Name of the dynamic property that holds a chosen bundle's absolute path. As a property it can be
// read through a plain QFileDialog reference, so openResultOf need not know about OpenDialog.
constexpr const char* kChosenPackage = "quilletChosenPackage";

// Qt's dialog opens a folder where a file is chosen; a bundle is chosen as a file instead.
class OpenDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;
    bool packagesAreFiles = false;

    // Calls QDialog::accept directly, because QFileDialog::accept would enter the folder instead
    // of finishing. The dialog still ends as Accepted, so both runners treat it like any other
    // choice. The property must be set first, since finishing triggers the reading of the answer.
    void choosePackage(const QString& folder) {
        setProperty(kChosenPackage, QFileInfo(folder).absoluteFilePath());
        QDialog::accept();
    }

  protected:
    void accept() override {
        const QStringList files = selectedFiles();
        // Only a lone bundle is intercepted; a selection of several items, or an ordinary folder,
        // keeps Qt's handling.
        if (packagesAreFiles && files.size() == 1 && FileDialogPanels::isPackage(files.front())) {
            choosePackage(files.front());
            return;
        }
        QFileDialog::accept();
    }
};

// An accepted dialog without any selected file counts as cancelled, so a caller that gets a list
// can rely on at least one path in it.
PanelPresenter::OpenResult openResultOf(const QFileDialog& dialog, bool accepted) {
    if (!accepted) return std::nullopt;
    const QString package = dialog.property(kChosenPackage).toString();
    if (!package.isEmpty()) return std::vector<std::string>{pathOf(package)};
    std::vector<std::string> paths;
    for (const QString& f : dialog.selectedFiles()) paths.push_back(pathOf(f));
    if (paths.empty()) return std::nullopt;
    return paths;
}

PanelPresenter::SaveResult saveResultOf(const QFileDialog& dialog, bool accepted) {
    if (!accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return pathOf(dialog.selectedFiles().front());
}

// Shows `dialog` as a sheet on `parent` (or application-modal), then hands the answer over once.
template <typename Result, typename Read>
void showAsSheet(QFileDialog* dialog, QWidget* parent, std::function<void(Result)> completion, Read read) {
    // The answer is read before the dialog is released, and deleteLater is used because this runs
    // inside the dialog's own signal. The completion comes last and receives a value that no
    // longer depends on the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, read, completion = std::move(completion)](int result) {
                         Result answer = read(*dialog, result == QDialog::Accepted);
                         dialog->deleteLater();
                         if (completion) completion(std::move(answer));
                     });
    if (parent) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}

template <typename Result, typename Read>
Result runModally(QFileDialog* made, Read read) {
    // The nested event loop in exec can destroy the dialog, for instance together with its parent
    // window. The QPointer then turns null, and the function returns an empty result instead of
    // reading or deleting a dead object.
    QPointer<QFileDialog> dialog = made;
    dialog->setWindowModality(Qt::ApplicationModal);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return Result();
    Result answer = read(*dialog, accepted);
    delete dialog;
    return answer;
}

}  // namespace

// Empty and repeated extensions are dropped and the order is kept. {"txt", "text"} share a
// description and give the single filter "Text documents (*.txt *.text)". {"rtf", "pdf"} give "All
// supported files (*.rtf *.pdf)", then one filter for each.
QStringList FileDialogPanels::nameFiltersForTypes(const std::vector<std::string>& types) {
    QStringList filters;
    std::vector<std::string> unique;
    for (const auto& t : types)
        if (!t.empty() && std::find(unique.begin(), unique.end(), t) == unique.end()) unique.push_back(t);
    if (unique.empty()) return filters;

    QStringList patterns;
    bool oneDescription = true;
    for (const auto& t : unique) {
        patterns << pattern(t);
        oneDescription = oneDescription && describe(t) == describe(unique.front());
    }
    const QString all = oneDescription ? describe(unique.front()) : QStringLiteral("All supported files");
    filters << all + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    if (!oneDescription)
        for (const auto& t : unique)
            filters << describe(t) + QStringLiteral(" (") + pattern(t) + QLatin1Char(')');
    return filters;
}

QFileDialog* FileDialogPanels::makeOpenDialog(const OpenPanelOptions& options, QWidget* parent) const {
    auto* dialog = new OpenDialog(parent);
    // Before anything else: Qt decides here which dialog the settings go to.
    dialog->setOption(QFileDialog::DontUseNativeDialog, !native_);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (options.canChooseDirectories && !options.canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
    }
    // Extensions say nothing about folders, so no name filters are set when files cannot be
    // chosen.
    applyCommon(*dialog, options.title, options.prompt, options.message, options.directory,
                options.canChooseFiles ? options.allowedFileTypes : std::vector<std::string>{});

    // Rich text bundles are folders that the user sees as one document: opening one picks it.
    const auto& types = options.allowedFileTypes;
    // An empty type list accepts everything, bundles included. With {"rtf", "rtfd"} a bundle is
    // picked as a document; with {"txt"} it stays a folder that can be entered.
    dialog->packagesAreFiles = options.canChooseFiles && !options.canChooseDirectories &&
                               (types.empty() || std::find(types.begin(), types.end(),
                                                           std::string(kPackageExtension)) != types.end());
    if (dialog->packagesAreFiles) {
        // Double-clicking a bundle in the list enters it: take it as chosen instead.
        QObject::connect(dialog, &QFileDialog::directoryEntered, dialog, [dialog](const QString& folder) {
            if (isPackage(folder)) dialog->choosePackage(folder);
        });
    }
    return dialog;
}

// The folder must exist: a regular file named "a.rtfd" is no bundle, while a folder named "A.RTFD"
// is.
bool FileDialogPanels::isPackage(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() && info.suffix().compare(QLatin1String(kPackageExtension), Qt::CaseInsensitive) == 0;
}

QFileDialog* FileDialogPanels::makeSaveDialog(const SavePanelOptions& options, QWidget* parent) const {
    auto* dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !native_);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user type a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    applyCommon(*dialog, options.title, options.prompt, options.message, options.directory,
                options.allowedFileTypes);
    // A name typed without an extension gets the first allowed one.
    if (!options.allowedFileTypes.empty())
        dialog->setDefaultSuffix(QString::fromStdString(options.allowedFileTypes.front()));
    // ReadOnly takes away the creation of folders, and with it renaming and deleting inside the
    // dialog.
    if (!options.canCreateDirectories) dialog->setOption(QFileDialog::ReadOnly, true);
    if (!options.nameFieldStringValue.empty())
        dialog->selectFile(QString::fromStdString(options.nameFieldStringValue));
    return dialog;
}

PanelPresenter::OpenResult FileDialogPanels::runOpenPanel(const OpenPanelOptions& options) {
    return runModally<OpenResult>(makeOpenDialog(options, QApplication::activeWindow()), openResultOf);
}

void FileDialogPanels::beginOpenSheet(const OpenPanelOptions& options, void* window,
                                      std::function<void(OpenResult)> completion) {
    // The same widget serves as the dialog's parent and decides how it is shown: window-modal over
    // that widget, or application-modal when the handle yields none.
    QWidget* parent = WindowHandles::widgetForHandle(window);
    showAsSheet<OpenResult>(makeOpenDialog(options, parent), parent, std::move(completion), openResultOf);
}

PanelPresenter::SaveResult FileDialogPanels::runSavePanel(const SavePanelOptions& options) {
    return runModally<SaveResult>(makeSaveDialog(options, QApplication::activeWindow()), saveResultOf);
}

void FileDialogPanels::beginSaveSheet(const SavePanelOptions& options, void* window,
                                      std::function<void(SaveResult)> completion) {
    QWidget* parent = WindowHandles::widgetForHandle(window);
    showAsSheet<SaveResult>(makeSaveDialog(options, parent), parent, std::move(completion), saveResultOf);
}

}  // namespace quillet::gui
