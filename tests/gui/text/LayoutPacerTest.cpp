#include "gui/text/LayoutPacer.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace quillet::gui {
namespace {

// A note long enough that laying all of it out takes many slices.
QString longText() {
    const QString paragraph = QStringLiteral(
        "A paragraph of a long note, long enough to wrap over a few lines of the editor so that "
        "laying it out is real work for the text layout, paragraph after paragraph.");
    QStringList paragraphs;
    for (int i = 0; i < 3000; ++i) paragraphs << QString::number(i) + u' ' + paragraph;
    return paragraphs.join(u'\n');
}

bool laidOut(const QTextBlock& block) {
    return block.layout() && block.layout()->lineCount() > 0;
}

struct Paced {
    QTextEdit edit;
    QTextDocument document;
    LayoutPacer pacer;
    Paced() {
        edit.resize(500, 400);
        edit.show();
        document.setPlainText(longText());
        edit.setDocument(&document);
        pacer.pace(&document);
        edit.viewport()->repaint();
    }
    // The scroll range the editor gives the whole document, once laid out.
    void expectWholeDocumentScrolls() {
        const int height = qCeil(document.documentLayout()->documentSize().height());
        EXPECT_NEAR(edit.verticalScrollBar()->maximum(), height - edit.viewport()->height(), 2);
    }
};

TEST(LayoutPacer, LaysOutALongNoteInSlicesToTheEndAndScrollsOverAllOfIt) {
    Paced p;
    // What is shown is laid out at once, the end not yet.
    EXPECT_TRUE(laidOut(p.document.firstBlock()));
    EXPECT_FALSE(laidOut(p.document.lastBlock()));
    EXPECT_TRUE(p.pacer.isPacing());
    QTRY_VERIFY_WITH_TIMEOUT(!p.pacer.isPacing(), 20000);
    EXPECT_GT(p.pacer.turns(), 1);
    EXPECT_TRUE(laidOut(p.document.lastBlock()));
    p.expectWholeDocumentScrolls();
}

TEST(LayoutPacer, EditsAndANewWidthWhilePacingStillEndLaidOut) {
    Paced p;
    // A few slices in, the user types at the top and then widens the window, which starts the
    // layout afresh behind the slices done so far.
    QTest::qWait(1);
    QTextCursor(&p.document).insertText(QStringLiteral("typed "));
    QTest::qWait(1);
    p.edit.resize(700, 400);
    p.edit.viewport()->repaint();
    QTRY_VERIFY_WITH_TIMEOUT(laidOut(p.document.lastBlock()) && !p.pacer.isPacing(), 20000);
    EXPECT_GT(p.pacer.turns(), 1);
    for (QTextBlock b = p.document.begin(); b.isValid(); b = b.next())
        ASSERT_TRUE(laidOut(b)) << "paragraph " << b.blockNumber();
    p.expectWholeDocumentScrolls();
    // Pacing another document lets go of this one: its layout's own timers run again.
    QTextDocument other;
    p.pacer.pace(&other);
    EXPECT_EQ(p.pacer.document(), &other);
}

// A paragraph laid out again while the rest is still to do (as spelling marks drawn on it make
// it): Qt's layout runs on through the paragraphs not yet laid out as if they were and takes
// itself for done; the slices still lay out every paragraph.
TEST(LayoutPacer, AParagraphLaidOutAgainWhilePacingLeavesNoneUnlaidOut) {
    Paced p;
    QTest::qWait(1);
    ASSERT_TRUE(p.pacer.isPacing());
    QTextBlock frontier = p.document.firstBlock();
    while (frontier.next().isValid() && laidOut(frontier.next())) frontier = frontier.next();
    p.document.markContentsDirty(frontier.position(), frontier.length());
    QTRY_VERIFY_WITH_TIMEOUT(!p.pacer.isPacing(), 20000);
    int unlaid = 0;
    for (QTextBlock b = p.document.begin(); b.isValid(); b = b.next())
        if (!laidOut(b)) ++unlaid;
    EXPECT_EQ(unlaid, 0);
    p.expectWholeDocumentScrolls();
}

}  // namespace
}  // namespace quillet::gui
