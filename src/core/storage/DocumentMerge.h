#pragma once

// The three-way merge of a document's notes and categories: what the document was when it was read
// (the base), what the open document holds now (mine) and what another program or machine made of
// the same file (theirs). It never loses typed text: whatever cannot be combined is kept twice.
//
// Matching. Notes are matched by creation date, then by position among the notes that share a
// creation date (the first such note of one version with the first of another, and so on); a note
// without a creation date is matched by position among those without one. Categories are matched by
// identifier where the base knows it (so a rename keeps the category); categories new on both
// sides are the same one when they have the same name, and otherwise different ones (the other
// side's one is given a free identifier when its own is taken).
//
// Notes:
// - changed on one side only: that side's version; changed on neither: mine's record itself;
// - changed on both sides: keys changed on one side only combine (title on one side, text or
//   category on the other); the modification date is the later one. When one key was changed
//   differently on both sides, mine stays as it is and theirs is added right after it as a note
//   titled "<title> (conflict <date>)" in its own category, and a conflict is reported;
// - deleted on one side: deleted when the other side did not change it; otherwise the edit is
//   kept (reported), never the deletion;
// - added on either side: kept; theirs' additions go after the note that precedes them in theirs.
//   Added on both sides with the same creation date: one note when they are equal, else as
//   changed on both sides.
// Categories: a key changed on one side only takes that side's value; changed differently on both,
// mine's. A category deleted on one side goes, unless the other side changed it or a note the other
// side added or changed is in it.
//
// A side with neither notes nor categories (no document the window saves looks so: it always
// keeps a category) deletes nothing: the result is the other side.
//
// Without a base (two versions of which no common ancestor is known: a sync program's conflict
// copy), every note and category is taken as added on both sides: nothing is deleted, equal notes
// become one, differing ones are kept twice.
//
// Records keep every key with its stored kind. A record the result takes from mine is mine's
// record itself (a note only looked at is never rewritten); one taken from theirs is a copy
// sharing its values. The merge changes none of its inputs and may run on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/Records.h"
#include "core/util/Message.h"
#include "core/value/Value.h"

namespace quillet {

// One version of a document's content. A note's category is its `categoryPtr` or, for notes in
// the stored form (a save snapshot), its `cat_uniqueID` looked up in `categories`.
struct DocumentVersion {
    RecordArray notes;
    RecordArray categories;
};

struct MergeConflict {
    enum class Kind {
        ChangedOnBothSides,  // `note` is mine's version, `copy` theirs, added right after it
        ChangedAndDeleted,   // one side deleted the note, the other changed it: `note` is the kept edit
    };
    Kind kind = Kind::ChangedOnBothSides;
    RecordPtr note;
    RecordPtr copy;
    // Whether the change kept in a ChangedAndDeleted conflict was theirs (mine deleted the note).
    bool keptTheirs = false;
};

// A key of one of mine's categories that takes the value theirs gave it; applied by
// linkMergedContent, so that the merge itself changes none of mine's records.
struct CategoryChange {
    RecordPtr category;  // mine's record, also in MergeResult::categories
    std::string key;
    Value value;  // none: remove the key
};

struct MergeResult {
    // Linked through `categoryPtr` to records of `categories` (or, as a note of a removed
    // category, to a record no longer in the list); the categories' `records` and counts are not
    // yet rebuilt: linkMergedContent does it.
    RecordArray notes;
    RecordArray categories;
    std::vector<CategoryChange> categoryChanges;
    std::vector<MergeConflict> conflicts;
    // The result holds exactly mine's notes and categories (theirs brought nothing new).
    bool sameAsMine = true;
    // Mine was a save snapshot (notes linked by identifier): linkMergedContent links its notes so.
    bool linkByIdentifier = false;
};

struct MergeOptions {
    MergeOptions() = default;
    MergeOptions(Date when) : now(when) {}  // NOLINT(google-explicit-constructor): a date is enough

    // When the merge happens: the date in the title of a conflict copy.
    Date now;
    // The offset from UTC (seconds east) the date in that title is written in.
    std::int64_t utcOffsetSeconds = 0;
    // Puts the conflict copy's title into the user's language; null: English.
    std::function<std::string(const Message&)> translate;
};

MergeResult mergeDocuments(const DocumentVersion& base, const DocumentVersion& mine,
                           const DocumentVersion& theirs, const MergeOptions& options);
// Two versions without a known common base (see above).
MergeResult mergeDocumentsWithoutBase(const DocumentVersion& mine, const DocumentVersion& theirs,
                                      const MergeOptions& options);

// The title of theirs' version of a note changed on both sides: "Title (conflict 2027-01-04 10:15)".
std::string conflictCopyTitle(const std::string& title, const MergeOptions& options);

// Applies the category changes and rebuilds every category's `records` and count from the notes:
// the result is then ready to become a document's content. Changes mine's categories: run it where
// the document's records may be changed (the main thread).
void linkMergedContent(MergeResult& result);

}  // namespace quillet
