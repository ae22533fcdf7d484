#include "ip/media_notification.h"

#include "base/lock.h"
#include "base/registry.h"
#include "base/system_text.h"
#include "base/trace.h"
#include "ip/ip_tables.h"
#include "platform/product.h"
#include "platform/provider.h"

namespace tavrix {
namespace {

constexpr size_t kMaxValueSize = 260;
constexpr char kSupportedClassMark[] = "{ABCABCAB}";
// In lower case, as Windows stores a matching device id.
constexpr const char* kSupportedUsbIds[] = {"usb\\vid_7a71&pid_0180", "usb\\vid_7a71&pid_0181",
                                            "usb\\vid_7a71&pid_0182", "usb\\vid_7a71&pid_0183"};
constexpr size_t kMediaEventCount = ToNumber(MediaEvent::RadioSwitch) + 1;

struct MEDIA_ADAPTER_RECORD {
    std::string description;
    MacAddress mac;
    bool mediaConnected;
};

bool IsSupportedClassKey(const RegistryKey& key)
{
    if (const auto classGuid = key.ReadText("CLSGUID", kMaxValueSize)) {
        TRACE_INFO("IsSupportedAdapter - CLSGUID %s", classGuid->c_str());
        return Contains(*classGuid, kSupportedClassMark);
    }
    const auto deviceId = key.ReadText("MatchingDeviceId", kMaxValueSize);
    if (!deviceId)
        return false;
    TRACE_INFO("IsSupportedAdapter - MatchingDeviceId %s", deviceId->c_str());
    return std::ranges::any_of(kSupportedUsbIds, [&](const char* id) { return Contains(*deviceId, id); });
}

// The interface's name from its first brace on.
std::string GuidTextOf(DWORD index, const std::vector<IP_ADAPTER_INDEX_MAP>& maps)
{
    const auto map = std::ranges::find(maps, index, &IP_ADAPTER_INDEX_MAP::Index);
    const std::wstring_view name = map == maps.end() ? std::wstring_view() : TextOf(map->Name);
    return ToNarrow(name.substr(std::min(name.find(L'{'), name.size())));
}

std::vector<MEDIA_ADAPTER_RECORD> ListSupportedAdapters()
{
    const IpTables tables;
    const auto rows = tables.InterfaceRows();
    if (!rows)
        TRACE_FAILURE("GetIfTable failed.");
    const IpTable interfaceInfo = tables.InterfaceInfo();
    if (!rows || interfaceInfo.failure != IpTable::Failure::None) {
        TRACE_INFO("GetIfTable failed");
        return {};
    }

    const auto maps = IndexMapsOf(interfaceInfo);
    std::vector<MEDIA_ADAPTER_RECORD> records;
    for (const MIB_IFROW& row : *rows) {
        const bool isLan = row.dwType == IF_TYPE_ETHERNET_CSMACD || row.dwType == IF_TYPE_IEEE80211;
        if (!isLan || row.dwDescrLen == 0 || !CMediaNotification::IsSupportedAdapter(GuidTextOf(row.dwIndex, maps)))
            continue;
        records.push_back(
            {std::string(TextOf(Clip(row.bDescr, 0, row.dwDescrLen))), ReadPadded<MacAddress>(row.bPhysAddr),
             row.dwOperStatus == IF_OPER_STATUS_CONNECTED || row.dwOperStatus == IF_OPER_STATUS_OPERATIONAL});
    }
    return records;
}

ProviderEvent ToProviderEvent(MediaEvent event)
{
    if (event == MediaEvent::RadioSwitch)
        return ProviderEvent::MediaRadioSwitch;
    return event == MediaEvent::Connect ? ProviderEvent::MediaConnect : ProviderEvent::MediaDisconnect;
}

} // namespace

struct CMediaNotification::State {
    State()
    {
        std::ranges::generate(signals, [] { return Event(ResetMode::Auto); });
    }

    void OnMediaEvent(const std::string& name, MediaEvent event)
    {
        if (const auto mac = Record(name, event))
            PulseTavrixNelwaEvent(*mac, ToProviderEvent(event));
    }

    // The address of the adapter whose media state the event is about.
    std::optional<MacAddress> Record(const std::string& name, MediaEvent event)
    {
        CAutoLock guard(lock);
        if (!initialized)
            return std::nullopt;
        if (event == MediaEvent::AdapterArrival || event == MediaEvent::AdapterRemoval) {
            SetSignal(event);
            adapters = ListSupportedAdapters();
            return std::nullopt;
        }

        const auto adapter = std::ranges::find_if(
            adapters, [&](const MEDIA_ADAPTER_RECORD& record) { return Contains(record.description, name); });
        if (name.empty() || adapter == adapters.end())
            return std::nullopt;
        if (event != MediaEvent::RadioSwitch)
            adapter->mediaConnected = event == MediaEvent::Connect;
        SetSignal(event);
        return adapter->mac;
    }

    void SetSignal(MediaEvent event) const
    {
        if (signalling)
            signals[ToNumber(event)].Set();
    }

    std::array<Event, kMediaEventCount> signals;

    CQ17CriticalSection lock; // Guards what follows.
    bool initialized = false;
    bool signalling = false;
    std::vector<MEDIA_ADAPTER_RECORD> adapters;
};

struct CMediaNotification::Subscription {
    ~Subscription()
    {
        if (!sink)
            return;
        services->CancelAsyncCall(sink.Get());
        CoDisconnectObject(sink.Get(), 0);
    }

    bool Connect()
    {
        if (!com.IsUsable())
            return false;
        if (const HRESULT result = locator.Create(CLSID_WbemLocator, IID_IWbemLocator); FAILED(result)) {
            TRACE_FAILURE("CoCreateInstance() failed - returned 0x%x", static_cast<unsigned>(result));
            return false;
        }
        if (const HRESULT result = ConnectWmiNamespace(*locator.Get(), L"ROOT\\WMI", services); FAILED(result)) {
            TRACE_FAILURE("Could not connect to server - error 0x%x", static_cast<unsigned>(result));
            return false;
        }
        TRACE_INFO("Connected to ROOT\\WMI.");
        if (const HRESULT result = SetWmiProxyBlanket(*services.Get()); FAILED(result)) {
            TRACE_FAILURE("CoSetProxyBlanket FAILED - error %x", static_cast<unsigned>(result));
            return false;
        }
        try {
            sink = MakeSink<CWmiMediaEvents>();
        } catch (const std::bad_alloc&) {
            TRACE_INFO("Could not allocate sink for events");
            return false;
        }
        return true;
    }

    ComScope com{COINIT_MULTITHREADED};
    ComPtr<IWbemLocator> locator;
    ComPtr<IWbemServices> services;
    ComPtr<CWmiMediaEvents> sink;
};

CMediaNotification::CMediaNotification() : m_State(std::make_shared<State>()) {}

CMediaNotification::~CMediaNotification()
{
    Uninitialize();
}

bool CMediaNotification::Initialize()
{
    if (m_Subscription)
        return true;
    auto subscription = std::make_unique<Subscription>();
    if (!subscription->Connect())
        return false;

    auto adapters = ListSupportedAdapters();
    TRACE_INFO("Number of supported adapters %d", static_cast<int>(adapters.size()));
    for (int index = 0; index < std::ssize(adapters); ++index)
        TRACE_INFO("Adapter %d: %s", index, adapters[index].description.c_str());

    subscription->sink->SetCallback(
        [state = m_State](const std::string& name, MediaEvent event) { state->OnMediaEvent(name, event); });
    if (!subscription->sink->Subscribe(*subscription->services.Get())) {
        TRACE_INFO("Failed to register async notifications");
        return false;
    }
    m_Subscription = std::move(subscription);

    CAutoLock lock(m_State->lock);
    m_State->adapters = std::move(adapters);
    m_State->initialized = true;
    return true;
}

bool CMediaNotification::Uninitialize()
{
    // Cancelled last, with the lock released: WMI may wait for an event that it is delivering.
    const auto subscription = std::move(m_Subscription);
    CAutoLock lock(m_State->lock);
    return std::exchange(m_State->initialized, false);
}

bool CMediaNotification::EnableSignals()
{
    CAutoLock lock(m_State->lock);
    return m_State->initialized && !std::exchange(m_State->signalling, true);
}

void CMediaNotification::DisableSignals()
{
    CAutoLock lock(m_State->lock);
    m_State->signalling = false;
}

const Event& CMediaNotification::Signal(MediaEvent event) const
{
    return m_State->signals[ToNumber(event)];
}

size_t CMediaNotification::GetAdapterCount() const
{
    CAutoLock lock(m_State->lock);
    return m_State->adapters.size();
}

std::optional<std::string> CMediaNotification::GetAdapterDescription(size_t index) const
{
    CAutoLock lock(m_State->lock);
    return index < m_State->adapters.size() ? std::optional(m_State->adapters[index].description) : std::nullopt;
}

bool CMediaNotification::IsMediaConnected(size_t index) const
{
    CAutoLock lock(m_State->lock);
    return index < m_State->adapters.size() && m_State->adapters[index].mediaConnected;
}

bool CMediaNotification::IsSupportedAdapter(std::string_view guidText)
{
    const RegistryKey classKey = RegistryKey::Open(kNetworkClassKey);
    return std::ranges::any_of(classKey.SubkeyNames(), [&](const std::string& name) {
        const RegistryKey key = classKey.OpenSubkey(name);
        const std::string instanceId = key.ReadText("NetCfgInstanceId", kMaxValueSize).value_or("");
        return !instanceId.empty() && Contains(ToUpper(guidText), ToUpper(instanceId)) && IsSupportedClassKey(key);
    });
}

} // namespace tavrix
