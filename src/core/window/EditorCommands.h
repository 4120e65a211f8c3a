#pragma once

// The document window's commands on the note editor and the selection: plain-text
// conversion, the editing lock, the ruler, previous and next note, and the find actions the
// editor's find bar sends (with the find text shared between windows through the find
// pasteboard).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Alert.h"
#include "core/platform/Fonts.h"
#include "core/platform/Pasteboard.h"

namespace quillet {

class DocumentSession;

class EditorCommands {
  public:
    // `documentShowRule` is the window's ruler choice (none until the ruler is first toggled,
    // counting as hidden; 0 or 1 after): the window's selection rule reads the same one.
    EditorCommands(DocumentSession& document, std::optional<std::int64_t>& documentShowRule);
    ~EditorCommands();
    EditorCommands(const EditorCommands&) = delete;
    EditorCommands& operator=(const EditorCommands&) = delete;

    // The confirmation asked before the conversion ("OK", "Cancel").
    static AlertRequest makePlainTextAlert();
    // Asks as a sheet on the document window; "OK" converts. Nothing happens while the
    // selected note is locked.
    void makePlainText();
    // Drops every style, colour, link and attachment of the editor's text, keeping the
    // characters, and sets them and what is typed next in the new-note font and size. Nothing
    // happens while the editor is in plain-text mode. The default paragraph style stays.
    void doMakePlainText();
    // The font the conversion sets: the new-note family at the new-note size; a family that is
    // not installed gives the system's user font.
    FontDescription plainTextFont() const;

    // Locks or unlocks the first selected note.
    void preventEditing();

    // Shows or hides the ruler for the one selected editable note and remembers the choice.
    void toggleRuler();

    void prevNote();
    void nextNote();

  private:
    DocumentSession& doc_;
    std::optional<std::int64_t>& documentShowRule_;
    // Lets the conversion's sheet find out that the commands have gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The selection changed: for one selected note, the ruler follows `documentShowRule` when the
// note is editable and hides when it is locked; any other selection leaves it as it is.
void applyRulerRule(DocumentSession& document, const std::optional<std::int64_t>& documentShowRule);

// --- Find ---------------------------------------------------------------------------------------

// The find actions, by the tags the find bar's controls carry.
enum class FindPanelAction : std::int64_t {
    ShowFindPanel = 1,
    Next = 2,
    Previous = 3,
    ReplaceAll = 4,
    Replace = 5,
    ReplaceAndFind = 6,
    SetFindString = 7,  // "Use Selection for Find"
    ReplaceAllInSelection = 8,
    SelectAll = 9,
    SelectAllInSelection = 10,
};
std::optional<FindPanelAction> findPanelActionForTag(std::int64_t tag);

// A range of UTF-16 code units of the editor's text.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// Where the find text occurs in `text`, in order, by the options it carries: letter case
// ignored or not (simple case folding, one character at a time), and matching anywhere, at
// the start of a word, at its end, or as a whole word.
std::vector<TextRange> findAllOccurrences(std::u16string_view text, const FindPasteboardContents& find,
                                          TextRange within = {0, static_cast<std::size_t>(-1)});

struct TextEdit {
    TextRange range;  // in the text before any edit
    std::u16string replacement;
    bool operator==(const TextEdit&) const = default;
};

// What a find action asks of the editor.
struct FindOutcome {
    // Edits, in order of position; the editor applies them from the last to the first.
    std::vector<TextEdit> edits;
    // The selection afterwards, in the text after the edits; none: keep it.
    std::optional<TextRange> select;
    // Extra matches to select besides `select` (select all).
    std::vector<TextRange> alsoSelect;
    bool showFindPanel = false;
    // Nothing to find (or to replace): the editor beeps.
    bool notFound = false;
    std::size_t replaced = 0;
};

// Carries out a find action on the editor's text and selection with the find pasteboard's
// text and options. "Use Selection for Find" puts the selected text on the pasteboard, keeping
// its options; Next and Previous go on from the selection and wrap around the text.
FindOutcome performFindPanelAction(FindPanelAction action, std::u16string_view text, TextRange selection,
                                   Pasteboard& findPasteboard, std::u16string_view replacement = {});

}  // namespace quillet
