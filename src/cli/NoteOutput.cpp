/*
 * Shows a note as a one-line or JSON summary, and writes a whole note out in a chosen format. Both
 * summaries take the same values from the record in the same order but differ on a missing one:
 * the line leaves the field empty, the JSON says null. writeNoteOrFail divides the work by format
 * and destination: RTFD packages and Markdown files have writers that take the path, since they
 * may create more than one file, and the rest is made into bytes in memory and handed to
 * writeOutputOrFail.
 */
#include "NoteOutput.h"

#include <iostream>

#include "CliDocument.h"
#include "core/model/NoteFolderExport.h"
#include "core/platform/StandardStreams.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"
#include "core/util/CivilDate.h"

namespace quillet::cli {

namespace {

Json optionalJson(const std::optional<std::string>& s) {
    return s ? Json(*s) : Json(nullptr);
}

std::optional<std::string> categoryName(const Record& note) {
    // The path leads from the note through its category record to that record's name; a note
    // without a category yields no string.
    return note.valueForKeyPath("categoryPtr.cat_category").stringValue();
}

}  // namespace

std::optional<std::string> dateText(const Value& v) {
    const Date* date = v.asDate();
    if (!date) return std::nullopt;
    return isoDateWithMilliseconds(*date);
}

std::string noteLine(const NoteAddresses& addresses, std::size_t index, const Record& note) {
    // Title and category are free text and could hold a tab or line break, hence lineField.
    // Missing values still keep their place, so a line has six tabs whatever the note lacks.
    return std::to_string(index) + '\t' + addresses.id(index) + '\t' +
           lineField(note.stringForKey(key::name).value_or("")) + '\t' +
           lineField(categoryName(note).value_or("")) + '\t' +
           dateText(note.get(key::creationDate)).value_or("") + '\t' +
           dateText(note.get(key::modificationDate)).value_or("") + '\t' +
           (note.boolForKey(key::isEditable) ? "editable" : "locked");
}

Json noteSummaryJson(const NoteAddresses& addresses, std::size_t index, const Record& note) {
    // The JSON type keeps insertion order, so the order of these assignments is the order printed.
    Json j;
    j["index"] = index;
    j["id"] = addresses.id(index);
    j["name"] = optionalJson(note.stringForKey(key::name));
    j["category"] = optionalJson(categoryName(note));
    j["creationDate"] = optionalJson(dateText(note.get(key::creationDate)));
    j["modificationDate"] = optionalJson(dateText(note.get(key::modificationDate)));
    j["isEditable"] = note.boolForKey(key::isEditable);
    return j;
}

std::string jsonText(const Json& j) {
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace quillet::cli

namespace quillet::cli {

void writeNoteOrFail(DocumentSession& doc, std::size_t index, const std::string& format,
                     const std::string& out, const std::string& file) {
    // The index is not checked here: callers must pass one that lies within the list, as
    // noteIndexOrFail returns.
    const NoteRecord& note = *doc.document().notes[index];
    const auto undecodable = [&] {
        return Failure{kExitBadFile, "note " + std::to_string(index) + " of \"" + file +
                                         "\" has a body that cannot be decoded"};
    };
    const bool toStream = isStandardOutput(out) || isStreamOutput(out);
    if (format == "rtfd") {
        if (toStream) throw Failure{kExitUsage, "rtfd is a folder: it cannot be written to " + out};
        auto body = note.get(key::dataBody).asData();
        // The view borrows the bytes of body, which must stay in scope as long as the view is
        // used. A note without a body becomes an empty view.
        const ByteView bodyView = body ? ByteView(body->data(), body->size()) : ByteView();
        // The body is decoded even when the stored package is written below, so that one that
        // cannot be decoded is refused before the output is touched.
        auto text = attributedTextFromBody(bodyView);
        if (!text) throw undecodable();
        std::string error;
        // A stored RTFD body is written as it is (nothing the text system wrote is lost).
        auto contents =
            bodyKind(bodyView) == BodyKind::FlattenedRtfd ? readFlattenedRtfd(bodyView) : std::nullopt;
        // A stored package without its RTF part is not copied; the package is then built from the
        // decoded text.
        const bool ok = contents && contents->rtf ? writeRtfdPackage(*contents, out, &error)
                                                  : writeRtfdPackage(*text, out, &error);
        if (!ok) throw Failure{kExitBadFile, error};
        return;
    }
    // This branch comes before the general one because the writer needs the path, to put the
    // pictures beside the file.
    if (format == "md" && !toStream) {
        auto body = note.get(key::dataBody).asData();
        auto text = attributedTextFromBody(body ? ByteView(body->data(), body->size()) : ByteView());
        if (!text) throw undecodable();
        std::string error;
        if (!writeMarkdownFile(*text, note.stringForKey(key::name).value_or(""), out, &error))
            throw Failure{kExitBadFile, "cannot write \"" + out + "\": " + error};
        return;
    }
    // By now rtfd has been dealt with and md means a stream. A name that is not recognised falls
    // to plain text, so callers have to check the format themselves.
    const NoteFileFormat kind = format == "rtf"    ? NoteFileFormat::Rtf
                                : format == "html" ? NoteFileFormat::Html
                                : format == "md"   ? NoteFileFormat::Markdown
                                                   : NoteFileFormat::Text;
    std::size_t picturesLeftOut = 0;
    auto bytes = noteFileBytes(note, kind, &picturesLeftOut);
    if (!bytes) throw undecodable();
    writeOutputOrFail(out, *bytes);
    // Said on stderr once the note is out, so the Markdown on standard output is not mixed with it
    // and the command still succeeds.
    if (picturesLeftOut > 0)
        std::cerr << "quillet-cli: note " << index << ": " << picturesLeftOut
                  << (picturesLeftOut == 1 ? " picture" : " pictures")
                  << " left out (Markdown keeps pictures in files beside it: write to a file with -o)\n";
}

}  // namespace quillet::cli
