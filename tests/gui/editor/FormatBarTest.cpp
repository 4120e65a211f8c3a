/*
 * Checks the format bar in both directions: a button, shortcut, pop-up or dialog must change the
 * attributes stored with the note's text, and moving the cursor must bring the controls in line
 * with the text under it. Most tests change one part of a short text, then look at a position
 * inside and one outside it, so that a format spreading too far is caught. Where a button and a
 * key do the same job, both are run through the same checks, starting from a fresh window.
 */
#include "gui/editor/FormatBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>

#include <functional>

#include "tests/gui/editor/EditorWindow.h"

namespace quillet::gui {
namespace {

using test::EditorWindow;

// The bar is a value member with the window as its parent; being destroyed before the base class's
// window, it is not deleted twice. The window is not shown here, so a test calls show() before
// typing.
struct Bar : EditorWindow {
    Bar() {
        mount(&bar);
        bar.attach(edit);
    }
    // Gives null for an unknown name; click() checks for that, direct callers do not.
    QToolButton* button(const char* name) { return bar.findChild<QToolButton*>(QString::fromLatin1(name)); }
    void click(const char* name) {
        QToolButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    FormatBar bar;
};

// "hello world" with "world" selected.
struct Selected : Bar {
    Selected() {
        EXPECT_TRUE(show());
        type(QStringLiteral("hello world"));
        // "world" covers characters 6 to 10; the end position, 11, is not included.
        select(6, 11);
    }
};

// Ties a button to its shortcut and to a test on the stored attributes, so one loop can cover
// different styles.
struct StyleCase {
    const char* button;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    std::function<bool(const CharAttributes&)> has;
};

// Underline is a kind rather than a flag, so anything other than None counts as underlined.
const StyleCase kStyles[] = {
    {"bold", Qt::ControlModifier, Qt::Key_B, [](const CharAttributes& a) { return a.bold; }},
    {"italic", Qt::ControlModifier, Qt::Key_I, [](const CharAttributes& a) { return a.italic; }},
    {"underline", Qt::ControlModifier, Qt::Key_U,
     [](const CharAttributes& a) { return a.underline != UnderlineStyle::None; }},
};

TEST(FormatBar, StyleButtonsAndShortcutsApplyToTheSelectionAndFollowTheCursor) {
    for (const StyleCase& c : kStyles) {
        for (bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(c.button) + (byKey ? " by key" : " by button"));
            // A new window for each run, so no style carries over from the run before.
            Selected s;
            if (byKey)
                QTest::keyClick(s.edit, c.key, c.modifiers);
            else
                s.click(c.button);
            const AttributedText t = s.text();
            // Position 2 lies in "hello"; 6 and 10 are the first and last selected characters,
            // which catches a range that is one off at either end.
            EXPECT_FALSE(c.has(t.characterAttributesAt(2)));
            EXPECT_TRUE(c.has(t.characterAttributesAt(6)));
            EXPECT_TRUE(c.has(t.characterAttributesAt(10)));
            s.moveTo(8);
            EXPECT_TRUE(s.button(c.button)->isChecked());
            s.moveTo(2);
            // The button follows the cursor into "hello", though "world" keeps its style.
            EXPECT_FALSE(s.button(c.button)->isChecked());
            // The same control again takes the style off.
            s.select(6, 11);
            s.click(c.button);
            EXPECT_FALSE(c.has(s.text().characterAttributesAt(8)));
        }
    }
}

TEST(FormatBar, ColoursComeFromTheColourDialog) {
    for (bool highlight : {false, true}) {
        SCOPED_TRACE(highlight ? "highlight" : "text");
        Selected s;
        s.click(highlight ? "highlightColor" : "textColor");
        // The dialog is modal to the window but does not block the call, so the test can set a
        // colour and accept it from here.
        QColorDialog* dialog = s.bar.openColorDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        dialog->setCurrentColor(QColor(200, 0, 0));
        dialog->accept();
        const AttributedText t = s.text();
        // Reads the background or the foreground, depending on which button was used, so both runs
        // share the checks below.
        const auto& at = [&](std::size_t i) {
            const CharAttributes& a = t.characterAttributesAt(i);
            return highlight ? a.background : a.foreground;
        };
        // Text without a colour of its own holds no value, which is different from black.
        EXPECT_FALSE(at(2).has_value());
        ASSERT_TRUE(at(7).has_value());
        // Channels are stored as fractions from 0 to 1, so 200 becomes about 0.784; hence the
        // comparison with a tolerance.
        EXPECT_NEAR(at(7)->r, 200 / 255.0, 1e-6);
        EXPECT_NEAR(at(7)->g, 0, 1e-6);
    }
}

TEST(FormatBar, CancellingTheColourDialogChangesNothing) {
    Selected s;
    const AttributedText before = s.text();
    s.click("textColor");
    ASSERT_NE(s.bar.openColorDialog(), nullptr);
    s.bar.openColorDialog()->reject();
    // Compares text and attributes as a whole, so a stray change of another kind would show too.
    EXPECT_EQ(s.text(), before);
}

TEST(FormatBar, AlignmentByButtonAndShortcutFollowsTheParagraph) {
    const struct {
        const char* button;
        Qt::Key key;
        TextAlignment alignment;
    } cases[] = {
        {"alignCenter", Qt::Key_E, TextAlignment::Center},
        {"alignRight", Qt::Key_R, TextAlignment::Right},
        {"justify", Qt::Key_J, TextAlignment::Justified},
        {"alignLeft", Qt::Key_L, TextAlignment::Left},
    };
    for (const auto& c : cases) {
        for (bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(c.button) + (byKey ? " by key" : " by button"));
            Bar s;
            ASSERT_TRUE(s.show());
            s.type(QStringLiteral("one\ntwo"));
            // In "one\ntwo" the cursor at 1 is in the first paragraph; position 5 is in the
            // second.
            s.moveTo(1);
            if (byKey)
                QTest::keyClick(s.edit, c.key, Qt::ControlModifier);
            else
                s.click(c.button);
            const AttributedText t = s.text();
            EXPECT_EQ(t.paragraphAttributesAt(0).alignment, c.alignment);
            // A paragraph nobody aligned stays Natural and does not become Left.
            EXPECT_EQ(t.paragraphAttributesAt(5).alignment, TextAlignment::Natural);
            EXPECT_TRUE(s.button(c.button)->isChecked());
            s.moveTo(5);
            // The bar shows a Natural paragraph as left aligned, so in the second paragraph the
            // button is on only in the alignLeft case.
            EXPECT_EQ(s.button(c.button)->isChecked(), c.alignment == TextAlignment::Left);
        }
    }
}

TEST(FormatBar, ListsToggleAndIndentByLevel) {
    const struct {
        const char* button;
        QTextListFormat::Style style;
        const char* marker;
    } cases[] = {
        {"bulletList", QTextListFormat::ListDisc, "disc"},
        {"numberedList", QTextListFormat::ListDecimal, "decimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Bar s;
        ASSERT_TRUE(s.show());
        s.type(QStringLiteral("one\ntwo\nthree"));
        s.select(0, 5);  // "one" and "two"
        s.click(c.button);
        const QTextBlock first = s.edit->document()->begin();
        ASSERT_NE(first.textList(), nullptr);
        EXPECT_EQ(first.textList()->format().style(), c.style);
        // Both paragraphs belong to one list object, not to two lists that look alike; "three"
        // lies outside the selection and stays plain.
        EXPECT_EQ(first.next().textList(), first.textList());
        EXPECT_EQ(first.next().next().textList(), nullptr);
        EXPECT_TRUE(s.button(c.button)->isChecked());
        const ListItem item = s.text().paragraphAttributesAt(0).listItem;
        // A list number of 0 means that the paragraph is in no list.
        EXPECT_NE(item.list, 0);
        EXPECT_EQ(item.level, 0);
        EXPECT_NE(item.markerFormat.find(c.marker), std::string::npos) << item.markerFormat;

        // The second item one level in, and back: it rejoins the list it came from.
        s.moveTo(5);
        QTest::keyClick(s.edit, Qt::Key_BracketRight, Qt::ControlModifier);
        // Qt counts a list's indent from 1, while the level stored with the note counts from 0, so
        // one level in reads 2 here. The blocks are fetched again from the document, as the lists
        // have changed.
        EXPECT_EQ(s.edit->document()->begin().next().textList()->format().indent(), 2);
        QTest::keyClick(s.edit, Qt::Key_BracketLeft, Qt::ControlModifier);
        EXPECT_EQ(s.edit->document()->begin().next().textList(), s.edit->document()->begin().textList());

        // Choosing the style again ends the list.
        s.select(0, 5);
        // Both items are selected, so the whole list is undone.
        s.click(c.button);
        EXPECT_EQ(s.edit->document()->begin().textList(), nullptr);
        EXPECT_EQ(s.text().paragraphAttributesAt(0).listItem.list, 0);
        EXPECT_FALSE(s.button(c.button)->isChecked());
    }
}

TEST(FormatBar, IndentAndOutdentMoveThePlainParagraphInSteps) {
    Bar s;
    ASSERT_TRUE(s.show());
    s.type(QStringLiteral("one\ntwo"));
    s.moveTo(1);
    // Reads the indent afresh at each call, because text() gives the state at that moment only.
    const auto head = [&] { return s.text().paragraphAttributesAt(0).headIndent; };
    QTest::keyClick(s.edit, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(head(), FormatBar::kIndentStep);
    s.click("indent");
    EXPECT_EQ(head(), 2 * FormatBar::kIndentStep);
    EXPECT_EQ(s.text().paragraphAttributesAt(5).headIndent, 0);
    QTest::keyClick(s.edit, Qt::Key_BracketLeft, Qt::ControlModifier);
    s.click("outdent");
    // The indent went up to two steps; the key and the first click bring it down to 0, and this
    // extra click must not make it negative.
    s.click("outdent");  // not past the margin
    EXPECT_EQ(head(), 0);
}

TEST(FormatBar, LineSpacingIsKeptAsTheNotesMultipleAndShownBack) {
    for (double multiple : FormatBar::kLineSpacings) {
        SCOPED_TRACE(multiple);
        Bar s;
        ASSERT_TRUE(s.show());
        s.type(QStringLiteral("one\ntwo"));
        s.moveTo(1);
        auto* combo = s.bar.findChild<QComboBox*>(QStringLiteral("lineSpacing"));
        ASSERT_NE(combo, nullptr);
        const int index = combo->findData(multiple);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // Qt emits activated only when the user picks an entry, so setting the index from code
        // needs the signal sent by hand.
        emit combo->activated(index);
        const AttributedText t = s.text();
        EXPECT_EQ(t.paragraphAttributesAt(0).lineHeightMultiple, multiple);
        // 0 marks a paragraph with no multiple of its own, which the combo box below shows as 1.0.
        EXPECT_EQ(t.paragraphAttributesAt(5).lineHeightMultiple, 0);

        // A note stored with it shows it again.
        Bar other;
        ASSERT_TRUE(other.show());  // a hidden bar brings its controls up to date when shown
        // Carries the formatted text to a second window, so the combo box can only get the value
        // from the note and not from the earlier choice.
        other.edit->setAttributedText(t);
        other.moveTo(5);
        combo = other.bar.findChild<QComboBox*>(QStringLiteral("lineSpacing"));
        EXPECT_EQ(combo->currentData().toDouble(), 1.0);
        other.moveTo(1);
        EXPECT_EQ(combo->currentData().toDouble(), multiple);
    }
}

TEST(FormatBar, FontFamilyAndSizeApplyToTheSelectionAndFollowTheCursor) {
    Selected s;
    auto* family = s.bar.findChild<QFontComboBox*>(QStringLiteral("fontFamily"));
    auto* size = s.bar.findChild<QComboBox*>(QStringLiteral("fontSize"));
    ASSERT_NE(family, nullptr);
    ASSERT_NE(size, nullptr);
    // The selected text starts in the default family, so the test looks for a different one;
    // choosing the same family would prove nothing.
    const QString before = s.edit->document()->defaultFont().family();
    int other = -1;
    for (int i = 0; i < family->count() && other < 0; ++i)
        if (family->itemText(i) != before) other = i;
    ASSERT_GE(other, 0) << "needs two font families";
    const QString chosen = family->itemText(other);
    family->setCurrentIndex(other);
    emit family->activated(other);
    size->setEditText(QStringLiteral("19"));
    // Editing the size field alone is not enough; Return is what applies it. The selection has to
    // survive the family change for this to reach "world".
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);

    const AttributedText t = s.text();
    EXPECT_EQ(t.characterAttributesAt(7).fontFamily, chosen.toStdString());
    EXPECT_EQ(t.characterAttributesAt(7).fontSize, 19);
    EXPECT_NE(t.characterAttributesAt(2).fontSize, 19);
    s.moveTo(2);
    // Back in "hello", both controls must drop the values that were just chosen.
    EXPECT_NE(family->currentText(), chosen);
    EXPECT_NE(size->currentText(), QStringLiteral("19"));
    s.moveTo(8);
    EXPECT_EQ(family->currentText(), chosen);
    EXPECT_EQ(size->currentText(), QStringLiteral("19"));
}

TEST(FormatBar, ALockedNoteDisablesTheBarAndItsShortcuts) {
    Selected s;
    s.edit->setReadOnly(true);
    EXPECT_FALSE(s.button("bold")->isEnabled());
    EXPECT_FALSE(s.bar.findChild<QComboBox*>(QStringLiteral("fontSize"))->isEnabled());
    // Holds the attributes as well, so bold, centring or indenting that got through the lock would
    // make the comparison fail.
    const AttributedText before = s.text();
    QTest::keyClick(s.edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(s.edit, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(s.edit, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(s.text(), before);
    s.edit->setReadOnly(false);
    EXPECT_TRUE(s.button("bold")->isEnabled());
    QTest::keyClick(s.edit, Qt::Key_B, Qt::ControlModifier);
    // "world" is still selected after unlocking, so the shortcut that did nothing before now takes
    // effect at 7.
    EXPECT_TRUE(s.text().characterAttributesAt(7).bold);
}

TEST(FormatBar, EveryControlIsNamedForAssistiveTechnology) {
    // No window or editor is attached, so the names have to be set by the bar itself.
    FormatBar bar;
    for (QWidget* w : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
}

}  // namespace
}  // namespace quillet::gui
