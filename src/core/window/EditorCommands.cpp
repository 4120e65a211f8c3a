/*
 * Carries out editor commands on the document's selected note: conversion to plain text, locking,
 * the ruler and stepping through the list. The find half consists of free functions that keep no
 * state between calls. performFindPanelAction() reads the search from the pasteboard, collects
 * matches with findAllOccurrences() and returns a FindOutcome; applying its edits and selection is
 * left to the caller, since the text is not changed here. Positions are UTF-16 offsets, while
 * comparing and stepping go by whole code points, so surrogate pairs stay together.
 */
#include "core/window/EditorCommands.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>

#include "core/app/AppDefaults.h"
#include "core/model/DocumentSession.h"
#include "core/model/NoteEditor.h"
#include "core/platform/UserDefaults.h"
#include "core/text/AttributedText.h"

namespace quillet {

namespace {

constexpr double kFallbackFontSize = 12;

}  // namespace

EditorCommands::EditorCommands(DocumentSession& document, std::optional<std::int64_t>& documentShowRule)
    : doc_(document), documentShowRule_(documentShowRule) {}

EditorCommands::~EditorCommands() = default;

AlertRequest EditorCommands::makePlainTextAlert() {
    AlertRequest alert;
    alert.setMessage(translatable("Alert", "Converting all the content in plain text?"));
    alert.setInformative(translatable(
        "Alert",
        "Making a rich text content plain will lose all text styles (such as fonts and colors), images, "
        "attachments and document properties."));
    // OK has to stay in front: makePlainText() converts when the answer is AlertAnswer::First.
    alert.buttons = {QUILLET_TEXT("Alert", "OK"), QUILLET_TEXT("Alert", "Cancel")};
    alert.style = AlertStyle::Informational;
    return alert;
}

void EditorCommands::makePlainText() {
    // A locked note keeps its text as it is: the editor does not take edits for it either.
    RecordArray selected = doc_.noteList.selectedObjects();
    if (!selected.empty() && !selected.front()->boolForKey(key::isEditable)) return;
    // The sheet may be answered after this object is gone; the token then no longer locks and
    // nothing is converted.
    std::weak_ptr<int> alive = alive_;
    doc_.alerts().beginSheet(makePlainTextAlert(), doc_.window(), [this, alive](AlertAnswer answer) {
        if (alive.lock() && answer == AlertAnswer::First) doMakePlainText();
    });
}

FontDescription EditorCommands::plainTextFont() const {
    const UserDefaults& defaults = doc_.userDefaults();
    const FontManager& fonts = doc_.fontManager();
    double size = defaults.floatForKey(prefs::kNewNoteFontSize);
    // The negated test also catches NaN. Zero, negative and infinite sizes become 12 as well.
    if (!(size > 0) || !std::isfinite(size)) size = kFallbackFontSize;
    return fonts.preferredFont(defaults.stringForKey(prefs::kNewNoteFontFamily), size);
}

void EditorCommands::doMakePlainText() {
    NoteEditor& editor = doc_.noteEditor();
    if (!editor.isRichText()) return;
    // Read first and set again at the end, so that the steps between cannot leave another default
    // style behind.
    const ParagraphAttributes paragraphStyle = editor.defaultParagraphStyle();
    // The font and nothing else: colours, paragraph styles, links and attachments go.
    const CharAttributes attributes = charAttributesForFont(plainTextFont());
    AttributedText current = editor.noteViewText();
    // Empty text needs no replacement, but the typing attributes below still change, so what is
    // typed next gets the plain font too.
    if (!current.empty()) editor.setNoteViewText(AttributedText(current.text(), attributes));
    editor.setTypingAttributes(attributes);
    editor.setDefaultParagraphStyle(paragraphStyle);
}

// Works both ways: an editable note becomes locked, a locked one editable. With several notes
// selected, the first alone changes.
void EditorCommands::preventEditing() {
    FilteringArrayController& notes = doc_.noteList;
    RecordArray selected = notes.selectedObjects();
    if (selected.empty()) return;
    const RecordPtr& note = selected.front();
    note->set(key::isEditable, Value::boolean(!note->boolForKey(key::isEditable)));
    notes.objectDidChange(*note);
    // The lock is saved with the note: without a change mark, closing would lose it unasked.
    doc_.markEdited();
}

void EditorCommands::toggleRuler() {
    RecordArray selected = doc_.noteList.selectedObjects();
    if (selected.size() != 1 || !selected.front()->boolForKey(key::isEditable)) return;
    // No choice yet counts as 0, so the first call stores 1 and shows the ruler, and the next
    // stores 0 and hides it.
    const bool show = documentShowRule_.value_or(0) == 0;
    documentShowRule_ = show ? 1 : 0;
    NoteEditor& editor = doc_.noteEditor();
    // The editor can only flip its ruler, so the actual state is compared first; a ruler that
    // already fits the choice would otherwise be switched the wrong way.
    if (editor.isRulerVisible() != show) {
        editor.focusNoteView();
        editor.toggleRuler();
    }
}

// Leaves the choice itself alone: a locked note hides the ruler, and the next editable one gets it
// back if the choice is on. With no note or several selected the ruler stays as it is.
void applyRulerRule(DocumentSession& document, const std::optional<std::int64_t>& documentShowRule) {
    const RecordArray selected = document.noteList.selectedObjects();
    if (selected.size() != 1) return;
    NoteEditor& editor = document.noteEditor();
    if (selected.front()->boolForKey(key::isEditable)) {
        const bool wanted = documentShowRule.value_or(0) != 0;
        if (editor.isRulerVisible() != wanted) editor.toggleRuler();
    } else if (editor.isRulerVisible()) {
        editor.toggleRuler();
    }
}

void EditorCommands::prevNote() {
    doc_.noteList.selectPrevious();
}

void EditorCommands::nextNote() {
    doc_.noteList.selectNext();
}

// --- Find ---------------------------------------------------------------------------------------

std::optional<FindPanelAction> findPanelActionForTag(std::int64_t tag) {
    // The range is tested before the cast, which relies on the enumerators running without gaps
    // between these two.
    if (tag < static_cast<std::int64_t>(FindPanelAction::ShowFindPanel) ||
        tag > static_cast<std::int64_t>(FindPanelAction::SelectAllInSelection))
        return std::nullopt;
    return static_cast<FindPanelAction>(tag);
}

namespace {

// The code point at `i` and the index after it; an unpaired surrogate stands for itself.
UChar32 codePointAt(std::u16string_view s, std::size_t& i) {
    // Needs i < s.size(). A surrogate pair moves `i` by two, anything else by one.
    UChar32 c = s[i++];
    if (U16_IS_LEAD(c) && i < s.size() && U16_IS_TRAIL(s[i])) c = U16_GET_SUPPLEMENTARY(c, s[i++]);
    return c;
}

UChar32 codePointBefore(std::u16string_view s, std::size_t i) {
    // Needs i >= 1; boundariesHold() sees to that by testing begin == 0 first.
    UChar32 c = s[i - 1];
    if (U16_IS_TRAIL(c) && i >= 2 && U16_IS_LEAD(s[i - 2])) c = U16_GET_SUPPLEMENTARY(s[i - 2], c);
    return c;
}

bool isWordCharacter(UChar32 c) {
    // As the underscore counts, "note_1" is one word, and a full-word search for "note" passes
    // over it.
    return u_isalnum(c) || c == '_';
}

// The end of a match of `needle` at `at`, or npos.
std::size_t matchAt(std::u16string_view text, std::size_t at, std::size_t limit, std::u16string_view needle,
                    bool caseInsensitive) {
    std::size_t i = at, k = 0;
    while (k < needle.size()) {
        if (i >= limit) return std::u16string_view::npos;
        UChar32 a = codePointAt(text, i);
        UChar32 b = codePointAt(needle, k);
        if (caseInsensitive) {
            // This folding maps one code point to one, so "ss" does not find "ß".
            a = u_foldCase(a, U_FOLD_CASE_DEFAULT);
            b = u_foldCase(b, U_FOLD_CASE_DEFAULT);
        }
        // codePointAt() may read past `limit` for the second half of a pair; a match that crosses
        // the limit is refused here.
        if (a != b || i > limit) return std::u16string_view::npos;
    }
    return i;
}

bool boundariesHold(std::u16string_view text, std::size_t begin, std::size_t end,
                    TextFinderMatchingType type) {
    // Looks at the whole text, so the edge of a searched selection is no word boundary by itself.
    // For "cat" in "concat cats", the match at 3 ends a word but does not start one, and the match
    // at 7 starts one but does not end it; neither is a full word.
    const bool startsWord = begin == 0 || !isWordCharacter(codePointBefore(text, begin));
    std::size_t after = end;
    const bool endsWord = end >= text.size() || !isWordCharacter(codePointAt(text, after));
    switch (type) {
        case TextFinderMatchingType::Contains:
            return true;
        case TextFinderMatchingType::StartsWith:
            return startsWord;
        case TextFinderMatchingType::EndsWith:
            return endsWord;
        case TextFinderMatchingType::FullWord:
            return startsWord && endsWord;
    }
    return true;
}

TextRange clamped(TextRange r, std::size_t size) {
    // The location is limited first, so the subtraction below cannot wrap. With a size of 10, {8,
    // 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
    r.location = std::min(r.location, size);
    r.length = std::min(r.length, size - r.location);
    return r;
}

std::u16string applied(std::u16string_view text, const std::vector<TextEdit>& edits) {
    std::u16string out(text);
    // Goes from the last edit to the first, so a replacement of another length does not shift
    // ranges still to come. The edits have to be in ascending order and must not overlap.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        out.replace(it->range.location, it->range.length, it->replacement);
    return out;
}

// The match that follows `from` (or precedes it, backwards), wrapping around the text.
std::optional<TextRange> nextMatch(const std::vector<TextRange>& matches, TextRange from, bool backwards) {
    // With matches {0, 3} and {8, 3}, searching on from {8, 3} finds nothing at 11 or later and
    // wraps to {0, 3}; searching backwards from {0, 3} wraps to {8, 3}. A sole match is returned
    // even when it is `from` itself.
    if (matches.empty()) return std::nullopt;
    if (backwards) {
        for (auto it = matches.rbegin(); it != matches.rend(); ++it)
            if (it->end() <= from.location && *it != from) return *it;
        return matches.back();
    }
    for (const auto& m : matches)
        if (m.location >= from.end() && m != from) return m;
    return matches.front();
}

}  // namespace

std::vector<TextRange> findAllOccurrences(std::u16string_view text, const FindPasteboardContents& find,
                                          TextRange within) {
    std::vector<TextRange> out;
    const std::u16string needle = fromUtf8(find.text);
    within = clamped(within, text.size());
    if (needle.empty()) return out;
    std::size_t i = within.location;
    const std::size_t limit = within.end();
    while (i < limit) {
        std::size_t end = matchAt(text, i, limit, needle, find.caseInsensitive);
        if (end != std::u16string_view::npos && boundariesHold(text, i, end, find.matchingType)) {
            out.push_back({i, end - i});
            // Matches do not overlap: "aa" is found in "aaa" once, at 0, and in "aaaa" at 0 and 2.
            i = end;
            continue;
        }
        // Steps over one whole code point, so no attempt starts in the middle of a pair.
        codePointAt(text, i);
    }
    return out;
}

FindOutcome performFindPanelAction(FindPanelAction action, std::u16string_view text, TextRange selection,
                                   Pasteboard& findPasteboard, std::u16string_view replacement) {
    FindOutcome out;
    selection = clamped(selection, text.size());
    if (action == FindPanelAction::ShowFindPanel) {
        out.showFindPanel = true;
        return out;
    }
    const std::optional<FindPasteboardContents> shared = readFindPasteboard(findPasteboard);
    if (action == FindPanelAction::SetFindString) {
        if (selection.length == 0) {
            out.notFound = true;
            return out;
        }
        // The options the user chose last stay; a first search ignores case.
        FindPasteboardContents contents;
        contents.caseInsensitive = true;
        // Replaces the defaults as a whole; the old search text that comes along is overwritten
        // next.
        if (shared) contents = *shared;
        contents.text = toUtf8(text.substr(selection.location, selection.length));
        writeFindPasteboard(findPasteboard, contents);
        return out;
    }
    if (!shared || shared->text.empty()) {
        out.notFound = true;
        return out;
    }
    const std::u16string replacementText(replacement);
    auto replaceAll = [&](TextRange within) {
        // The ranges refer to the text before any replacement, in ascending order, so they have to
        // be applied from the last to the first.
        for (const auto& m : findAllOccurrences(text, *shared, within))
            out.edits.push_back({m, replacementText});
        out.replaced = out.edits.size();
        out.notFound = out.edits.empty();
    };
    auto selectAll = [&](TextRange within) {
        std::vector<TextRange> matches = findAllOccurrences(text, *shared, within);
        if (matches.empty()) {
            out.notFound = true;
            return;
        }
        out.select = matches.front();
        out.alsoSelect.assign(matches.begin() + 1, matches.end());
    };
    switch (action) {
        case FindPanelAction::Next:
        case FindPanelAction::Previous: {
            out.select =
                nextMatch(findAllOccurrences(text, *shared), selection, action == FindPanelAction::Previous);
            out.notFound = !out.select;
            break;
        }
        case FindPanelAction::Replace:
        case FindPanelAction::ReplaceAndFind: {
            // Only a selection that is itself a match is replaced.
            std::vector<TextRange> matches = findAllOccurrences(text, *shared, selection);
            // With "ab" as the search, a selected "abab" holds two matches and "xab" one that is
            // shorter than the selection; neither is replaced. The count is tested before front(),
            // which an empty list does not allow.
            if (selection.length == 0 || matches.size() != 1 || matches.front() != selection) {
                out.notFound = true;
                break;
            }
            out.edits.push_back({selection, replacementText});
            out.replaced = 1;
            // This range and the selection made from it count in the text after the edit, unlike
            // the range in `edits`.
            TextRange replaced{selection.location, replacementText.size()};
            out.select = replaced;
            if (action == FindPanelAction::ReplaceAndFind) {
                // The search goes on in the edited text, because the replacement can shift what
                // follows: with "ab" replaced by "xyz" in "ab ab", the second match moves from 3
                // to 4. If none is left, the replacement stays selected.
                const std::u16string after = applied(text, out.edits);
                if (auto next = nextMatch(findAllOccurrences(after, *shared), replaced, false))
                    out.select = next;
            }
            break;
        }
        case FindPanelAction::ReplaceAll:
            replaceAll({0, text.size()});
            break;
        case FindPanelAction::ReplaceAllInSelection:
            replaceAll(selection);
            break;
        case FindPanelAction::SelectAll:
            selectAll({0, text.size()});
            break;
        case FindPanelAction::SelectAllInSelection:
            selectAll(selection);
            break;
        // Both have returned above; they are listed so that the switch names them too.
        case FindPanelAction::ShowFindPanel:
        case FindPanelAction::SetFindString:
            break;
    }
    return out;
}

}  // namespace quillet
