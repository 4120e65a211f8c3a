#pragma once

// XML property lists: a reader (keyed archives may come as XML; `{CF$UID: n}` dicts become UIDs)
// and a writer whose output is byte for byte what Debian's `plistutil -f xml` prints.

#include <cstdint>
#include <span>
#include <string>

#include "core/format/BinaryPlist.h"

namespace quillet::plist {

bool readXmlPlist(std::span<const std::uint8_t> bytes, Plist& out, std::string& error);

// Reads a binary or an XML property list, whichever the bytes hold. `borrowData` as for
// readBinaryPlist (an XML list always has its data copied).
bool readPropertyList(std::span<const std::uint8_t> bytes, Plist& out, std::string& error,
                      bool borrowData = false);

// Writes `plist` from its top object as XML. Fails (with a reason) for a null object, which XML
// cannot hold, or when shared objects would expand the text beyond a sane size.
bool writeXmlPlist(const Plist& plist, std::string& out, std::string& error);

}  // namespace quillet::plist
