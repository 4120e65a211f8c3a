#pragma once

// The window's import and export commands: importing files and folders with progress, exporting
// the shown note as Markdown and every note as a folder of Markdown or HTML files.

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace quillet {
class AttributedText;
class DocumentSession;
}  // namespace quillet

namespace quillet::gui {

// Reads the paths on a thread; a progress dialog shows after half a second and can cancel (then
// nothing is added). The notes go in as one undo step; one alert lists what could not be read.
void runImport(QWidget* window, DocumentSession& document, std::vector<std::string> paths);
// Asks for files of every kind an import reads, or for a folder, and imports them.
void importChosenFiles(QWidget* window, DocumentSession& document);
void importChosenFolder(QWidget* window, DocumentSession& document);

// Asks where, then writes the text as Markdown with its pictures in a folder beside it.
void exportNoteAsMarkdown(QWidget* window, const AttributedText& text, const QString& title);
// Asks for a folder and a format, then writes one file a note.
void exportAllNotes(QWidget* window, DocumentSession& document);

}  // namespace quillet::gui
