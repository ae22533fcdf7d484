#pragma once

#include "sim/network/model.h"
#include "sim/standin.h"

namespace sim {

// The error with which the call is to fail, if any. A program without a machine has no network at all.
inline DWORD Enter(const char* function, const std::string& detail = {})
{
    NetworkModel* const model = Reach<NetworkModel>();
    return model ? model->Enter(function, detail) : ERROR_NOT_SUPPORTED;
}

// The functions from here on are for after Enter has succeeded.
inline NetworkModel& Model()
{
    return *Reach<NetworkModel>();
}

inline std::vector<Interface> BoundTo(const std::string& protocol = "ms_tcpip")
{
    std::vector<Interface> entries = Model().Interfaces();
    std::erase_if(entries, [&](const Interface& entry) { return !entry.protocols.contains(protocol); });
    return entries;
}

// The edit's result, for the interface with that index.
inline DWORD ChangeAt(uint32_t index, const std::function<DWORD(Interface&)>& edit)
{
    DWORD result = ERROR_FILE_NOT_FOUND;
    for (const Interface& entry : BoundTo()) {
        if (entry.index == index)
            Model().Change(entry.guid, [&](Interface& changed) { result = edit(changed); });
    }
    return result;
}

inline SOCKADDR_INET SocketAddress(const std::string& text)
{
    SOCKADDR_INET address = {.Ipv6 = {}};
    if (inet_pton(AF_INET, text.c_str(), &address.Ipv4.sin_addr) == 1)
        address.si_family = AF_INET;
    else if (inet_pton(AF_INET6, text.c_str(), &address.Ipv6.sin6_addr) == 1)
        address.si_family = AF_INET6;
    return address;
}

} // namespace sim
