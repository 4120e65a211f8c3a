/*
 * Builds styled text and answers what applies at a position, and converts between UTF-16 and
 * UTF-8. Text arrives either piece by piece, where append grows the character runs and
 * endParagraphs then covers the new stretch with paragraph attributes, or in one go through
 * fromParts, which repairs the runs it is given. Both ways leave runs that are ordered, without
 * gaps and merged where neighbours are equal, and the lookups rely on this because they search by
 * binary search. Positions count UTF-16 code units, so a character outside the basic plane takes
 * two.
 */
#include "core/text/AttributedText.h"

#include <algorithm>
#include <cassert>

#include "core/util/Utf8.h"

namespace quillet {

// Data is compared by content, not by pointer, so two separately loaded copies are equal. Two
// missing files match each other, but a missing one never matches a present one, even an empty
// one.
bool Attachment::operator==(const Attachment& o) const {
    if (fileName != o.fileName || width != o.width || height != o.height) return false;
    if (!data || !o.data) return !data && !o.data;
    return *data == *o.data;
}

AttributedText::AttributedText(std::u16string text, const CharAttributes& attributes) {
    append(text, attributes);
    endParagraphs(ParagraphAttributes{});
}

// Extends the last run when the attributes are equal, which keeps neighbouring runs different. The
// new run's start is the text size before the append, so the text must grow last. Paragraph runs
// don't follow until endParagraphs is called.
void AttributedText::append(std::u16string_view s, const CharAttributes& attributes) {
    if (s.empty()) return;
    if (!charRuns_.empty() && charRuns_.back().attributes == attributes) {
        charRuns_.back().length += s.size();
    } else {
        charRuns_.push_back(CharRun{text_.size(), s.size(), attributes});
    }
    text_.append(s);
}

void AttributedText::appendAttachment(Attachment a, const CharAttributes& attributes) {
    // The position has to be taken before the append, while the text size is still the index the
    // placeholder will get.
    attachments_.push_back(PlacedAttachment{text_.size(), std::move(a)});
    append(std::u16string_view(&kAttachmentCharacter, 1), attributes);
}

// Covers only what was added since the last call: with 5 units covered and 8 in the text, the new
// run is {5, 3}. When nothing was added the call does nothing and its attributes are dropped.
void AttributedText::endParagraphs(const ParagraphAttributes& attributes) {
    std::size_t covered = paraRuns_.empty() ? 0 : paraRuns_.back().start + paraRuns_.back().length;
    if (covered >= text_.size()) return;
    if (!paraRuns_.empty() && paraRuns_.back().attributes == attributes) {
        paraRuns_.back().length += text_.size() - covered;
    } else {
        paraRuns_.push_back(ParagraphRun{covered, text_.size() - covered, attributes});
    }
}

// Rebuilds runs so that they cover exactly `length` units. For length 10, runs {2, 4} and {4, 8}
// become a default run over 0 to 2, the first over 2 to 6 and the second cut to 6 to 10: where
// runs overlap, the earlier one wins.
template <typename Run>
static std::vector<Run> normaliseRuns(std::vector<Run> in, std::size_t length) {
    std::vector<Run> out;
    out.reserve(in.size() + 1);
    std::size_t covered = 0;
    auto add = [&](std::size_t start, std::size_t len, auto&& attrs) {
        if (len == 0) return;
        if (!out.empty() && out.back().attributes == attrs) {
            out.back().length += len;
        } else {
            out.push_back(Run{start, len, std::forward<decltype(attrs)>(attrs)});
        }
        covered = start + len;
    };
    for (auto& r : in) {
        if (r.start > covered) add(covered, std::min(r.start, length) - covered, decltype(r.attributes){});
        std::size_t start = std::max(r.start, covered);
        // Leaving early loses nothing: if this run begins past the end, the line above has already
        // filled the gap up to `length`.
        if (start >= length) break;
        std::size_t end = std::min(length, r.start + r.length);
        if (end > start) add(start, end - start, std::move(r.attributes));
    }
    if (covered < length) add(covered, length - covered, decltype(Run::attributes){});
    return out;
}

AttributedText AttributedText::fromParts(std::u16string text, std::vector<CharRun> charRuns,
                                         std::vector<ParagraphRun> paraRuns,
                                         std::vector<PlacedAttachment> attachments) {
    AttributedText t;
    t.text_ = std::move(text);
    t.charRuns_ = normaliseRuns(std::move(charRuns), t.text_.size());
    t.paraRuns_ = normaliseRuns(std::move(paraRuns), t.text_.size());
    std::size_t next = 0;
    for (auto& a : attachments) {
        // Requiring each position to be at least `next` drops duplicates and entries out of order,
        // so the list stays strictly ascending for attachmentAt. The bounds test must come before
        // the text is indexed.
        if (a.position < next || a.position >= t.text_.size() || t.text_[a.position] != kAttachmentCharacter)
            continue;
        next = a.position + 1;
        t.attachments_.push_back(std::move(a));
    }
    return t;
}

// Finds the first run starting after `pos` and steps back one. That needs a non-empty list whose
// first run starts at 0; callers rule out the empty list.
template <typename Run>
static const Run& runAt(const std::vector<Run>& runs, std::size_t pos) {
    auto it = std::upper_bound(runs.begin(), runs.end(), pos,
                               [](std::size_t p, const Run& r) { return p < r.start; });
    assert(it != runs.begin());
    return *(it - 1);
}

const CharAttributes& AttributedText::characterAttributesAt(std::size_t pos) const {
    static const CharAttributes kDefault;
    if (charRuns_.empty() || pos >= text_.size()) return kDefault;
    return runAt(charRuns_, pos).attributes;
}

const ParagraphAttributes& AttributedText::paragraphAttributesAt(std::size_t pos) const {
    static const ParagraphAttributes kDefault;
    if (paraRuns_.empty()) return kDefault;
    const auto& run = runAt(paraRuns_, pos);
    // While text is being built, its tail may not belong to a paragraph run yet; such positions
    // get the defaults instead of the last run's attributes.
    if (pos >= run.start + run.length) return kDefault;
    return run.attributes;
}

const Attachment* AttributedText::attachmentAt(std::size_t pos) const {
    auto it = std::lower_bound(attachments_.begin(), attachments_.end(), pos,
                               [](const PlacedAttachment& a, std::size_t p) { return a.position < p; });
    if (it == attachments_.end() || it->position != pos) return nullptr;
    return &it->attachment;
}

std::string AttributedText::plainUtf8() const {
    return toUtf8(text_);
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
        // increment skips the second half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string fromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        }
        // A stray continuation byte leaves `len` at 0 and fails here; a sequence cut off by the
        // end of the input fails too, so the loop below never reads past the buffer.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        // `min` rejects overlong forms, such as C0 80 for zero; encoded surrogates and values
        // above U+10FFFF are refused as well.
        if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding resumes at the very next one: a lone E2 82 at
            // the end gives two U+FFFD.
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(len);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string fontFamilyFromPostScriptName(std::string_view name) {
    auto dash = name.rfind('-');
    // A dash in first place is not a separator, since cutting there would leave an empty name.
    if (dash != std::string_view::npos && dash > 0) name = name.substr(0, dash);
    // "ArialMT", "TimesNewRomanPSMT" are families with a vendor suffix.
    for (std::string_view suffix : {"PSMT", "MT"}) {
        // The longer suffix is tried first, otherwise "TimesNewRomanPSMT" would keep its "PS". A
        // name that is nothing but a suffix, like "MT", stays whole.
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            name.remove_suffix(suffix.size());
            break;
        }
    }
    return std::string(name);
}

}  // namespace quillet
