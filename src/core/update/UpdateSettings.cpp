#include "core/update/UpdateSettings.h"

#include <algorithm>

#include "core/platform/UserDefaults.h"
#include "core/update/UpdateInformation.h"

#ifndef QUILLET_UPDATE_HOSTS
#error "the build names the update servers (QUILLET_UPDATE_HOSTS)"
#endif

namespace quillet {

UpdateAddresses builtInUpdateAddresses() {
    UpdateAddresses addresses;
    std::string_view hosts = QUILLET_UPDATE_HOSTS;
    for (auto& address : addresses) {
        std::string_view host = hosts.substr(0, hosts.find(','));
        hosts.remove_prefix(std::min(hosts.size(), host.size() + 1));
        if (!host.empty()) address = "https://" + std::string(host) + std::string(kUpdateInformationPath);
    }
    return addresses;
}

UpdateAddresses updateAddresses(const UserDefaults& defaults) {
    UpdateAddresses addresses;
    std::size_t used = 0;
    if (ListPtr list = defaults.objectForKey(kUpdateAddressesPreference).asList()) {
        for (const Value& item : list->items) {
            const std::string* s = item.asString();
            if (!s || !isWebAddress(*s)) continue;
            addresses[used++] = *s;
            if (used == addresses.size()) break;
        }
    }
    return used > 0 ? addresses : builtInUpdateAddresses();
}

}  // namespace quillet
