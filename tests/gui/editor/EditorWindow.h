#pragma once

// A shown, active window holding a note editor (and whatever bars a test mounts above it), so
// that clicks, keys and shortcuts reach the editor as they do in the document window.

#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

#include "core/text/AttributedText.h"
#include "gui/text/NoteTextEdit.h"

namespace quillet::gui::test {

class EditorWindow {
  public:
    EditorWindow() : edit(new NoteTextEdit) {
        layout_ = new QVBoxLayout(&window);
        layout_->addWidget(edit);
        window.resize(700, 400);
    }

    void mount(QWidget* bar) { layout_->insertWidget(layout_->count() - 1, bar); }

    // Shows the window, focuses the editor and waits until the window is active.
    bool show() {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return false;
        edit->setFocus();
        return edit->hasFocus();
    }

    // Types `text`; a line feed is the Return key.
    void type(const QString& text) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, lines[i]);
        }
    }

    void select(int from, int to) {
        QTextCursor c = edit->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    void moveTo(int position) { select(position, position); }

    // The editor's text as the note would store it.
    AttributedText text() const { return edit->attributedText(); }

    QWidget window;
    NoteTextEdit* edit;

  private:
    QVBoxLayout* layout_;
};

}  // namespace quillet::gui::test
