/*
 * Strings and property lists are converted to bytes and pass through the virtual setData and
 * dataForType, so an implementation stores only bytes per type. The general and find boards live
 * in two process-wide slots, each filled with an in-memory board on first use. The find helpers at
 * the end write and read the search text and its options as two types on one board.
 */
#include "core/platform/Pasteboard.h"

#include <algorithm>

#include "core/platform/PropertyList.h"

namespace quillet {

namespace {

std::shared_ptr<Pasteboard>& slot(bool findBoard) {
    static std::shared_ptr<Pasteboard> general, find;
    return findBoard ? find : general;
}

Pasteboard& installed(bool findBoard) {
    // A reference to the slot itself, so the board made here is the one later calls return.
    // Installing null leads to a new, empty board at the next use.
    auto& s = slot(findBoard);
    if (!s) s = std::make_shared<HeadlessPasteboard>();
    return *s;
}

}  // namespace

bool Pasteboard::setString(std::string_view type, std::string_view text) {
    return setData(type, Bytes(text.begin(), text.end()));
}

std::optional<std::string> Pasteboard::stringForType(std::string_view type) const {
    auto d = dataForType(type);
    if (!d) return std::nullopt;
    return std::string(d->begin(), d->end());
}

bool Pasteboard::setPropertyList(std::string_view type, const Value& plist) {
    auto bytes = encodePropertyList(plist);
    // When encoding fails the pasteboard is left as it was.
    if (!bytes) return false;
    return setData(type, std::move(*bytes));
}

Value Pasteboard::propertyListForType(std::string_view type) const {
    auto d = dataForType(type);
    if (!d) return Value();
    std::string error;
    // Missing data and undecodable data both give an empty Value; the error text is dropped.
    return decodePropertyList(*d, error).value_or(Value());
}

// True for a type that was declared but has no data yet, while dataForType then answers none.
bool Pasteboard::hasType(std::string_view type) const {
    auto t = types();
    return std::find(t.begin(), t.end(), type) != t.end();
}

Pasteboard& Pasteboard::general() {
    return installed(false);
}

Pasteboard& Pasteboard::find() {
    return installed(true);
}

void Pasteboard::setGeneral(std::shared_ptr<Pasteboard> p) {
    slot(false) = std::move(p);
}

void Pasteboard::setFind(std::shared_ptr<Pasteboard> p) {
    slot(true) = std::move(p);
}

std::int64_t HeadlessPasteboard::declareTypes(const std::vector<std::string>& types) {
    // Clearing also raises the change count, once per declaration. Repeated types keep their first
    // position: A, B, A is stored as A, B.
    clearContents();
    for (const auto& t : types)
        if (std::find(types_.begin(), types_.end(), t) == types_.end()) types_.push_back(t);
    return changeCount_;
}

std::int64_t HeadlessPasteboard::clearContents() {
    types_.clear();
    data_.clear();
    return ++changeCount_;
}

// Leaves the change count alone, so the count marks new contents, not each piece of data put in.
bool HeadlessPasteboard::setData(std::string_view type, Bytes data) {
    if (type.empty()) return false;
    if (std::find(types_.begin(), types_.end(), type) == types_.end()) types_.emplace_back(type);
    auto it = data_.find(type);
    if (it == data_.end()) {
        data_.emplace(std::string(type), std::move(data));
    } else {
        it->second = std::move(data);
    }
    return true;
}

std::optional<Bytes> HeadlessPasteboard::dataForType(std::string_view type) const {
    auto it = data_.find(type);
    if (it == data_.end()) return std::nullopt;
    return it->second;
}

void writeFindPasteboard(Pasteboard& pasteboard, const FindPasteboardContents& contents) {
    // Must come first, because declaring empties the board and would discard data already put.
    pasteboard.declareTypes(
        {std::string(kPasteboardTypeString), std::string(kPasteboardTypeTextFinderOptions)});
    pasteboard.setString(kPasteboardTypeString, contents.text);
    auto options = Record::make();
    options->set(kTextFinderCaseInsensitiveKey, Value::boolean(contents.caseInsensitive));
    options->set(kTextFinderMatchingTypeKey,
                 Value::integer(static_cast<std::int64_t>(contents.matchingType)));
    pasteboard.setPropertyList(kPasteboardTypeTextFinderOptions, Value::map(options));
}

std::optional<FindPasteboardContents> readFindPasteboard(const Pasteboard& pasteboard) {
    auto text = pasteboard.stringForType(kPasteboardTypeString);
    if (!text) return std::nullopt;
    FindPasteboardContents c;
    c.text = std::move(*text);
    // Without a readable options map the defaults of FindPasteboardContents stand.
    if (auto options = pasteboard.propertyListForType(kPasteboardTypeTextFinderOptions).asMap()) {
        c.caseInsensitive = options->boolForKey(kTextFinderCaseInsensitiveKey);
        std::int64_t m = options->intForKey(kTextFinderMatchingTypeKey);
        // The number may come from another writer, so it is checked against the enum before the
        // cast: 3 becomes EndsWith, 7 is ignored and Contains stays.
        if (m >= 0 && m <= 3) c.matchingType = static_cast<TextFinderMatchingType>(m);
    }
    return c;
}

}  // namespace quillet
