#pragma once

// The keyed-archive encoder the library had before it wrote bytes directly: it built the whole
// property list as a table of objects, then wrote that. Kept as the reference the direct writer
// must match byte for byte.

#include "core/value/Value.h"

namespace quillet::testing {

Bytes referenceKeyedArchive(const Value& root);

}  // namespace quillet::testing
