#include "core/storage/DocumentMerge.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "core/util/CivilDate.h"

namespace quillet {

namespace {

enum Side { Base = 0, Mine = 1, Theirs = 2 };

// Keys that say nothing of their own: the category links (the category is compared as a whole,
// through the slot it matched) and, on categories, what the linking recomputes.
bool isLinkKeyOfNote(std::string_view key) {
    return key == key::categoryPtr || key == key::cat_uniqueID || key == key::cat_category;
}
bool isLinkKeyOfCategory(std::string_view key) {
    return key == key::records || key == key::cat_howManyUsingThis || key == key::cat_uniqueID;
}

// Value equality that does not compare the bytes of a body both versions share.
bool sameValue(const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::Data && b.kind() == Value::Kind::Data && a.dataBytes() == b.dataBytes()) {
        return a.isMutable() == b.isMutable();
    }
    return a == b;
}

// The keys whose values differ between two versions of a record (keys present in one only
// included), without the link keys and, when `skipDate` is set, the modification date.
template <class Skip>
std::vector<std::string_view> changedKeys(const Record& from, const Record& to, Skip skip) {
    std::vector<std::string_view> keys;
    // Versions of a record written by the same program hold their keys in the same order: each
    // key is looked for at its own place first, and the search for keys only `from` holds is
    // needed only when the two orders differ.
    const auto& old = from.entries();
    bool aligned = old.size() == to.entries().size();
    std::size_t i = 0;
    for (const auto& [k, v] : to.entries()) {
        const Value* before = nullptr;
        if (i < old.size() && old[i].first == k) {
            before = &old[i].second;
        } else {
            aligned = false;
            before = from.find(k);
        }
        ++i;
        if (skip(k)) continue;
        if (!before || !sameValue(*before, v)) keys.push_back(k);
    }
    if (aligned) return keys;
    for (const auto& [k, v] : old) {
        if (skip(k)) continue;
        if (!to.contains(k)) keys.push_back(k);
    }
    return keys;
}

bool isNoteContentKey(std::string_view k) {
    return !isLinkKeyOfNote(k) && k != key::modificationDate;
}

struct NoteChange {
    std::vector<std::string_view> keys;  // without the modification date
    bool category = false;
    bool date = false;
    bool any() const { return !keys.empty() || category || date; }
};

NoteChange noteChange(const Record& from, int fromSlot, const Record& to, int toSlot) {
    NoteChange change;
    change.keys = changedKeys(from, to, [](std::string_view k) { return !isNoteContentKey(k); });
    change.category = fromSlot != toSlot;
    change.date = !sameValue(from.get(key::modificationDate), to.get(key::modificationDate));
    return change;
}

// A note's place for matching: its creation date (the bits of the value; kNoDate for a note
// without one), then its position among the notes of its version.
struct NoteKey {
    std::uint64_t date;
    std::uint32_t index;
    bool operator<(const NoteKey& o) const { return date != o.date ? date < o.date : index < o.index; }
};
constexpr std::uint64_t kNoDate = 0x7ff8dead00000000ULL;  // a NaN no date value has

// The notes ordered by creation date, those of one date in their document order: the n-th note of
// a date in one version is matched with the n-th of that date in another.
std::vector<NoteKey> sortedKeys(const RecordArray& notes) {
    std::vector<NoteKey> keys;
    keys.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Date* date = notes[i]->get(key::creationDate).asDate();
        keys.push_back(
            {date ? std::bit_cast<std::uint64_t>(date->seconds) : kNoDate, static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);

// For each note of `to`, the index of its match in `from`, or kUnmatched.
std::vector<std::size_t> matchNotes(const std::vector<NoteKey>& from, const std::vector<NoteKey>& to) {
    std::vector<std::size_t> match(to.size(), kUnmatched);
    std::size_t a = 0, b = 0;
    while (a < from.size() && b < to.size()) {
        if (from[a].date < to[b].date) {
            ++a;
        } else if (to[b].date < from[a].date) {
            ++b;
        } else {
            // Both runs of this date, paired in order.
            const std::uint64_t date = from[a].date;
            while (a < from.size() && b < to.size() && from[a].date == date && to[b].date == date) {
                match[to[b].index] = from[a].index;
                ++a;
                ++b;
            }
            while (a < from.size() && from[a].date == date) ++a;
            while (b < to.size() && to[b].date == date) ++b;
        }
    }
    return match;
}

// A document's own lists carry the run-time links; a save snapshot links notes by identifier.
bool isLinked(const DocumentVersion& v) {
    for (const auto& cat : v.categories) {
        if (cat->contains(key::records)) return true;
    }
    for (const auto& note : v.notes) {
        if (note->contains(key::categoryPtr)) return true;
    }
    return false;
}

// One category as the versions know it.
struct Slot {
    std::array<RecordPtr, 3> side;  // base, mine, theirs
    RecordPtr result;               // the record the result's notes of this category point to
    bool listed = false;            // in the result's list
    // Deleted on one side and unchanged on the other: stays only when a note of the keeping
    // side's making needs it.
    bool pendingDeletion = false;
    int keptBy = -1;  // the side that kept a category pending deletion
    // Theirs' order, for the categories only theirs brings.
    std::size_t theirsPosition = 0;
};

class Merger {
  public:
    Merger(const DocumentVersion* base, const DocumentVersion& mine, const DocumentVersion& theirs,
           const MergeOptions& options)
        : options_(options) {
        static const DocumentVersion empty;
        // A version with neither notes nor categories is not a document whose notes were deleted
        // (the window always keeps a category) but one that knows nothing: a new or emptied file.
        auto blank = [](const DocumentVersion& v) { return v.notes.empty() && v.categories.empty(); };
        if (blank(mine) || blank(theirs)) base = nullptr;
        versions_ = {base ? base : &empty, &mine, &theirs};
        for (int s = 0; s < 3; ++s) linked_[s] = isLinked(*versions_[s]);
    }

    MergeResult run() {
        matchCategories();
        mergeCategories();
        mergeNotes();
        listCategories();
        result_.sameAsMine = result_.notes == versions_[Mine]->notes &&
                             result_.categories == versions_[Mine]->categories &&
                             result_.categoryChanges.empty();
        result_.linkByIdentifier = !linked_[Mine];
        return std::move(result_);
    }

  private:
    // --- Categories -------------------------------------------------------------------------

    int newSlot() {
        slots_.emplace_back();
        return static_cast<int>(slots_.size()) - 1;
    }

    void matchCategories() {
        std::unordered_map<std::int64_t, int> baseByID;
        for (const auto& cat : versions_[Base]->categories) {
            int slot = newSlot();
            slots_[slot].side[Base] = cat;
            slotOf_[Base].emplace(cat.get(), slot);
            baseByID.emplace(cat->intForKey(key::cat_uniqueID), slot);
        }
        baseByID_ = baseByID;
        std::unordered_map<std::int64_t, std::vector<int>> mineAddedByID;
        std::unordered_map<std::string, std::vector<int>> mineAddedByName;
        auto attach = [&](int side, const RecordPtr& cat) -> bool {
            auto it = baseByID.find(cat->intForKey(key::cat_uniqueID));
            if (it == baseByID.end() || slots_[it->second].side[side]) return false;
            slots_[it->second].side[side] = cat;
            slotOf_[side].emplace(cat.get(), it->second);
            return true;
        };
        for (const auto& cat : versions_[Mine]->categories) {
            if (attach(Mine, cat)) continue;
            int slot = newSlot();
            slots_[slot].side[Mine] = cat;
            slotOf_[Mine].emplace(cat.get(), slot);
            mineAddedByID[cat->intForKey(key::cat_uniqueID)].push_back(slot);
            if (auto name = cat->stringForKey(key::cat_category)) mineAddedByName[*name].push_back(slot);
        }
        std::size_t position = 0;
        for (const auto& cat : versions_[Theirs]->categories) {
            ++position;
            if (attach(Theirs, cat)) continue;
            auto name = cat->stringForKey(key::cat_category);
            auto free = [&](const std::vector<int>& candidates, bool sameName) {
                for (int slot : candidates) {
                    if (slots_[slot].side[Theirs]) continue;
                    if (sameName && slots_[slot].side[Mine]->stringForKey(key::cat_category) != name)
                        continue;
                    return slot;
                }
                return -1;
            };
            int slot = -1;
            if (auto it = mineAddedByID.find(cat->intForKey(key::cat_uniqueID)); it != mineAddedByID.end()) {
                slot = free(it->second, true);
            }
            if (slot < 0 && name) {
                if (auto it = mineAddedByName.find(*name); it != mineAddedByName.end())
                    slot = free(it->second, false);
            }
            if (slot < 0) slot = newSlot();
            slots_[slot].side[Theirs] = cat;
            slots_[slot].theirsPosition = position;
            slotOf_[Theirs].emplace(cat.get(), slot);
        }
    }

    static bool categoryChanged(const Record& from, const Record& to) {
        return !changedKeys(from, to, isLinkKeyOfCategory).empty();
    }

    static RecordPtr copyOfCategory(const Record& cat) {
        auto copy = cat.shallowCopy();
        copy->remove(key::records);
        return copy;
    }

    void mergeCategories() {
        for (auto& slot : slots_) {
            const auto& [b, m, t] = slot.side;
            if (m) {
                slot.result = m;
                if (b && t) {
                    // Keys theirs changed and mine did not take theirs' value.
                    auto theirsKeys = changedKeys(*b, *t, isLinkKeyOfCategory);
                    for (auto k : theirsKeys) {
                        const Value* mv = m->find(k);
                        const Value* bv = b->find(k);
                        bool mineChanged = (mv == nullptr) != (bv == nullptr) || (mv && !sameValue(*mv, *bv));
                        if (!mineChanged) result_.categoryChanges.push_back({m, std::string(k), t->get(k)});
                    }
                    slot.listed = true;
                } else if (b) {  // theirs deleted it
                    slot.listed = categoryChanged(*b, *m);
                    slot.pendingDeletion = !slot.listed;
                    slot.keptBy = Mine;
                } else {
                    slot.listed = true;
                }
            } else if (t) {
                slot.result = copyOfCategory(*t);
                if (b) {  // mine deleted it
                    slot.listed = categoryChanged(*b, *t);
                    slot.pendingDeletion = !slot.listed;
                    slot.keptBy = Theirs;
                } else {
                    slot.listed = true;
                }
            }
            // Deleted on both sides (or only in the base): no result record; notes that still
            // point to it keep their own.
        }
    }

    // The slot of a note's category in its version, or -1 for a note without one.
    int slotOfNote(int side, const Record& note) {
        RecordPtr cat;
        if (linked_[side]) {
            cat = note.get(key::categoryPtr).asRecord();
        } else {
            std::int64_t id = note.intForKey(key::cat_uniqueID);
            auto& byID = idIndex(side);
            auto it = byID.find(id);
            if (it != byID.end()) cat = it->second;
        }
        if (!cat) return -1;
        auto it = slotOf_[side].find(cat.get());
        if (it != slotOf_[side].end()) return it->second;
        // A category removed from the version's list that notes still point to: the base's
        // category with its identifier, else a slot of its own that is never listed.
        int slot;
        if (auto b = baseByID_.find(cat->intForKey(key::cat_uniqueID)); b != baseByID_.end()) {
            slot = b->second;
        } else {
            slot = newSlot();
            slots_[slot].result = cat;
        }
        slotOf_[side].emplace(cat.get(), slot);
        return slot;
    }

    const std::unordered_map<std::int64_t, RecordPtr>& idIndex(int side) {
        auto& index = byID_[side];
        if (!indexed_[side]) {
            for (const auto& cat : versions_[side]->categories)
                index.emplace(cat->intForKey(key::cat_uniqueID), cat);
            indexed_[side] = true;
        }
        return index;
    }

    // A note made by `side` (added or changed there) is in `slot`: a category that side kept
    // stays in the list.
    void needCategory(int slot, int side) {
        if (slot < 0) return;
        auto& s = slots_[slot];
        if (s.pendingDeletion && s.keptBy == side) {
            s.pendingDeletion = false;
            s.listed = true;
        }
    }

    void listCategories() {
        std::vector<int> theirsOnly;
        std::unordered_set<std::int64_t> used;
        for (const auto& cat : versions_[Mine]->categories) used.insert(cat->intForKey(key::cat_uniqueID));
        for (const auto& cat : versions_[Mine]->categories) {
            auto& slot = slots_[slotOf_[Mine].at(cat.get())];
            if (slot.listed && slot.side[Mine] == cat) result_.categories.push_back(cat);
        }
        for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
            if (slots_[i].listed && !slots_[i].side[Mine]) theirsOnly.push_back(i);
        }
        std::sort(theirsOnly.begin(), theirsOnly.end(),
                  [&](int a, int b) { return slots_[a].theirsPosition < slots_[b].theirsPosition; });
        // Theirs' categories first take the identifiers they have, then those whose identifier
        // mine uses take the smallest free one, so that notes never link to the wrong category.
        std::vector<int> renumber;
        for (int i : theirsOnly) {
            std::int64_t id = slots_[i].result->intForKey(key::cat_uniqueID);
            if (id != 0 && used.insert(id).second) continue;
            renumber.push_back(i);
        }
        std::int64_t next = 1;
        for (int i : renumber) {
            while (used.contains(next)) ++next;
            slots_[i].result->set(key::cat_uniqueID, Value::integer(next));
            used.insert(next);
        }
        for (int i : theirsOnly) result_.categories.push_back(slots_[i].result);
    }

    // --- Notes -------------------------------------------------------------------------------

    RecordPtr categoryRecord(int slot, const Record& note) const {
        if (slot < 0) return nullptr;
        if (slots_[slot].result) return slots_[slot].result;
        return note.get(key::categoryPtr).asRecord();
    }

    // Theirs' version of a note as a record of the result: its values shared, its link pointing to
    // the result's category.
    RecordPtr copyOfTheirs(const Record& note, int slot) const {
        auto copy = note.shallowCopy();
        if (RecordPtr cat = categoryRecord(slot, note)) {
            copy->set(key::categoryPtr, Value::strongReference(cat));
        } else {
            copy->remove(key::categoryPtr);
        }
        return copy;
    }

    RecordPtr conflictCopy(const Record& note, int slot) const {
        auto copy = copyOfTheirs(note, slot);
        copy->set(key::name,
                  Value::string(conflictCopyTitle(note.stringForKey(key::name).value_or(""), options_),
                                note.get(key::name).isMutable()));
        return copy;
    }

    void mergeNotes() {
        const RecordArray& base = versions_[Base]->notes;
        const RecordArray& mine = versions_[Mine]->notes;
        const RecordArray& theirs = versions_[Theirs]->notes;
        const auto baseKeys = sortedKeys(base);
        const auto mineKeys = sortedKeys(mine);
        const auto theirsKeys = sortedKeys(theirs);
        const auto mineInBase = matchNotes(baseKeys, mineKeys);
        const auto mineInTheirs = matchNotes(theirsKeys, mineKeys);
        const auto theirsInBase = matchNotes(baseKeys, theirsKeys);
        std::vector<std::size_t> theirsInMine(theirs.size(), kUnmatched);
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (mineInTheirs[i] != kUnmatched) theirsInMine[mineInTheirs[i]] = i;
        }

        // What takes mine's place i, and what follows it (a conflict copy, theirs' additions).
        std::vector<RecordPtr> atMine(mine.size());
        std::vector<std::vector<RecordPtr>> after(mine.size() + 1);  // [0]: before every note
        std::vector<RecordPtr> theirsOnly(theirs.size());

        for (std::size_t i = 0; i < mine.size(); ++i) {
            const Record& m = *mine[i];
            int ms = slotOfNote(Mine, m);
            const Record* b = mineInBase[i] == kUnmatched ? nullptr : base[mineInBase[i]].get();
            const Record* t = mineInTheirs[i] == kUnmatched ? nullptr : theirs[mineInTheirs[i]].get();
            int bs = b ? slotOfNote(Base, *b) : -1;
            int ts = t ? slotOfNote(Theirs, *t) : -1;

            if (!t) {
                if (b && !noteChange(*b, bs, m, ms).any()) continue;  // theirs deleted it
                atMine[i] = mine[i];
                needCategory(ms, Mine);
                if (b)
                    result_.conflicts.push_back(
                        {MergeConflict::Kind::ChangedAndDeleted, mine[i], nullptr, false});
                continue;
            }
            if (!b) {  // added on both sides
                NoteChange diff = noteChange(m, ms, *t, ts);
                atMine[i] = mine[i];
                needCategory(ms, Mine);
                if (!diff.keys.empty() || diff.category) addConflict(i, mine[i], *t, ts, after);
                continue;
            }
            NoteChange mineChange = noteChange(*b, bs, m, ms);
            NoteChange theirsChange = noteChange(*b, bs, *t, ts);
            if (!theirsChange.any()) {
                atMine[i] = mine[i];
                if (mineChange.any()) needCategory(ms, Mine);
                continue;
            }
            if (!mineChange.any()) {
                atMine[i] = copyOfTheirs(*t, ts);
                needCategory(ts, Theirs);
                continue;
            }
            // Changed on both sides: combine unless one key got two different values.
            bool clash = mineChange.category && theirsChange.category && ms != ts;
            for (auto k : theirsChange.keys) {
                if (clash) break;
                if (std::find(mineChange.keys.begin(), mineChange.keys.end(), k) == mineChange.keys.end())
                    continue;
                const Value* mv = m.find(k);
                const Value* tv = t->find(k);
                if ((mv == nullptr) != (tv == nullptr) || (mv && !sameValue(*mv, *tv))) clash = true;
            }
            needCategory(ms, Mine);
            if (clash) {
                atMine[i] = mine[i];
                addConflict(i, mine[i], *t, ts, after);
                continue;
            }
            NoteChange apart = noteChange(m, ms, *t, ts);
            if (apart.keys.empty() && !apart.category) {  // the same change on both sides
                atMine[i] = mine[i];
                continue;
            }
            auto combined = m.shallowCopy();
            for (auto k : theirsChange.keys) combined->set(k, t->get(k));
            if (theirsChange.category) {
                if (RecordPtr cat = categoryRecord(ts, *t)) {
                    combined->set(key::categoryPtr, Value::strongReference(cat));
                } else {
                    combined->remove(key::categoryPtr);
                }
                needCategory(ts, Theirs);
            }
            const Date* md = m.get(key::modificationDate).asDate();
            const Date* td = t->get(key::modificationDate).asDate();
            if (td && (!md || td->seconds > md->seconds))
                combined->set(key::modificationDate, t->get(key::modificationDate));
            atMine[i] = std::move(combined);
        }

        // Theirs' notes mine does not have: added by theirs, or deleted by mine.
        for (std::size_t j = 0; j < theirs.size(); ++j) {
            if (theirsInMine[j] != kUnmatched) continue;
            const Record& t = *theirs[j];
            int ts = slotOfNote(Theirs, t);
            if (theirsInBase[j] != kUnmatched) {
                const Record& b = *base[theirsInBase[j]];
                if (!noteChange(b, slotOfNote(Base, b), t, ts).any()) continue;  // mine deleted it
                theirsOnly[j] = copyOfTheirs(t, ts);
                result_.conflicts.push_back(
                    {MergeConflict::Kind::ChangedAndDeleted, theirsOnly[j], nullptr, true});
            } else {
                theirsOnly[j] = copyOfTheirs(t, ts);
            }
            needCategory(ts, Theirs);
        }

        // Theirs' notes follow the nearest note before them in theirs that mine has too.
        std::size_t anchor = 0;
        for (std::size_t j = 0; j < theirs.size(); ++j) {
            if (theirsInMine[j] != kUnmatched) {
                anchor = theirsInMine[j] + 1;
            } else if (theirsOnly[j]) {
                after[anchor].push_back(std::move(theirsOnly[j]));
            }
        }

        result_.notes.reserve(mine.size() + after[0].size());
        for (auto& note : after[0]) result_.notes.push_back(std::move(note));
        for (std::size_t i = 0; i < mine.size(); ++i) {
            if (atMine[i]) result_.notes.push_back(std::move(atMine[i]));
            for (auto& note : after[i + 1]) result_.notes.push_back(std::move(note));
        }
    }

    void addConflict(std::size_t i, const RecordPtr& mineNote, const Record& t, int ts,
                     std::vector<std::vector<RecordPtr>>& after) {
        auto copy = conflictCopy(t, ts);
        needCategory(ts, Theirs);
        // Right after mine's version, before theirs' additions that follow it.
        after[i + 1].insert(after[i + 1].begin(), copy);
        result_.conflicts.push_back({MergeConflict::Kind::ChangedOnBothSides, mineNote, copy, false});
    }

    const MergeOptions& options_;
    std::array<const DocumentVersion*, 3> versions_{};
    std::array<bool, 3> linked_{};
    std::vector<Slot> slots_;
    std::array<std::unordered_map<const Record*, int>, 3> slotOf_;
    std::unordered_map<std::int64_t, int> baseByID_;
    std::array<std::unordered_map<std::int64_t, RecordPtr>, 3> byID_;
    std::array<bool, 3> indexed_{};
    MergeResult result_;
};

}  // namespace

MergeResult mergeDocuments(const DocumentVersion& base, const DocumentVersion& mine,
                           const DocumentVersion& theirs, const MergeOptions& options) {
    return Merger(&base, mine, theirs, options).run();
}

MergeResult mergeDocumentsWithoutBase(const DocumentVersion& mine, const DocumentVersion& theirs,
                                      const MergeOptions& options) {
    return Merger(nullptr, mine, theirs, options).run();
}

std::string conflictCopyTitle(const std::string& title, const MergeOptions& options) {
    DateComponents c = componentsOfDate(options.now, options.utcOffsetSeconds);
    char when[40];
    std::snprintf(when, sizeof when, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.minute);
    Message message = title.empty() ? translatable("DocumentMerge", "(conflict %1)").arg(when)
                                    : translatable("DocumentMerge", "%1 (conflict %2)").arg(title).arg(when);
    return options.translate ? options.translate(message) : toEnglish(message);
}

void linkMergedContent(MergeResult& result) {
    for (const auto& change : result.categoryChanges) change.category->set(change.key, change.value);
    std::unordered_map<std::int64_t, RecordPtr> byID;
    std::unordered_set<const Record*> listed;
    for (const auto& cat : result.categories) {
        cat->set(key::records, Value::list(ValueList::make()));
        cat->set(key::cat_howManyUsingThis, Value::integer(0));
        byID.emplace(cat->intForKey(key::cat_uniqueID), cat);
        listed.insert(cat.get());
    }
    for (const auto& note : result.notes) {
        RecordPtr cat = note->get(key::categoryPtr).asRecord();
        if (!cat && result.linkByIdentifier && !note->contains(key::categoryPtr)) {
            auto it = byID.find(note->intForKey(key::cat_uniqueID));
            if (it != byID.end()) {
                cat = it->second;
                note->set(key::categoryPtr, Value::strongReference(cat));
            }
        }
        if (!cat || !listed.contains(cat.get())) continue;
        cat->get(key::records).asList()->items.push_back(Value::weakReference(note));
        cat->set(key::cat_howManyUsingThis, Value::integer(cat->intForKey(key::cat_howManyUsingThis) + 1));
    }
}

}  // namespace quillet
