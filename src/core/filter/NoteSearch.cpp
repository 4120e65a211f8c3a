#include "filter/NoteSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>

#include "text/Body.h"

namespace quillet {

namespace {

constexpr std::string_view kName = "name";
constexpr std::string_view kDataBody = "dataBody";

std::string foldUnicode(icu::UnicodeString text) {
    // Canonical caseless form: decompose, fold, then compose again so that equal texts are
    // equal byte strings.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = U_SUCCESS(status) ? icu::Normalizer2::getNFCInstance(status) : nullptr;
    if (U_SUCCESS(status) && nfd && !nfd->isNormalized(text, status)) {
        status = U_ZERO_ERROR;
        text = nfd->normalize(text, status);
    }
    text.foldCase(U_FOLD_CASE_DEFAULT);
    status = U_ZERO_ERROR;
    if (nfc && !nfc->isNormalized(text, status)) {
        status = U_ZERO_ERROR;
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) text = std::move(composed);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isAsciiWithoutUpper(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
    }
    return true;
}

}  // namespace

std::string foldForSearch(std::u16string_view text) {
    return foldUnicode(icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())));
}

std::string foldForSearch(std::string_view utf8) {
    // Most titles and search texts are plain ASCII; folding those is lower-casing.
    if (isAsciiWithoutUpper(utf8)) return std::string(utf8);
    bool ascii = true;
    for (unsigned char c : utf8) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return foldUnicode(
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))));
}

bool containsFolded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    std::size_t from = 0;
    while (from + needle.size() <= haystack.size()) {
        const void* hit =
            memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
        if (!hit) return false;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
        const std::size_t end = at + needle.size();
        // A match must end on a character boundary: "e" is not found in an e with a combining
        // accent that has no composed form.
        if (end >= haystack.size() || static_cast<unsigned char>(haystack[end]) < 0x80) return true;
        UChar32 c;
        int32_t i = static_cast<int32_t>(end);
        U8_NEXT(reinterpret_cast<const uint8_t*>(haystack.data()), i, static_cast<int32_t>(haystack.size()),
                c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) return true;
        from = at + 1;
    }
    return false;
}

NoteSearchCache::PlainTextFunction NoteSearchCache::defaultPlainText() {
    return [](const Bytes& body) { return plainTextOfBody(ByteView(body.data(), body.size())); };
}

NoteSearchCache::NoteSearchCache(PlainTextFunction plainText) : plainText_(std::move(plainText)) {
    if (!plainText_) plainText_ = defaultPlainText();
}

const std::string& NoteSearchCache::foldedTitle(Entry& e, const Record& note) {
    const std::string* title = note.get(kName).asString();
    if (!title) {
        e.hasTitle = false;
        e.title.clear();
        e.titleSource.clear();
    } else if (!e.hasTitle || e.titleSource != *title) {
        e.hasTitle = true;
        e.titleSource = *title;
        e.title = foldForSearch(std::string_view(*title));
    }
    return e.title;
}

const std::string& NoteSearchCache::foldedBody(Entry& e, const Record& note) {
    std::shared_ptr<const Bytes> body = note.get(kDataBody).asData();
    const bool same = !e.bodySource.owner_before(body) && !body.owner_before(e.bodySource);
    if (e.bodyKnown && same) return e.body;
    e.bodyKnown = true;
    e.bodySource = body;
    e.body.clear();
    if (body && !body->empty()) {
        ++bodiesDecoded_;
        e.body = foldForSearch(std::u16string_view(plainText_(*body)));
    }
    return e.body;
}

bool NoteSearchCache::noteContains(const Record& note, std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) return true;
    Entry& e = entries_[&note];
    // A missing title or body folds to the empty text, which holds no non-empty needle.
    return containsFolded(foldedTitle(e, note), foldedNeedle) ||
           containsFolded(foldedBody(e, note), foldedNeedle);
}

void NoteSearchCache::prune(const std::vector<RecordPtr>& live) {
    if (entries_.size() <= 2 * live.size() + 64) return;
    std::unordered_map<const Record*, Entry> kept;
    kept.reserve(live.size());
    for (const auto& r : live) {
        auto it = entries_.find(r.get());
        if (it != entries_.end()) kept.emplace(it->first, std::move(it->second));
    }
    entries_ = std::move(kept);
}

}  // namespace quillet
