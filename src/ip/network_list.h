#pragma once

#include "base/win32.h"

#include <netlistmgr.h>
#include <ocidl.h>

#include <functional>
#include <map>
#include <string>

#include "base/com.h"
#include "platform/adapter_record.h"

namespace tavrix {

// Visits each connection whose adapter id can be read. S_FALSE once all have been seen.
HRESULT ForEachNetworkConnection(INetworkListManager& manager,
                                 const std::function<void(const GUID& adapterId, INetworkConnection&)>& visit);

// Whether an adapter, by GUID text, reaches the Internet.
using InternetMap = std::map<std::string, bool>;

// Fills the map anew; the given adapter's own connection never counts as reaching the Internet.
HRESULT FindNetworkConnectionForAdapter(InternetMap& map, const ADAPTER_RECORD& record);

// Tells when a network's category, and nothing else, has changed. It belongs to one thread that has initialised COM.
// The callback runs on the system's threads, and a call under way may outlast Unregister: it must own what it uses.
class CNetworkEventSink {
public:
    explicit CNetworkEventSink(std::function<void()> onCategoryChanged);
    ~CNetworkEventSink() { Unregister(); }

    bool Register();
    void Unregister();

private:
    ComPtr<INetworkEvents> m_Events;
    ComPtr<INetworkListManager> m_Manager;
    ComPtr<IConnectionPoint> m_Point; // Set while registered.
    DWORD m_Cookie = 0;
};

} // namespace tavrix
