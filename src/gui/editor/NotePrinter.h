#pragma once

// Printing the note editor's text: the print dialog (window-modal on the document window), a
// print preview, and export to PDF. Pages are laid out at the printer's real size: the
// document measures images in points, and a point prints as 1/72 inch. The editor's own look
// (its palette, the spelling marks) is not printed; text in the default colour prints black.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextEdit>

#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace quillet::gui {

class NotePrinter : public QObject {
    Q_OBJECT

  public:
    // `window` carries the dialogs; the editor's window without one.
    explicit NotePrinter(QTextEdit* editor, QWidget* window = nullptr);
    ~NotePrinter() override;

    // The print job's name and the PDF's title (the note's title).
    void setDocumentName(const QString& name) { name_ = name; }

    void print();
    void printPreview();
    void exportPdf();

    // The page settings kept between prints (the printer chosen, paper, margins). Made on first
    // use: a printer asks the print server for its default, which a window that never prints
    // must not do.
    QPrinter& printer();

    // Lays `doc` out on the printer's pages, under `title` when there is one (the note's title,
    // larger and bold), and prints them (the page range the printer asks for). False when the
    // printer cannot be drawn on.
    static bool printDocument(const QTextDocument& doc, QPrinter& printer, const QString& title = {});
    // The whole document as a PDF file on the default paper of the locale, the title above it
    // and in the PDF's metadata. False when the file cannot be written.
    static bool printToPdf(const QTextDocument& doc, const QString& path, const QString& title = {});

  signals:
    // A PDF export was written (or failed), after the file dialog.
    void pdfExported(const QString& path, bool ok);

  private:
    QWidget* dialogParent() const;

    QPointer<QTextEdit> editor_;
    QPointer<QWidget> window_;
    std::unique_ptr<QPrinter> printer_;
    QString name_;
};

}  // namespace quillet::gui
