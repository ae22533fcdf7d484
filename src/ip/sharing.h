#pragma once

#include "base/win32.h"

#include <string_view>
#include <vector>

#include "platform/adapter_record.h"

// Internet Connection Sharing, through the system's sharing manager. Each call initialises COM for its own duration.

namespace tavrix {

inline constexpr size_t kMaxListedConnections = 8;

struct ICS_CONNECTION_ENTRY {
    wchar_t Name[64];
    GUID Guid;
    uint32_t ReachesInternet;
    uint32_t SharingEnabled;
};
static_assert(sizeof(ICS_CONNECTION_ENTRY) == 152 && offsetof(ICS_CONNECTION_ENTRY, ReachesInternet) == 144);

struct ICS_CONNECTION_REPLY {
    uint32_t Count;
    ICS_CONNECTION_ENTRY Entries[kMaxListedConnections];
};
static_assert(sizeof(ICS_CONNECTION_REPLY) == 1220 && offsetof(ICS_CONNECTION_REPLY, Entries) == 4);

// The connections as they were last listed; sharing is switched on these.
struct ICS_CONNECTION_LIST {
    uint32_t total = 0; // Listed or not.
    std::vector<ICS_CONNECTION_ENTRY> entries;
};

enum class SharingRole { None, Public, Private };

// Whether any connection is shared.
HRESULT IcsGetSharingState(bool& enabled);

// After a failure the list, and the reply, hold the connections read before it.
HRESULT IcsBuildConnectionList(ICS_CONNECTION_LIST& list, const ADAPTER_RECORD& record);
ICS_CONNECTION_REPLY IcsGetConnectionList(ICS_CONNECTION_LIST& list, const ADAPTER_RECORD& record);

// The adapter's own connection was not among those last listed.
inline constexpr HRESULT kNoListedConnection = HRESULT_FROM_WIN32(ERROR_NO_MATCH);

// Shares the named connection with the adapter, or ends sharing on every listed one. The first step that fails ends it,
// and every connection is given back the side that it had before: also one whose share the sharing manager ended for
// this call. When the sharing of the adapter's own connection or of the named one cannot be read first, nothing is
// changed; any other connection whose sharing cannot be read holds no side, and is left alone.
HRESULT IcsSetSharing(const ICS_CONNECTION_LIST& list, const ADAPTER_RECORD& record, bool enable,
                      std::string_view publicName);

// By the exact name of the connection or of its device. It is no failure that there is none.
HRESULT IcsSetConnectionSharing(std::string_view name, SharingRole role);
HRESULT IcsIsConnectionShared(std::string_view name, bool& shared);

// Whether the connection with this GUID is shared; a failure is traced and gives false.
bool IsICSEnabled(std::string_view guidText);

} // namespace tavrix
