#pragma once

// The addresses of links to notes, read by whoever follows or rewrites one (the window, the
// exports): "quillet:note?created=2024-03-07T10:00:00.123Z&title=Book%20ideas", what a link made
// in the window carries, or "quillet:note?title=Book%20ideas", what an imported wiki link
// carries; a heading or block of the note may follow after '#'.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

inline constexpr std::string_view kNoteLinkScheme = "quillet";
inline constexpr std::string_view kNoteLinkPrefix = "quillet:note?";

struct NoteLinkTarget {
    // Since 1970-01-01 UTC; none for an address that names its note by title alone.
    std::optional<std::int64_t> createdMilliseconds;
    std::string title;  // as the link gives it, possibly empty
};
// What a "quillet:" address names; none for any other address or a malformed one.
std::optional<NoteLinkTarget> parseNoteLink(std::string_view address);
bool isNoteLink(std::string_view address);

}  // namespace quillet
