// Renders the user guide, written in Markdown, to the PDF that is installed with the
// application: quillet-guide-pdf GUIDE.md OUT.pdf TITLE

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>
#include <cstdio>

// Reads a Markdown guide, lays it out as a text document and prints it to an A4 PDF. The argument
// count and the input file are checked before the PDF writer is created, so wrong usage ends with
// status 2 and an unreadable guide with status 1 before any page is made. The title goes both to
// the writer and to the document.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillet-guide-pdf GUIDE.md OUT.pdf TITLE\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "quillet-guide-pdf: cannot read %s: %s\n", argv[1],
                     qPrintable(in.errorString()));
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());
    const QString title = QString::fromLocal8Bit(argv[3]);

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Quillet"));
    // Dots per inch, which turn the page measures into units: a 20 mm margin comes to about 236
    // dots at 300.
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));

    QTextDocument document;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(9);
    document.setDefaultFont(body);
    document.setDefaultStyleSheet(QStringLiteral("code { font-family: 'DejaVu Sans Mono'; }"));
    document.setMarkdown(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    // The document has no page size of its own, so print() breaks it into pages for the writer's
    // paper. Resolution and layout therefore have to be set before this call.
    document.print(&writer);
    if (!QFile::exists(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "quillet-guide-pdf: %s was not written\n", argv[2]);
        return 1;
    }
    return 0;
}
