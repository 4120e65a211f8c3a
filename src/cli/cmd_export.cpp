/*
 * Writes the body of one note to a file or package in the chosen format. The callback opens the
 * document, checks the index, takes the stored body bytes and then splits: RTF is made straight
 * from the bytes, while the other formats first decode them into attributed text. A bad index ends
 * with status 2; a body that cannot be decoded or an output that cannot be written ends with
 * status 1.
 */
#include <iostream>
#include <memory>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "core/model/NoteFolderExport.h"
#include "core/platform/AtomicFile.h"
#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/HtmlWriter.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"

namespace quillet::cli {
namespace {

struct ExportOptions {
    std::string file;
    // Signed, so that a negative number reaches the range check and is named in its message.
    long long note = -1;
    std::string format;
    std::string out;
};

// Serves the formats that end as one block of bytes: rtf, txt and html. The rtfd and md branches
// call writers of their own.
void writeBytesOrFail(const std::string& path, const Bytes& bytes) {
    std::string error;
    if (!writeFileAtomically(path, bytes, error))
        throw Failure{kExitBadFile, "cannot write \"" + path + "\": " + error};
}

const CommandRegistration reg(120, [](CLI::App& app, int&) {
    auto* cmd =
        app.add_subcommand("export", "Export one note's body as RTF, RTFD, plain text, HTML or Markdown");
    auto opt = std::make_shared<ExportOptions>();
    cmd->add_option("FILE", opt->file, "the document (.quilx)")->required();
    cmd->add_option("--note", opt->note, "index of the note in the stored note list (from 0)")->required();
    cmd->add_option("--format", opt->format,
                    "rtf, rtfd (a package folder), txt (UTF-8), html (standalone) or md (pictures beside it)")
        ->required()
        ->check(CLI::IsMember({"rtf", "rtfd", "txt", "html", "md"}));
    cmd->add_option("-o,--output", opt->out, "the file (or .rtfd folder) to write")->required();
    cmd->callback([opt] {
        CliServices services;
        DocumentSession doc(services.context());
        openDocumentOrFail(doc, opt->file);
        // The number of notes is known only once the document is open, so this usage error comes
        // after the read. With 3 notes, 0 to 2 pass and 3 is refused; an empty document refuses
        // every index.
        if (opt->note < 0 || static_cast<unsigned long long>(opt->note) >= doc.document().notes.size()) {
            throw Failure{kExitUsage, "--note " + std::to_string(opt->note) + " is out of range: \"" +
                                          opt->file + "\" holds " +
                                          std::to_string(doc.document().notes.size()) + " notes"};
        }
        const NoteRecord& note = *doc.document().notes[static_cast<std::size_t>(opt->note)];
        auto body = note.get(key::dataBody).asData();
        // A note without a body goes on as an empty view, which leaves it to the decoders to
        // accept or refuse it.
        ByteView bodyView = body ? ByteView(body->data(), body->size()) : ByteView();
        auto undecodable = [&] {
            return Failure{kExitBadFile, "note " + std::to_string(opt->note) + " of \"" + opt->file +
                                             "\" has a body that cannot be decoded"};
        };
        if (opt->format == "rtf") {
            // Straight from the body: a large note never becomes a full AttributedText.
            auto rtf = rtfOfBody(bodyView);
            if (!rtf) throw undecodable();
            writeBytesOrFail(opt->out, *rtf);
            return;
        }
        auto text = attributedTextFromBody(bodyView);
        if (!text) throw undecodable();
        if (opt->format == "rtfd") {
            std::string error;
            // A stored RTFD body is written as it is (nothing the text system wrote is lost).
            auto contents =
                bodyKind(bodyView) == BodyKind::FlattenedRtfd ? readFlattenedRtfd(bodyView) : std::nullopt;
            // The stored contents are used only if the body is flattened RTFD, could be read and
            // has an RTF part; otherwise the package is built from the decoded text. Either way
            // the body must have passed the decoding above.
            bool ok = contents && contents->rtf ? writeRtfdPackage(*contents, opt->out, &error)
                                                : writeRtfdPackage(*text, opt->out, &error);
            if (!ok) throw Failure{kExitBadFile, error};
        } else if (opt->format == "md") {
            std::string error;
            auto title = note.get(key::name).stringValue();
            if (!writeMarkdownFile(*text, title ? *title : std::string(), opt->out, &error))
                throw Failure{kExitBadFile, "cannot write \"" + opt->out + "\": " + error};
        } else if (opt->format == "txt") {
            std::string utf8 = text->plainUtf8();
            writeBytesOrFail(opt->out, Bytes(utf8.begin(), utf8.end()));
        } else {
            // This branch is html: the IsMember check lets no other format reach the callback. A
            // note without a name gets an empty title.
            auto title = note.get(key::name).stringValue();
            std::string html = writeHtml(*text, title ? *title : std::string());
            writeBytesOrFail(opt->out, Bytes(html.begin(), html.end()));
        }
    });
});

}  // namespace
}  // namespace quillet::cli
