// Linked into every benchmark: the documents they open, save and remember keep their backups,
// journals, selections and preferences in a fresh folder of their own, not in the user's.

#include "tests/PrivateUserFolders.h"

namespace {
const quillet::testing::PrivateUserFolders privateFolders;
}  // namespace
