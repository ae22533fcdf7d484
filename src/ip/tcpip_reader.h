#pragma once

#include <string>

#include "base/bytes.h"
#include "ip/tcpip_settings.h"

// Reads an adapter's settings from the system. Whatever cannot be read keeps its default.

namespace tavrix {

// An entry of IP Helper is the adapter's when either of the two agrees.
struct AdapterIdentity {
    std::string name;
    MacAddress mac;
};

TCPIP_SETTINGS RetrieveSettingsInternal(const AdapterIdentity& adapter);
// Throws SpawnError when the system needs ipconfig and that cannot be started.
TCPIP_V6_SETTINGS RetrieveIPV6Settings(const AdapterIdentity& adapter);

} // namespace tavrix
