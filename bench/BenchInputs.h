/*
 * Builds two inputs with no outside data, so each run gets the same bytes. The note document goes
 * from fill(), which calls body() for each note, through a DocumentSession that encodes it. The
 * RTF text is header(), then paragraphStyle() and paragraph() in turn until the size is reached,
 * then a closing brace. sampleBytes() and bigDocument() keep their result in a function-local
 * static, so the first call pays for the building and belongs outside a timed loop.
 */
#pragma once

// Inputs shared by the benchmarks: a large document and a large RTF file, made the same way in
// every program so that their figures can be compared.

#include <random>
#include <string>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"

namespace quillet::bench {

struct Services {
    HeadlessMainQueue queue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    DocumentContext context() { return DocumentContext{queue, alerts, workspace, nullptr}; }
};

// A note body of about `size` bytes of RTF.
inline Bytes body(int i, std::size_t size = 1000) {
    // Whole sentences are added, so the result runs a little past `size`: body(0) starts with 88
    // bytes, takes 17 sentences of 56 bytes to reach 1,040, and ends at 1,041 with the brace. A
    // `size` below 88 gives just the prefix and the brace.
    std::string s =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n{\\fonttbl\\f0\\fswiss\\fcharset0 "
        "Helvetica;}\n\\f0\\fs24 ";
    while (s.size() < size)
        s += "Note " + std::to_string(i) + " holds a line of text that makes the body longer. ";
    s += "}";
    return Bytes(s.begin(), s.end());
}

// 10,000 notes (or `notes`) with bodies of about 1 KB (or `bodySize`), 40 categories, as the
// document writes them.
inline void fill(DocumentSession& doc, int notes = 10000, std::size_t bodySize = 1000) {
    for (int c = 0; c < 40; ++c) doc.categoryList.addWithName("Category " + std::to_string(c));
    for (int i = 0; i < notes; ++i) {
        auto note = Record::make();
        // Notes 0, 7, 14 and so on are locked, so both values of the flag occur in the data.
        note->set("isEditable", Value::boolean(i % 7 != 0));
        note->set("creationDate", Value::date(700000000.0 + i));
        note->set("modificationDate", Value::date(700000500.0 + i));
        note->set("usageCount", Value::integer(0));
        note->set("name", Value::string("Note number " + std::to_string(i)));
        note->set("dataBody", Value::data(body(i, bodySize)));
        // The ids run from 1 to 40 and wrap: note 39 gets 40 and note 40 gets 1, which puts 250 of
        // the default 10,000 notes in each category.
        note->set("cat_uniqueID", Value::integer(i % 40 + 1));
        doc.document().notes.push_back(note);
    }
    // Runs last because it is handed both lists, which must be complete by then.
    doc.document().restoreFromSaveOperationContentCategoryArray(doc.document().notes,
                                                                doc.document().categories);
}

inline const Bytes& sampleBytes() {
    static const Bytes bytes = [] {
        // Declared before the session built on it, so it is destroyed after the session.
        Services services;
        DocumentSession doc(services.context());
        fill(doc);
        return doc.document().dataOfType();
    }();
    return bytes;
}

// A ~1 MB RTF document as TextEdit writes styled prose.
// A paragraph the way TextEdit writes styled prose: font and size changes, bold and italic,
// colours, \uc0\u escapes for non-ASCII, code-page escapes, a link now and then.
inline std::string paragraph(std::mt19937& rng, int i) {
    static const char* words[] = {"note",  "quillet", "document", "rich",  "text", "search", "category",
                                  "title", "body",    "window",   "table", "sort", "filter", "export"};
    std::string p;
    // Gives 40 to 79 words. The remainder is taken from the raw generator, whose sequence the C++
    // standard fixes, whereas the results of the library's distributions may differ between
    // implementations.
    int n = 40 + static_cast<int>(rng() % 40);
    for (int w = 0; w < n; ++w) {
        switch (rng() % 16) {
            case 0:
                // Each styled word switches its own formatting off again, so nothing carries over
                // to the next word. The 14 must stay equal to the length of `words`.
                p += "\\f1\\b " + std::string(words[rng() % 14]) + "\\f0\\b0 ";
                break;
            case 1:
                p += "\\i " + std::string(words[rng() % 14]) + "\\i0 ";
                break;
            case 2:
                p += "\\cf2 " + std::string(words[rng() % 14]) + "\\cf0 ";
                break;
            case 3:
                p += "caf\\'e9 ";
                break;
            case 4:
                p += "\\uc0\\u8212 ";
                break;
            case 5:
                p += "\\uc0\\u20013 \\u25991 ";
                break;
            case 6:
                p += "\\fs28 big\\fs24 ";
                break;
            case 7:
                if (i % 3 == 0) {
                    p += "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/" + std::to_string(i) +
                         "\"}}{\\fldrslt \\cf3 \\ul \\ulc3 link}} ";
                    break;
                }
                // Two paragraphs in three have no links; there this case writes a plain word
                // instead.
                [[fallthrough]];
            default:
                p += std::string(words[rng() % 14]) + ' ';
        }
    }
    return p + "\\\n";
}

// Leaves the outer group open for bigDocument() to close. The fonts f0 and f1 and the colours 2
// (red) and 3 (blue) that paragraph() refers to are defined here; the empty first colour entry is
// number 0, the default.
inline std::string header() {
    return "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2822\n\\cocoatextscaling0\\cocoaplatform0{"
           "\\fonttbl\\f0\\fswiss"
           "\\fcharset0 Helvetica;\\f1\\fswiss\\fcharset0 Helvetica-Bold;}\n"
           "{\\colortbl;\\red255\\green255\\blue255;\\red200\\green0\\blue0;\\red0\\green0\\blue238;}\n"
           "{\\*\\expandedcolortbl;;\\cssrgb\\c80000\\c0\\c0;\\csgenericrgb\\c0\\c0\\c93333;}\n"
           "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n";
}

// Every seventh paragraph, from 0 on, is centred and has twice the space after it. Both forms
// reset the font, size and colour that paragraph() returns to.
inline std::string paragraphStyle(int i) {
    return i % 7 == 0 ? "\\pard\\tx560\\tx1120\\tx1680\\tx2240\\pardeftab720\\sa240\\qc\\partightenfactor0\n"
                        "\n\\f0\\fs24 \\cf0 "
                      : "\\pard\\tx560\\tx1120\\tx1680\\tx2240\\pardeftab720\\sa120\\partightenfactor0\n\n\\f"
                        "0\\fs24 \\cf0 ";
}

inline const std::string& bigDocument() {
    static const std::string doc = [] {
        std::mt19937 rng(42);
        std::string s = header();
        // The size is tested between paragraphs, so the text ends slightly above 1,000,000 bytes
        // with no paragraph cut short.
        for (int i = 0; s.size() < 1'000'000; ++i) s += paragraphStyle(i) + paragraph(rng, i);
        return s + "}";
    }();
    return doc;
}

}  // namespace quillet::bench
