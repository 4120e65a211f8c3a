/*
 * Creates an empty document holding only its first category and saves it under the given name,
 * which must not be taken yet.
 */
#include <iostream>
#include <memory>

#include "CliDocument.h"
#include "Commands.h"

namespace quillet::cli {
namespace {

const CommandRegistration reg(130, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("new", "Create an empty document (never overwrites a file)");
    // Outlives this setup function through the callback's copy, since the parser fills it later.
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "the document to create (.quilx)")->required();
    cmd->callback([file] {
        requireDocumentFile(*file, "new");
        CliServices services;
        DocumentSession doc(services.context());
        // As a new window would: the first category, and nothing to save yet.
        doc.addCategoryIfCategoryIsEmpty();
        doc.document().updateChangeCount(ChangeType::Cleared);
        SaveOptions options;
        // Carries the promise in the help text: the save has to refuse a file that already exists.
        options.overwrite = false;
        saveDocumentOrFail(doc, *file, options);
        std::cout << *file << ": created\n";
    });
});

}  // namespace
}  // namespace quillet::cli
