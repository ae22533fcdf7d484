#pragma once

#include "base/win32.h"

#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/library.h"
#include "base/thread.h"

namespace tavrix {

// One of IP Helper's answers, which holds pointers into itself.
struct IpTable {
    enum class Failure { None, Missing, Sizing, Fetching };

    Failure failure = Failure::None;
    Bytes buffer;

    // Null after a failure, and for an empty table.
    template <typename T>
    const T* First() const
    {
        return buffer.size() < sizeof(T) ? nullptr : reinterpret_cast<const T*>(buffer.data());
    }
};

// IP Helper's adapter tables and lease calls, bound at run time: a missing function fails only its own operation.
class IpTables {
public:
    IpTable AdaptersInfo() const;
    IpTable Ipv6Addresses() const;
    IpTable InterfaceInfo() const;
    std::optional<std::vector<MIB_IFROW>> InterfaceRows() const;
    std::optional<IP_PER_ADAPTER_INFO> PerAdapterInfo(ULONG index) const;

    DWORD ReleaseAddress(IP_ADAPTER_INDEX_MAP map) const;
    DWORD RenewAddress(IP_ADAPTER_INDEX_MAP map) const;

    const Library& Module() const { return m_Library; }

private:
    Library m_Library{"IPHLPAPI"};
};

// The entries of an InterfaceInfo table.
std::vector<IP_ADAPTER_INDEX_MAP> IndexMapsOf(const IpTable& interfaceInfo);

bool HasMacAddress(const IP_ADAPTER_INFO& adapter, const MacAddress& mac);
bool HasMacAddress(const IP_ADAPTER_ADDRESSES& adapter, const MacAddress& mac);

// An interface shows up in IP Helper a moment after its adapter does: tries for about 100 ms.
template <typename Attempt>
bool RetryBriefly(Attempt attempt)
{
    constexpr int kTries = 4;
    constexpr DWORD kPauseMs = 25;
    for (int i = 0; i < kTries; ++i) {
        if (attempt())
            return true;
        if (!Pause(kPauseMs))
            break;
    }
    return false;
}

} // namespace tavrix
