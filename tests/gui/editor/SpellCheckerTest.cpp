/*
 * Checks how SpellChecker picks words out of a text, then how it marks them in a live editor.
 * Dictionaries and answers arrive some time after the checker is created, so the order is: wait
 * until languages() is filled, set en_US, put in the text, then poll isIdle() or isMarkedAt().
 * Positions passed to isMarkedAt() are character offsets in the whole document, with a line break
 * counting as one. The editor tests share a temporary folder for the personal word list and skip
 * where no en_US dictionary is installed.
 */
#include "gui/editor/SpellChecker.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

#include "tests/gui/editor/EditorWindow.h"

namespace quillet::gui {
namespace {

using test::EditorWindow;

// Turns the start and length pairs into the words themselves, so the cases below can be read as
// text.
QStringList words(const QString& text) {
    QStringList out;
    for (const SpellChecker::Word& w : SpellChecker::wordsToCheck(text)) out << text.mid(w.start, w.length);
    return out;
}

// A token is dropped whole, not trimmed: "3rd" does not leave "rd", and the "tpyo" inside an
// address is not reported. Capitals alone do not exempt a word: NASA and HTML are skipped, the
// eleven letters of IMPORTANTLY are checked.
TEST(SpellCheckerWords, SkipsNumbersAddressesAbbreviationsAndSingleLetters) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"This is a tpyo.", {"This", "is", "tpyo"}},
        {"abc123 x2 42 3rd snake_case", {}},
        {"see https://example.com/tpyo and me@mail.org or www.tpyo.org", {"see", "and", "or"}},
        {"NASA and HTML, but IMPORTANTLY", {"and", "but", "IMPORTANTLY"}},
        {"iPhone and macOS", {"and"}},
        {"don't stop", {"don't", "stop"}},
        {"Ünïcödé wörds", {"Ünïcödé", "wörds"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(words(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// Every test's personal word list lives in a folder of its own, never the user's.
class SpellChecking : public ::testing::Test {
  protected:
    // The variables have to be set before the first checker of the suite is made, so that Enchant
    // looks for its word lists here. The folder lasts for the whole suite: a word one test adds
    // can still be there for the next, so added words should not be ones that other tests expect
    // to see marked.
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        qputenv("ENCHANT_CONFIG_DIR", dir_->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir_->path().toLocal8Bit());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // The order of construction matters: the window base comes first, so edit exists when attach()
    // runs, and the checker member is destroyed before the editor it watches.
    struct Editor : EditorWindow {
        Editor() { checker.attach(edit); }
        SpellChecker checker;
    };

    // An editor with `text` typed in, once the English dictionary has answered for it.
    std::unique_ptr<Editor> editorWith(const QString& text) {
        auto e = std::make_unique<Editor>();
        EXPECT_TRUE(e->show());
        // The wait macro contains a plain return, which does not compile in a function that
        // returns a value, hence the lambda. A timeout leaves only the lambda; the language list
        // is then still empty and the next line returns null.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!e->checker.languages().isEmpty(), 10000); }();
        if (!e->checker.languages().contains(QStringLiteral("en_US"))) return nullptr;
        e->checker.setLanguage(QStringLiteral("en_US"));
        e->type(text);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 10000); }();
        return e;
    }

    // Opens the menu where a right click on the text would land. Pick a position inside the word:
    // 11 in "This is a tpyo" lies between t and p. The caller owns the menu.
    QMenu* menuAt(Editor& e, int position) {
        QTextCursor c(e.edit->document());
        c.setPosition(position);
        return e.checker.createContextMenu(e.edit->cursorRect(c).center());
    }
    // Matches the exact text in this menu only, without going into submenus. Null means there is
    // no such entry, which some tests expect.
    static QAction* find(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    static QTemporaryDir* dir_;
};
QTemporaryDir* SpellChecking::dir_ = nullptr;

// Declares the variable in the test's own scope and skips from there, which a function could not
// do. The empty loop at the end takes the semicolon written after the macro.
#define EDITOR_OR_SKIP(var, text)                              \
    auto var = editorWith(text);                               \
    if (!var) GTEST_SKIP() << "no en_US dictionary installed"; \
    do {                                                       \
    } while (0)

TEST_F(SpellChecking, MarksMisspeltWordsWithoutTouchingTheText) {
    auto e = std::make_unique<Editor>();
    ASSERT_TRUE(e->show());
    QTRY_VERIFY_WITH_TIMEOUT(!e->checker.languages().isEmpty(), 10000);
    if (!e->checker.languages().contains(QStringLiteral("en_US"))) GTEST_SKIP() << "no en_US dictionary";
    e->checker.setLanguage(QStringLiteral("en_US"));
    e->type(QStringLiteral("This is a tpyo"));
    // Taken after the typing and before the answers are waited for, so an undo step or a
    // textChanged caused by the marking would show up below. This is why the test does not use
    // editorWith(), which returns only once the checker is idle.
    const int undoSteps = e->edit->document()->availableUndoSteps();
    QSignalSpy changed(e->edit, &QTextEdit::textChanged);
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isMarkedAt(10), 10000);
    EXPECT_TRUE(e->checker.isMarkedAt(13));
    EXPECT_FALSE(e->checker.isMarkedAt(0));
    EXPECT_FALSE(e->checker.isMarkedAt(5));
    // 14 - 5 is 9, the space just before the word: the mark covers 10 to 13 and must not spill
    // over.
    EXPECT_FALSE(e->checker.isMarkedAt(14 - 5));
    // The marks are drawn, not written: the note has not changed.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(e->edit->document()->availableUndoSteps(), undoSteps);

    // Mending the word takes the mark off.
    for (int i = 0; i < 3; ++i) QTest::keyClick(e->edit, Qt::Key_Backspace);
    // The three backspaces leave "This is a t". The first letter stays in place, so the mark at 10
    // has to be taken off by the checker and cannot just vanish with deleted text.
    QTest::keyClicks(e->edit, QStringLiteral("ypo"));
    ASSERT_EQ(e->edit->toPlainText(), QStringLiteral("This is a typo"));
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 10000);
    EXPECT_FALSE(e->checker.isMarkedAt(10));

    // Switched off, nothing is marked; back on, the marks return.
    QTest::keyClicks(e->edit, QStringLiteral(" agian"));
    // The text was 14 long, so "agian" covers 15 to 19.
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isMarkedAt(16), 10000);
    changed.clear();
    e->checker.setEnabled(false);
    EXPECT_FALSE(e->checker.isMarkedAt(16));
    e->checker.setEnabled(true);
    // No wait between the switch and the check: the marks have to be back when setEnabled()
    // returns, not after a new round of answers.
    EXPECT_TRUE(e->checker.isMarkedAt(16));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SpellChecking, CheckingANoteThatIsOnlyLookedAtDoesNotChangeIt) {
    EditorWindow e;
    e.edit->setPlainText(QStringLiteral("A note with a tpyo\nand another mistaek"));
    QSignalSpy changed(e.edit, &QTextEdit::textChanged);
    SpellChecker checker;
    checker.attach(e.edit);
    QTRY_VERIFY_WITH_TIMEOUT(!checker.languages().isEmpty(), 10000);
    if (!checker.languages().contains(QStringLiteral("en_US"))) GTEST_SKIP() << "no en_US dictionary";
    checker.setLanguage(QStringLiteral("en_US"));
    QTRY_VERIFY_WITH_TIMEOUT(checker.isMarkedAt(15), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(checker.isIdle(), 10000);
    checker.ignoreWord(QStringLiteral("tpyo"));
    // Resembles "mistaek" but is another word, so adding it must leave the mark at 33 alone. The
    // second line starts at 19 and "mistaek" covers 31 to 37.
    checker.addToDictionary(QStringLiteral("mistaekzz"));
    checker.setEnabled(false);
    checker.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(checker.isIdle(), 10000);
    ASSERT_TRUE(checker.isMarkedAt(33));  // "mistaek"
    checker.attach(nullptr);
    // Marks live in each block's layout formats, outside the document's content. After detaching,
    // no block may keep one.
    for (QTextBlock b = e.edit->document()->begin(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(e.edit->document()->isModified());
    EXPECT_EQ(e.edit->document()->availableUndoSteps(), 0);
}

TEST_F(SpellChecking, TheContextMenuOffersSuggestionsThatReplaceTheWord) {
    EDITOR_OR_SKIP(e, QStringLiteral("This is a tpyo"));
    ASSERT_TRUE(e->checker.isMarkedAt(11));
    const QStringList guesses = e->checker.suggestions(QStringLiteral("tpyo"));
    EXPECT_TRUE(guesses.contains(QStringLiteral("typo"))) << guesses.join(u',').toStdString();
    EXPECT_LE(guesses.size(), SpellChecker::kMaxSuggestions);

    std::unique_ptr<QMenu> menu(menuAt(*e, 11));
    ASSERT_NE(find(menu.get(), QStringLiteral("Add to Dictionary")), nullptr);
    ASSERT_NE(find(menu.get(), QStringLiteral("Ignore")), nullptr);
    QAction* languages = find(menu.get(), QStringLiteral("Spelling Language"));
    ASSERT_NE(languages, nullptr);
    ASSERT_NE(languages->menu(), nullptr);
    // Counting the ticks catches both a menu with none and a menu with several; the language code
    // is in the action's data, not its text.
    int checked = 0;
    for (QAction* a : languages->menu()->actions())
        if (a->isChecked()) {
            ++checked;
            EXPECT_EQ(a->data().toString(), QStringLiteral("en_US"));
        }
    EXPECT_EQ(checked, 1);
    QAction* typo = find(menu.get(), QStringLiteral("typo"));
    ASSERT_NE(typo, nullptr);
    typo->trigger();
    EXPECT_EQ(e->edit->toPlainText(), QStringLiteral("This is a typo"));
    // Replacing the word changes the text, so the new word is checked afresh before the mark can
    // be judged.
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 10000);
    EXPECT_FALSE(e->checker.isMarkedAt(11));

    // A correct word gets no spelling entries, only the language menu.
    std::unique_ptr<QMenu> plain(menuAt(*e, 1));
    EXPECT_EQ(find(plain.get(), QStringLiteral("Ignore")), nullptr);
    EXPECT_NE(find(plain.get(), QStringLiteral("Spelling Language")), nullptr);
}

TEST_F(SpellChecking, FollowsTheEditorToAnotherDocument) {
    EDITOR_OR_SKIP(e, QString());
    // One document per note, as the window keeps them; they outlive the editor's use of them.
    QTextDocument first, second;
    first.setPlainText(QStringLiteral("first tpyo"));
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1 with a mistaek").arg(i);
    second.setPlainText(lines.join(u'\n'));
    const QTextBlock last = second.lastBlock();
    const int lastMistake = last.position() + static_cast<int>(last.text().indexOf(u"mistaek")) + 1;
    QSignalSpy changed(e->edit, &QTextEdit::textChanged);
    // The second round comes back to documents whose marks were taken off when they were left, so
    // the marks must return as well as appear.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        e->edit->setDocument(&first);
        QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 10000);
        EXPECT_EQ(e->checker.document(), &first);
        EXPECT_TRUE(e->checker.isMarkedAt(7));
        EXPECT_GT(first.firstBlock().layout()->lineCount(), 0);
        const qsizetype changes = changed.count();
        e->edit->setDocument(&second);
        QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 10000);
        EXPECT_EQ(e->checker.document(), &second);
        EXPECT_TRUE(e->checker.isMarkedAt(lastMistake));
        // The document left is not laid out again as its marks come off (for a long note that
        // costs seconds just as it is hidden); showing it again lays out what is shown.
        EXPECT_EQ(first.firstBlock().layout()->lineCount(), 0);
        // Only the switch itself reports a change.
        EXPECT_LE(changed.count(), changes + 1);
    }
    // Both documents are locals declared after the editor and so are destroyed before it. The
    // checker and the editor have to let go of them first.
    e->checker.attach(nullptr);
    e->edit->setDocument(nullptr);
}

TEST_F(SpellChecking, ALanguageWithoutADictionaryIsRefused) {
    EDITOR_OR_SKIP(e, QStringLiteral("a tpyo"));
    e->checker.setLanguage(QStringLiteral("xx_YY"));
    // A refused language leaves the current one in force, and its marks with it.
    EXPECT_EQ(e->checker.language(), QStringLiteral("en_US"));
    EXPECT_TRUE(e->checker.isMarkedAt(3));
}

TEST_F(SpellChecking, ALockedNoteOffersNoReplacement) {
    EDITOR_OR_SKIP(e, QStringLiteral("a tpyo"));
    e->edit->setReadOnly(true);
    std::unique_ptr<QMenu> menu(menuAt(*e, 3));
    QAction* typo = find(menu.get(), QStringLiteral("typo"));
    ASSERT_NE(typo, nullptr);
    // The suggestion is still listed, only disabled. Triggering a disabled QAction does nothing,
    // so the text stays as it was.
    EXPECT_FALSE(typo->isEnabled());
    typo->trigger();
    EXPECT_EQ(e->edit->toPlainText(), QStringLiteral("a tpyo"));
}

TEST_F(SpellChecking, IgnoreHoldsForThisEditorOnly) {
    EDITOR_OR_SKIP(e, QStringLiteral("one tpyo here"));
    ASSERT_TRUE(e->checker.isMarkedAt(5));
    std::unique_ptr<QMenu> menu(menuAt(*e, 5));
    find(menu.get(), QStringLiteral("Ignore"))->trigger();
    // The mark goes at once, without a wait. The ignored word also covers later typing: the text
    // was 13 long, so the second "tpyo" starts at 14 and 15 lies in it.
    EXPECT_FALSE(e->checker.isMarkedAt(5));
    QTest::keyClicks(e->edit, QStringLiteral(" tpyo"));
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 10000);
    EXPECT_FALSE(e->checker.isMarkedAt(15));

    EDITOR_OR_SKIP(other, QStringLiteral("one tpyo here"));
    EXPECT_TRUE(other->checker.isMarkedAt(5));
}

TEST_F(SpellChecking, AddToDictionaryKeepsTheWordInThePersonalList) {
    EDITOR_OR_SKIP(e, QStringLiteral("the zorblatic word"));
    ASSERT_TRUE(e->checker.isMarkedAt(5));
    std::unique_ptr<QMenu> menu(menuAt(*e, 5));
    find(menu.get(), QStringLiteral("Add to Dictionary"))->trigger();
    EXPECT_FALSE(e->checker.isMarkedAt(5));

    // The word list in the test's own folder holds it, and a new editor accepts it.
    const QString list = dir_->filePath(QStringLiteral("en_US.dic"));
    // The worker writes it: wait until the word is in the file, not only until the file is there.
    auto listHoldsWord = [&] {
        // Opened afresh on each poll to see what has been written since. A file that is not there
        // yet just counts as not ready.
        QFile file(list);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("zorblatic");
    };
    QTRY_VERIFY_WITH_TIMEOUT(listHoldsWord(), 10000);
    EDITOR_OR_SKIP(other, QStringLiteral("the zorblatic word"));
    EXPECT_FALSE(other->checker.isMarkedAt(5));
}

TEST_F(SpellChecking, ALongNoteIsMarkedThroughout) {
    // Many paragraphs of known words, each with one misspelt word of its own, so the answers
    // come back over many rounds.
    QStringList paragraphs;
    QStringList misspelt;
    for (int i = 0; i < 600; ++i) {
        QString bad = QStringLiteral("zqx");
        // Writes i in base 26 with letters as digits, lowest first, so each paragraph gets a
        // different word: 0 gives "zqxvq", 1 gives "zqxbvq", 26 gives "zqxabvq". Digits would not
        // do, since words containing them are not checked.
        for (int n = i; n > 0; n /= 26) bad += QChar(u'a' + n % 26);
        bad += QStringLiteral("vq");
        misspelt << bad;
        paragraphs << QStringLiteral("The quick brown fox jumps over the %1 lazy dog again").arg(bad);
    }
    auto e = std::make_unique<Editor>();
    QTRY_VERIFY_WITH_TIMEOUT(
        e->checker.languages().contains(QStringLiteral("en_US")) || !e->checker.languages().isEmpty(), 10000);
    if (!e->checker.languages().contains(QStringLiteral("en_US"))) GTEST_SKIP() << "no en_US dictionary";
    e->checker.setLanguage(QStringLiteral("en_US"));
    e->edit->setPlainText(paragraphs.join(u'\n'));
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 30000);
    int block = 0;
    // Block and index advance together: joining with line breaks makes one block per paragraph, in
    // the order of misspelt.
    for (QTextBlock b = e->edit->document()->begin(); b.isValid(); b = b.next(), ++block) {
        const int at = static_cast<int>(b.text().indexOf(misspelt[block]));
        ASSERT_GT(at, 0);
        EXPECT_TRUE(e->checker.isMarkedAt(b.position() + at + 1)) << block;
        EXPECT_FALSE(e->checker.isMarkedAt(b.position() + 1)) << block;
    }
}

// Holds back the ticks of a text layout: it lays out only what it is asked about.
class HeldLayout : public QObject {
  public:
    explicit HeldLayout(QObject* layout) : layout_(layout) { layout_->installEventFilter(this); }
    void release() { layout_->removeEventFilter(this); }

  protected:
    // Returning true swallows the event. Qt lays out a long document in steps driven by a timer,
    // so without these events it stops, while direct requests to the layout still work. The timer
    // itself keeps running, so removing the filter is enough to let it go on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == layout_ && event->type() == QEvent::Timer;
    }

  private:
    QObject* layout_;
};

TEST_F(SpellChecking, MarkingALongNoteWaitsForItsLayoutInsteadOfForcingIt) {
    // Drawing the marks of a paragraph the layout has not reached would lay out all the note up
    // to it at once: deep in a long note, a freeze of the window.
    QStringList paragraphs;
    for (int i = 0; i < 2000; ++i)
        paragraphs
            << QStringLiteral("The quick brown fox jumps over the lazy dog, paragraph %1 qzxvq").arg(i);
    auto e = std::make_unique<Editor>();
    QTRY_VERIFY_WITH_TIMEOUT(!e->checker.languages().isEmpty(), 10000);
    if (!e->checker.languages().contains(QStringLiteral("en_US"))) GTEST_SKIP() << "no en_US dictionary";
    e->checker.setLanguage(QStringLiteral("en_US"));
    QTextDocument* document = e->edit->document();
    // Has to be in place before the text is set, or the first ticks would get through.
    HeldLayout held(document->documentLayout());
    e->edit->setPlainText(paragraphs.join(u'\n'));
    e->edit->viewport()->repaint();
    QTest::qWait(500);
    const QTextBlock last = document->lastBlock();
    // The half second gave the checker time to force the layout if it were going to. No lines at
    // paragraph 1000 or at the end show that it did not, and it must still count as busy because
    // marks are outstanding.
    EXPECT_EQ(document->findBlockByNumber(1000).layout()->lineCount(), 0);
    EXPECT_EQ(last.layout()->lineCount(), 0);
    EXPECT_FALSE(e->checker.isIdle());
    // Once the layout goes on, so does the marking, to the end.
    held.release();
    QTRY_VERIFY_WITH_TIMEOUT(e->checker.isIdle(), 30000);
    EXPECT_TRUE(e->checker.isMarkedAt(last.position() + static_cast<int>(last.text().indexOf(u"qzxvq")) + 1));
}

}  // namespace
}  // namespace quillet::gui
