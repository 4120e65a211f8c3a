#pragma once

// Where the update-information file is fetched from: four addresses tried in order, each a host
// chosen at build time with the path "/mac/quillet.plist". A tester can replace them through the
// preferences ("QuilletUpdateURLs", a list of address strings).

#include <array>
#include <string>
#include <string_view>

namespace quillet {

class UserDefaults;

using UpdateAddresses = std::array<std::string, 4>;

inline constexpr std::string_view kUpdateInformationPath = "/mac/quillet.plist";
inline constexpr std::string_view kUpdateAddressesPreference = "QuilletUpdateURLs";

// False in a build made for a distribution (QUILLET_UPDATE_CHECK=OFF), whose package manager
// brings the updates: then no address is ever used.
bool updateCheckBuiltIn();

// "https://<host>/mac/quillet.plist" for each of the four build-time hosts; all empty when the
// build names none or leaves the check out.
UpdateAddresses builtInUpdateAddresses();

// The preference's web addresses (the first four; other entries, and entries that are not http
// or https addresses, are skipped; unused slots stay empty) when it holds at least one, else the
// built-in ones. All empty when the build leaves the check out.
UpdateAddresses updateAddresses(const UserDefaults& defaults);

// True when at least one address is set: without one, nothing is ever fetched.
bool hasUpdateAddress(const UpdateAddresses& addresses);

}  // namespace quillet
