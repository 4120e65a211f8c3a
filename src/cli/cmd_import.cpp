#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include "CliDocument.h"
#include "Commands.h"

namespace quillet::cli {
namespace {

struct ImportOptions {
    std::string file;
    std::vector<std::string> paths;
};

const CommandRegistration reg(140, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "import", "Add files as new notes, titled with their names (creates FILE if needed)");
    auto o = std::make_shared<ImportOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx)")->required();
    cmd->add_option("PATH", o->paths, "the files to add, in this order")->required();
    cmd->callback([o] {
        // Every file is looked for before anything is written.
        for (const auto& path : o->paths) {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) throw Failure{kExitBadFile, path + ": no such file"};
        }

        CliServices services;
        DocumentSession doc(services.context());
        services.attach(doc);
        std::error_code ec;
        const bool exists = std::filesystem::exists(o->file, ec);
        if (exists) {
            openDocumentOrFail(doc, o->file);
        } else {
            doc.addCategoryIfCategoryIsEmpty();
        }
        // Nobody selected a note: the first new note goes under the last category, the ones
        // after it under the category of the note added before.
        doc.noteList.setSelectionIndexes({});

        for (const auto& path : o->paths) {
            std::string why;
            if (!doc.noteCommands().addNoteFromFile(path, &why)) {
                std::cerr << "quillet-cli: " << path << ": added without a body (" << why << ")\n";
            }
            services.mainQueue.drain();
        }

        SaveOptions options;
        options.overwrite = exists;
        saveDocumentOrFail(doc, o->file, options);
        std::cout << o->file << ": " << (exists ? "" : "created, ") << o->paths.size()
                  << (o->paths.size() == 1 ? " note" : " notes") << " added\n";
    });
});

}  // namespace
}  // namespace quillet::cli
