#pragma once

// The update-information file: a property-list dictionary (XML or binary) naming the latest
// release ("LRA"), the address of the update itself ("GFU") and of the download page ("DPU").
// Every other key is ignored.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillet {

struct UpdateInformation {
    std::optional<std::int64_t> latestRelease;       // "LRA"
    std::optional<std::string> updateAddress;        // "GFU", only when it is a web address
    std::optional<std::string> downloadPageAddress;  // "DPU", only when it is a web address
    bool operator==(const UpdateInformation&) const = default;
};

// The file's contents, or none with the reason in `why`: an empty answer, bytes that are not a
// property list, a root that is not a dictionary, an "LRA" that is not a 64-bit signed integer.
// A "GFU" or "DPU" that is not a string holding a web address reads as absent: the file names
// where the user is sent, so nothing else is ever opened.
std::optional<UpdateInformation> parseUpdateInformation(std::span<const std::uint8_t> bytes,
                                                        std::string& why);

// True for an absolute http or https address with a plain host (name, IPv4 or [IPv6], optional
// port), no user name or password, and only printable ASCII: nothing a browser could read as
// pointing somewhere else than it seems.
bool isWebAddress(std::string_view address);

}  // namespace quillet
