#include "core/window/SelectionMemory.h"

#include <cmath>
#include <unordered_map>

#include "core/storage/Records.h"

namespace quillet {

namespace {

double creationSeconds(const Record& note) {
    const Value& v = note.get(key::creationDate);
    if (const Date* d = v.asDate()) return d->seconds;
    return v.toDouble();
}

// A property list keeps reals to their last digit; a millisecond is far below two notes made
// one after the other.
bool sameMoment(double a, double b) {
    return std::fabs(a - b) < 1e-3;
}

}  // namespace

std::vector<RememberedNote> notesToRemember(const ArrayController& list) {
    const RecordArray selected = list.selectedObjects();
    if (selected.empty() || !list.content()) return {};
    std::unordered_map<const Record*, std::size_t> place;
    const RecordArray& content = *list.content();
    place.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) place.emplace(content[i].get(), i);
    std::vector<RememberedNote> out;
    out.reserve(selected.size());
    for (const RecordPtr& note : selected) {
        const auto it = place.find(note.get());
        if (it != place.end()) out.push_back({it->second, creationSeconds(*note)});
    }
    return out;
}

void selectRememberedNotes(ArrayController& list, const std::vector<RememberedNote>& notes) {
    if (list.arrangedObjects().empty()) return;
    RecordArray found;
    if (list.content()) {
        const RecordArray& content = *list.content();
        for (const RememberedNote& n : notes) {
            if (n.index < content.size() && sameMoment(creationSeconds(*content[n.index]), n.created))
                found.push_back(content[n.index]);
        }
    }
    // Only those shown are selected; none of them shown: the first note shown.
    list.setSelectedObjects(found);
    if (list.selectionIndexes().empty()) list.setSelectionIndexes(IndexSet{0});
}

}  // namespace quillet
