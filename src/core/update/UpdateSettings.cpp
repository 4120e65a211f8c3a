/*
 * Chooses the addresses for fetching update information. Preference entries that pass isWebAddress
 * win as a group; only when none passes does updateAddresses fall back to the hosts compiled into
 * the build, so the two sources are never mixed. With the check built out, both functions return
 * empty slots before reading any source.
 */
#include "core/update/UpdateSettings.h"

#include <algorithm>

#include "core/platform/UserDefaults.h"
#include "core/update/UpdateInformation.h"

#ifndef QUILLET_UPDATE_HOSTS
#error "the build names the update servers (QUILLET_UPDATE_HOSTS)"
#endif
#ifndef QUILLET_UPDATE_CHECK
#error "the build says whether the update check is in (QUILLET_UPDATE_CHECK)"
#endif

namespace quillet {

bool updateCheckBuiltIn() {
    return QUILLET_UPDATE_CHECK != 0;
}

bool hasUpdateAddress(const UpdateAddresses& addresses) {
    return std::any_of(addresses.begin(), addresses.end(), [](const std::string& a) { return !a.empty(); });
}

UpdateAddresses builtInUpdateAddresses() {
    UpdateAddresses addresses;
    if (!updateCheckBuiltIn()) return addresses;
    std::string_view hosts = QUILLET_UPDATE_HOSTS;
    for (auto& address : addresses) {
        std::string_view host = hosts.substr(0, hosts.find(','));
        // The last host has no comma after it, so min keeps remove_prefix within the view. "a,,b"
        // fills slots 0 and 2 and leaves slot 1 empty.
        hosts.remove_prefix(std::min(hosts.size(), host.size() + 1));
        if (!host.empty()) address = "https://" + std::string(host) + std::string(kUpdateInformationPath);
    }
    return addresses;
}

UpdateAddresses updateAddresses(const UserDefaults& defaults) {
    UpdateAddresses addresses;
    if (!updateCheckBuiltIn()) return addresses;
    std::size_t used = 0;
    if (ListPtr list = defaults.objectForKey(kUpdateAddressesPreference).asList()) {
        for (const Value& item : list->items) {
            const std::string* s = item.asString();
            if (!s || !isWebAddress(*s)) continue;
            // `used` advances only for accepted entries, so skipped ones leave no gaps.
            addresses[used++] = *s;
            if (used == addresses.size()) break;
        }
    }
    return used > 0 ? addresses : builtInUpdateAddresses();
}

}  // namespace quillet
