#pragma once

// The list of all of a document's notes, unfiltered, for the window's bindings. It adds nothing
// to the list controller beyond knowing the document's category list.

#include "core/model/ArrayController.h"

namespace quillet {

class NoteCategoryList;

class AllNotesArrayController : public ArrayController {
  public:
    using ArrayController::ArrayController;

    NoteCategoryList* categoryList = nullptr;
};

}  // namespace quillet
