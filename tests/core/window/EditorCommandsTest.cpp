/*
 * Checks the editor's menu commands and its find-and-replace logic without a real window. The
 * first group runs on a fixture that wires one EditorCommands object to a headless document: a
 * test selects notes or fills the editor, calls a command, then reads the result back from the
 * editor, the records, the alerts and the document's edited flag. The find tests need no document.
 * They pass a string, a selection and a pasteboard to free functions and check the returned
 * outcome, and only the pasteboard carries state from one call to the next.
 */
#include <gtest/gtest.h>

#include "core/window/EditorCommands.h"
#include "tests/core/model/NoteCommandsTestSupport.h"

using namespace quillet;
using quillet::testing::DocumentWithServices;

namespace {

// The base class must be set up first, because the commands are built on its document and the font
// defaults go into its store. Tests may still change those defaults later, as the missing-font
// case does.
class EditorCommandsTest : public DocumentWithServices {
  protected:
    void SetUp() override {
        DocumentWithServices::SetUp();
        commands = std::make_unique<EditorCommands>(*doc, rule);
        defaults.setString("newNoteFontFamily", "Courier");
        defaults.setDouble("newNoteFontSize", 15.5);
    }

    RecordPtr locked(const std::string& title) {
        RecordPtr note = addNote(title);
        // Stored as a boolean value, the same kind the lock test expects to find after a flip.
        note->set(key::isEditable, Value::boolean(false));
        return note;
    }

    // Bold red text with an image between two words, in a centred paragraph.
    static AttributedText styledText() {
        CharAttributes bold = defaultCharAttributes();
        bold.bold = true;
        bold.foreground = Color{1, 0, 0, 1};
        // Bold, colour and link are all set so that the conversion test can see each of them
        // disappear.
        bold.link = "https://example.org";
        AttributedText t;
        t.append(u"Red ", bold);
        t.appendAttachment(Attachment{"a.png", std::make_shared<const Bytes>(Bytes{1, 2, 3}), 10, 10}, bold);
        t.append(u" words", bold);
        ParagraphAttributes centred;
        centred.alignment = TextAlignment::Center;
        t.endParagraphs(centred);
        return t;
    }

    // The commands change this variable in place, which is how the ruler test can read the choice
    // directly. It is declared before the commands object and so outlives it.
    std::optional<std::int64_t> rule;
    std::unique_ptr<EditorCommands> commands;
};

}  // namespace

TEST_F(EditorCommandsTest, PlainTextAsksFirstAndCancelChangesNothing) {
    editor.setNoteViewText(styledText());
    // The second answer is the second button, Cancel, as the button list checked below shows.
    alerts.scriptAnswers({AlertAnswer::Second});
    commands->makePlainText();
    // An assertion rather than an expectation, since the next line indexes the first alert and
    // must not run on an empty list.
    ASSERT_EQ(alerts.shown().size(), 1u);
    const auto& shown = alerts.shown()[0];
    EXPECT_TRUE(shown.asSheet);
    EXPECT_EQ(shown.alert.messageText, "Converting all the content in plain text?");
    EXPECT_EQ(
        shown.alert.informativeText,
        "Making a rich text content plain will lose all text styles (such as fonts and colors), images, "
        "attachments and document properties.");
    EXPECT_EQ(shown.alert.buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(shown.alert.style, AlertStyle::Informational);
    EXPECT_EQ(editor.noteViewText(), styledText());
}

TEST_F(EditorCommandsTest, PlainTextKeepsTheCharactersInTheNewNoteFont) {
    editor.setNoteViewText(styledText());
    ParagraphAttributes remembered;
    // A non-default indent makes it visible if the conversion overwrites the remembered paragraph
    // style. The text itself goes back to natural alignment, but this default has to survive.
    remembered.headIndent = 36;
    editor.setDefaultParagraphStyle(remembered);
    commands->makePlainText();  // answered "OK"

    const AttributedText after = editor.noteViewText();
    // The whole string is compared, so the conversion may drop the attachment object but must not
    // shorten the text.
    EXPECT_EQ(after.text(), styledText().text());
    EXPECT_TRUE(after.attachments().empty());
    ASSERT_EQ(after.characterRuns().size(), 1u);
    const CharAttributes& a = after.characterRuns()[0].attributes;
    EXPECT_EQ(a, charAttributesForFont(FontDescription{"Courier", 15.5}));
    EXPECT_FALSE(a.bold);
    EXPECT_FALSE(a.foreground);
    EXPECT_TRUE(a.link.empty());
    EXPECT_EQ(after.paragraphAttributesAt(0).alignment, TextAlignment::Natural);
    EXPECT_EQ(editor.typingAttributes(), a);
    EXPECT_EQ(editor.defaultParagraphStyle(), remembered);
    EXPECT_TRUE(editor.isRichText());
    EXPECT_FALSE(doc->document().isDocumentEdited());
}

TEST_F(EditorCommandsTest, PlainTextLeavesALockedNoteAlone) {
    // The note has to be selected, because the lock is read from the selected record. The command
    // stops before it asks, so no alert appears.
    select({locked("kept")});
    editor.setNoteViewText(styledText());
    commands->makePlainText();
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(editor.noteViewText(), styledText());
}

TEST_F(EditorCommandsTest, PlainTextOfAnEmptyNoteOrAPlainEditor) {
    // Empty: only what is typed next changes.
    commands->doMakePlainText();
    EXPECT_TRUE(editor.noteViewText().empty());
    EXPECT_EQ(editor.typingAttributes().fontFamily, "Courier");

    // A family that is not installed: the system's font at the new-note size.
    defaults.setString("newNoteFontFamily", "Zapfino");
    EXPECT_EQ(commands->plainTextFont(), fonts.userFontOfSize(15.5));

    // An editor in plain-text mode is left alone.
    editor.setNoteViewText(styledText());
    // Switched off only after the styled text is in place, so that the comparison below has styles
    // to lose.
    editor.richText = false;
    commands->doMakePlainText();
    EXPECT_EQ(editor.noteViewText(), styledText());
}

TEST_F(EditorCommandsTest, EditingLockFlipsTheFirstSelectedNote) {
    // The first note starts locked and the second open. If the flip reached both, the second would
    // end up locked and its check would fail.
    RecordPtr a = locked("a"), b = addNote("b");
    select({a, b});
    commands->preventEditing();
    EXPECT_TRUE(a->boolForKey(key::isEditable));
    EXPECT_EQ(a->get(key::isEditable).kind(), Value::Kind::Bool);
    EXPECT_TRUE(b->boolForKey(key::isEditable));
    EXPECT_TRUE(doc->document().isDocumentEdited());
    commands->preventEditing();
    EXPECT_FALSE(a->boolForKey(key::isEditable));

    select({});
    // The flips above left the document edited. Without clearing that, the last check could not
    // show that an empty selection changes nothing.
    doc->document().updateChangeCount(ChangeType::Cleared);
    commands->preventEditing();
    EXPECT_FALSE(doc->document().isDocumentEdited());
}

TEST_F(EditorCommandsTest, RulerFollowsTheChoiceForOneEditableNote) {
    RecordPtr open = addNote("open"), lockedNote = locked("locked"), other = addNote("other");
    EXPECT_FALSE(rule);

    // The steps build on each other: the rule and the ruler's visibility carry over from one row
    // to the next. After the third row sets the rule to 1, selecting a locked note hides the ruler
    // but keeps the 1, so a later editable note shows it again without another toggle.
    struct Step {
        RecordArray selection;
        bool toggle;  // toggleRuler, else a selection change
        std::optional<std::int64_t> rule;
        bool rulerVisible;
    };
    const Step steps[] = {
        {{lockedNote}, true, std::nullopt, false},   // a locked note: nothing
        {{open, other}, true, std::nullopt, false},  // two notes: nothing
        {{open}, true, 1, true},
        {{lockedNote}, false, 1, false},        // a locked note hides the ruler
        {{open, lockedNote}, false, 1, false},  // several: left as it is
        {{other}, false, 1, true},
        {{other}, true, 0, false},
        {{other}, true, 1, true},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        select(s.selection);
        if (s.toggle) {
            commands->toggleRuler();
        } else {
            applyRulerRule(*doc, rule);
        }
        EXPECT_EQ(rule, s.rule);
        EXPECT_EQ(editor.isRulerVisible(), s.rulerVisible);
    }
    EXPECT_EQ(editor.focus, HeadlessNoteEditor::Focus::NoteView);
}

TEST_F(EditorCommandsTest, PreviousAndNextNote) {
    RecordPtr a = addNote("a"), b = addNote("b");
    select({a});
    commands->nextNote();
    EXPECT_EQ(notes().selectedObjects(), RecordArray{b});
    // A second step past the last note stays there instead of wrapping to the first.
    commands->nextNote();
    EXPECT_EQ(notes().selectedObjects(), RecordArray{b});
    commands->prevNote();
    EXPECT_EQ(notes().selectedObjects(), RecordArray{a});
}

// --- Find ---------------------------------------------------------------------------------------

TEST(FindPanelActions, TagsOfTheFindBar) {
    EXPECT_EQ(findPanelActionForTag(1), FindPanelAction::ShowFindPanel);
    EXPECT_EQ(findPanelActionForTag(7), FindPanelAction::SetFindString);
    EXPECT_EQ(findPanelActionForTag(10), FindPanelAction::SelectAllInSelection);
    // Tags just outside the range on either side give an empty optional, not a fallback action.
    EXPECT_FALSE(findPanelActionForTag(0));
    EXPECT_FALSE(findPanelActionForTag(11));
}

TEST(FindPanelActions, OccurrencesByTheSharedOptions) {
    using M = TextFinderMatchingType;
    // Offsets count UTF-16 units. The musical symbol takes two, at 27 and 28, so the last word
    // starts at 29.
    const std::u16string text = u"Note notes, a NOTE; denote \U0001D11Enote";
    struct Case {
        std::string find;
        bool caseInsensitive;
        M matching;
        std::vector<std::size_t> at;
    };
    // The match at 5 is followed by an "s", so it fails where a word must end. The one at 22 sits
    // inside "denote", so it fails where a word must start. Full word drops both, leaving 0, 14
    // and 29.
    const Case cases[] = {
        {"note", true, M::Contains, {0, 5, 14, 22, 29}},
        {"note", false, M::Contains, {5, 22, 29}},
        {"note", true, M::StartsWith, {0, 5, 14, 29}},  // the musical symbol is not a letter
        {"note", true, M::EndsWith, {0, 14, 22, 29}},
        {"note", true, M::FullWord, {0, 14, 29}},
        {"", true, M::Contains, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find + " " + std::to_string(static_cast<int>(c.matching)));
        std::vector<std::size_t> at;
        for (const auto& r : findAllOccurrences(text, {c.find, c.caseInsensitive, c.matching})) {
            at.push_back(r.location);
            EXPECT_EQ(r.length, 4u);
        }
        EXPECT_EQ(at, c.at);
    }
}

TEST(FindPanelActions, UseSelectionThenFindNextAndPreviousWrapping) {
    HeadlessPasteboard find;
    // "one" starts at 0, 8 and 16, and "two" at 4 and 12.
    const std::u16string text = u"one two one two one";
    // Nothing on the pasteboard yet: nothing to find.
    EXPECT_TRUE(performFindPanelAction(FindPanelAction::Next, text, {0, 0}, find).notFound);

    FindOutcome set = performFindPanelAction(FindPanelAction::SetFindString, text, {4, 3}, find);
    EXPECT_FALSE(set.notFound);
    auto contents = readFindPasteboard(find);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->text, "two");
    // With no earlier options on the pasteboard, a new find string ignores case.
    EXPECT_TRUE(contents->caseInsensitive);

    struct Step {
        FindPanelAction action;
        TextRange from, to;
    };
    const Step steps[] = {
        {FindPanelAction::Next, {4, 3}, {12, 3}},
        {FindPanelAction::Next, {12, 3}, {4, 3}},      // wraps to the start
        {FindPanelAction::Previous, {4, 3}, {12, 3}},  // wraps to the end
        {FindPanelAction::Previous, {16, 0}, {12, 3}},
        {FindPanelAction::Next, {0, 0}, {4, 3}},
    };
    // The pasteboard still holds "two" throughout. Each row supplies its own selection, since the
    // function returns the range to select and keeps no position itself.
    for (const auto& s : steps) {
        FindOutcome o = performFindPanelAction(s.action, text, s.from, find);
        EXPECT_EQ(o.select, s.to) << s.from.location;
    }

    // Options another window left on the pasteboard survive a new selection.
    writeFindPasteboard(find, {"x", false, TextFinderMatchingType::FullWord});
    performFindPanelAction(FindPanelAction::SetFindString, text, {0, 3}, find);
    contents = readFindPasteboard(find);
    EXPECT_EQ(contents->text, "one");
    EXPECT_FALSE(contents->caseInsensitive);
    EXPECT_EQ(contents->matchingType, TextFinderMatchingType::FullWord);
    // An empty selection gives nothing to share.
    EXPECT_TRUE(performFindPanelAction(FindPanelAction::SetFindString, text, {3, 0}, find).notFound);
}

TEST(FindPanelActions, ReplaceOnlyAMatchReplaceAllAndSelectAll) {
    HeadlessPasteboard find;
    writeFindPasteboard(find, {"cat", true, TextFinderMatchingType::Contains});
    // Matches start at 0, 4 and 12 when case is ignored, and "dog" sits at 8.
    const std::u16string text = u"Cat cat dog cat";

    // The selection covers "dog", so there is nothing to replace and no edit comes back.
    FindOutcome notAMatch = performFindPanelAction(FindPanelAction::Replace, text, {8, 3}, find, u"cow");
    EXPECT_TRUE(notAMatch.notFound);
    EXPECT_TRUE(notAMatch.edits.empty());

    FindOutcome one = performFindPanelAction(FindPanelAction::ReplaceAndFind, text, {4, 3}, find, u"tiger");
    EXPECT_EQ(one.edits, (std::vector<TextEdit>{{{4, 3}, u"tiger"}}));
    // "tiger" is two units longer than "cat", so the match at 12 is reported at 14. The selection
    // is given in the text as it will be after the edit.
    EXPECT_EQ(one.select, (TextRange{14, 3}));  // the next "cat" after the edit

    FindOutcome all = performFindPanelAction(FindPanelAction::ReplaceAll, text, {0, 0}, find, u"x");
    EXPECT_EQ(all.replaced, 3u);
    // Edit ranges refer to the text before any replacement: the last stays at 12 although the two
    // earlier ones each shorten the text by two. Applying them from the end backwards keeps the
    // remaining ranges valid.
    EXPECT_EQ(all.edits.back(), (TextEdit{{12, 3}, u"x"}));

    // The selection runs from 2 up to, but not including, 12. The first match begins before it and
    // the last begins where it ends, so only the one at 4 lies wholly inside.
    FindOutcome inSelection =
        performFindPanelAction(FindPanelAction::ReplaceAllInSelection, text, {2, 10}, find, u"x");
    EXPECT_EQ(inSelection.edits, (std::vector<TextEdit>{{{4, 3}, u"x"}}));

    FindOutcome selected = performFindPanelAction(FindPanelAction::SelectAll, text, {0, 0}, find);
    // The first match becomes the main selection and the others are listed separately, in text
    // order.
    EXPECT_EQ(selected.select, (TextRange{0, 3}));
    EXPECT_EQ(selected.alsoSelect, (std::vector<TextRange>{{4, 3}, {12, 3}}));

    EXPECT_TRUE(performFindPanelAction(FindPanelAction::ShowFindPanel, text, {0, 0}, find).showFindPanel);
}
