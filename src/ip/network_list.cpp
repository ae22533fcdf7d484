#include "ip/network_list.h"

#include "base/system_text.h"
#include "ip/com_sink.h"

namespace tavrix {
namespace {

class CategoryListener final : public ComSink<INetworkEvents> {
public:
    explicit CategoryListener(std::function<void()> onChanged) : m_OnChanged(std::move(onChanged)) {}

    HRESULT STDMETHODCALLTYPE NetworkAdded(GUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NetworkDeleted(GUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NetworkConnectivityChanged(GUID, NLM_CONNECTIVITY) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE NetworkPropertyChanged(GUID, NLM_NETWORK_PROPERTY_CHANGE flags) override
    {
        if (flags == NLM_NETWORK_PROPERTY_CHANGE_CATEGORY_VALUE)
            m_OnChanged();
        return S_OK;
    }

private:
    const std::function<void()> m_OnChanged;
};

} // namespace

HRESULT ForEachNetworkConnection(INetworkListManager& manager,
                                 const std::function<void(const GUID& adapterId, INetworkConnection&)>& visit)
{
    ComPtr<IEnumNetworkConnections> connections;
    HRESULT result = manager.GetNetworkConnections(connections.Put());
    if (FAILED(result))
        return result;

    ComPtr<INetworkConnection> connection;
    for (ULONG count = 0; (result = connections->Next(1, connection.Put(), &count)) == S_OK && connection;) {
        if (GUID adapterId{}; SUCCEEDED(connection->GetAdapterId(&adapterId)))
            visit(adapterId, *connection.Get());
    }
    return result;
}

HRESULT FindNetworkConnectionForAdapter(InternetMap& map, const ADAPTER_RECORD& record)
{
    map.clear();
    const ComScope com(COINIT_MULTITHREADED);
    ComPtr<INetworkListManager> manager;
    if (const HRESULT result = manager.Create(CLSID_NetworkListManager, IID_INetworkListManager); FAILED(result))
        return result;

    return ForEachNetworkConnection(*manager.Get(), [&](const GUID& adapterId, INetworkConnection& connection) {
        VARIANT_BOOL internet = VARIANT_FALSE;
        map[GuidToString(adapterId)] = adapterId != record.guid &&
                                       SUCCEEDED(connection.get_IsConnectedToInternet(&internet)) &&
                                       internet != VARIANT_FALSE;
    });
}

CNetworkEventSink::CNetworkEventSink(std::function<void()> onCategoryChanged)
    : m_Events(MakeSink<CategoryListener>(std::move(onCategoryChanged)).Release())
{
}

bool CNetworkEventSink::Register()
{
    if (m_Point)
        return true;

    ComPtr<INetworkListManager> manager;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (FAILED(manager.Create(CLSID_NetworkListManager, IID_INetworkListManager)) ||
        FAILED(manager.Query(IID_IConnectionPointContainer, container)) ||
        FAILED(container->FindConnectionPoint(IID_INetworkEvents, point.Put())) ||
        FAILED(point->Advise(m_Events.Get(), &m_Cookie)))
        return false;
    m_Manager = std::move(manager);
    m_Point = std::move(point);
    return true;
}

void CNetworkEventSink::Unregister()
{
    if (!m_Point)
        return;
    m_Point->Unadvise(m_Cookie);
    // No reference from another process may be left pointing into a module that is about to go.
    CoDisconnectObject(m_Events.Get(), 0);
    m_Point.Reset();
    m_Manager.Reset();
}

} // namespace tavrix
