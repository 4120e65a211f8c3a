#pragma once

// The question asked when another program changed a document's file while the window has
// changes of its own: keep the window's version (the next save replaces the other one, which is
// kept among the backups), load the other version (the window's changes are dropped), or save the
// window's version under another name first.

#include <functional>
#include <string>

#include "core/platform/Alert.h"

namespace quillet::gui {

class ExternalChangePrompt {
  public:
    enum class Choice { KeepMine, LoadTheirs, SaveMineAsCopy };

    static AlertRequest alertFor(const std::string& displayName);
    // Escape (no answer) keeps the window's version: nothing is lost either way.
    static Choice choiceOf(AlertAnswer answer);
    // A sheet on `window` (a handle registered with WindowHandles, or null).
    static void begin(AlertPresenter& alerts, void* window, const std::string& displayName,
                      std::function<void(Choice)> completion);
};

}  // namespace quillet::gui
