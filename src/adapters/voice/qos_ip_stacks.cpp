#include "adapters/voice/qos_ip_stacks.h"

#include "base/win32.h"

#include "base/library.h"

namespace tavrix {
namespace {

using GetAdaptersAddressesFunction = decltype(GetAdaptersAddresses);

// Asked with no buffer, the list answers only whether it would hold anything.
bool HasAdapters(GetAdaptersAddressesFunction* get, ULONG family)
{
    ULONG size = 0;
    const ULONG result = get(family, 0, nullptr, nullptr, &size);
    return result == ERROR_SUCCESS || result == ERROR_BUFFER_OVERFLOW;
}

} // namespace

IpStacks QosProbeIpStacks()
{
    const Library ipHelper("IPHLPAPI");
    const auto get = ipHelper.Find<GetAdaptersAddressesFunction>("GetAdaptersAddresses");
    if (!get)
        return IpStacks::Neither;
    const bool hasIpv4 = HasAdapters(get, AF_INET);
    const bool hasIpv6 = HasAdapters(get, AF_INET6);
    if (hasIpv4 && hasIpv6)
        return IpStacks::Both;
    if (hasIpv4)
        return IpStacks::Ipv4Only;
    return hasIpv6 ? IpStacks::Ipv6Only : IpStacks::Neither;
}

} // namespace tavrix
