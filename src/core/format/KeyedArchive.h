#pragma once

// Keyed archives (NSKeyedArchiver's format) over binary property lists.
//
// Decoding maps NSDictionary/NSMutableDictionary to maps, NSArray/NSMutableArray to lists,
// NSString/NSMutableString to strings, NSNumber to Bool/Int/UInt/Real (keeping 32- vs 64-bit reals),
// NSDate to dates, NSData/NSMutableData to data, NSValue rectangles to rects, and anything else
// (NSColor included) to an ArchivedObject kept with its class chain and fields. The mutable/immutable
// class of strings, data, lists and maps is kept on the value so that encoding writes it back.
// An object referenced twice decodes to one shared value. Hostile input is refused with a message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/value/Color.h"
#include "core/value/Value.h"

namespace quillet {

// Decodes `bytes` (a binary or XML property list holding a keyed archive) into its root object.
// On failure returns false and sets `error` to a short reason ("not a property list", ...).
bool decodeKeyedArchive(std::span<const std::uint8_t> bytes, Value& root, std::string& error);

// Decodes the object that `$top` names under `key` (the root object is under "root").
bool decodeKeyedArchiveTop(std::span<const std::uint8_t> bytes, std::string_view key, Value& out,
                           std::string& error);

// Decodes the object with index `uid` in `$objects`: lets tools look at one object of an archive
// whose full graph is refused (object graphs with cycles, such as interface files).
bool decodeKeyedArchiveObject(std::span<const std::uint8_t> bytes, std::uint64_t uid, Value& out,
                              std::string& error);

// Encodes `root` as a keyed archive in binary property-list form, as the macOS archiver writes it.
// Run-time references are never written (a map entry holding one is left out).
Bytes encodeKeyedArchive(const Value& root);

// The calibrated RGB form of an archived NSColor (every colour space the archive can hold),
// or nullopt when the object is not a colour or its components cannot be read.
std::optional<Color> colorFromArchivedObject(const ArchivedObject& object);

// An NSColor in calibrated RGB, as the macOS archiver writes one, for encoding.
ObjectPtr archivedObjectFromColor(const Color& color);

// The characters of an archived NSAttributedString / NSMutableAttributedString, or nullopt when the
// bytes are not such an archive.
std::optional<std::string> plainTextOfArchivedAttributedString(std::span<const std::uint8_t> bytes);

}  // namespace quillet
