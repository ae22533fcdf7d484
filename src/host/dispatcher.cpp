#include "host/dispatcher.h"

#include "adapters/generations.h"
#include "base/system_text.h"
#include "base/trace.h"
#include "host/adapter_types.h"
#include "pan/pelno_adapter.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

// Runs one step of an adapter's removal; the later steps must follow even when it fails.
template <typename Step>
void RemovalStep(Step step)
try {
    step();
} catch (...) {
    TRACE_FAILURE("NelwaSvc: RemoveAdapter() - Unknown Exception");
}

// Takes adapters off the list and retires them under the main lock. What has to wait comes after it: a plug-in call or
// a worker of the adapter may be queuing for that very lock.
template <typename Unlist>
void Dismiss(CQ17CriticalSection& mainLock, Unlist unlist)
{
    decltype(unlist()) adapters;
    {
        CAutoLock lock(mainLock);
        RemovalStep([&] { adapters = unlist(); });
        for (const AdapterPtr& adapter : adapters) {
            if (adapter)
                RemovalStep([&] { adapter->Retire(); });
        }
    }
    for (const AdapterPtr& adapter : adapters) {
        if (adapter)
            RemovalStep([&] { PluginHost().KMMDL_RemoveAdapter(*adapter); });
    }
}

} // namespace

AdapterPtr CreateAdapterOfType(AdapterType type, AdapterHost& host, const ADAPTER_RECORD& record)
{
    if (type == AdapterType::Pelno)
        return std::make_shared<CPelnoAdapter>(host, record);
    return CreateAdapter(type, host, record);
}

CTavrixAdapters::CTavrixAdapters(const CAcmHandler& wlan, AdapterFactory factory)
    : m_AcmHandler(wlan), m_Factory(std::move(factory))
{
}

CTavrixAdapters::~CTavrixAdapters()
{
    // An orderly shut-down has left none, and the trace library must not be loaded while the module unloads.
    if (m_Adapters.Count() != 0)
        RemoveAllAdapters();
}

void CTavrixAdapters::AddAdapter(const ADAPTER_RECORD& record)
try {
    CAutoLock lock(m_MainLock);
    EvTraceString(TraceLevel::LogInformation, kNoticeMessageId, "Add Tavrix Adapter.");
    if (record.deviceName.empty() && record.description.empty())
        return;
    // A second object would take the same plug-in registrations, and one removal would retire only one of them.
    if (m_Adapters.FindByHandle(record.serviceHandle)) {
        TRACE_FAILURE("NelwaSvc: AddAdapter() - Adapter already listed");
        return;
    }
    const AdapterSupport support = IsSupportedAndEnabled(record.classGuidText);
    if (!support.supported)
        return;
    const AdapterType type = GetAdapterTypeFromClsguid(record);
    if (type == AdapterType::Unsupported) {
        TRACE_FAILURE("CTavrixAdapters: Adapter Not Supported\n");
        return;
    }
    const AdapterPtr adapter = m_Factory(type, *this, record);
    if (!adapter)
        return;

    adapter->Register(type, support.enabled);
    m_Adapters.Add(adapter);
    PluginHost().KMMDL_AddAdapter(adapter);
    adapter->SetWSClugin();
    if (auto* pan = dynamic_cast<CPelnoAdapter*>(adapter.get()))
        pan->SetPanPlugins();
    else
        adapter->InitWPSProbeRequest();
} catch (...) {
    TRACE_FAILURE("NelwaSvc: AddAdapter() - Unknown Exception");
}

void CTavrixAdapters::RemoveAdapter(const ADAPTER_RECORD& record)
{
    Dismiss(m_MainLock, [&] {
        m_AdapterRemoved = true;
        // No vector: an allocation that failed here would drop the adapter unretired.
        const std::array removed{m_Adapters.Remove(record)};
        ForgetFlagsOf(removed.front().get());
        return removed;
    });
}

void CTavrixAdapters::RemoveAdapter(const CBasicAdapter& adapter)
{
    Dismiss(m_MainLock, [&] {
        m_AdapterRemoved = true;
        const std::array removed{m_Adapters.Remove(adapter)};
        ForgetFlagsOf(removed.front().get());
        return removed;
    });
}

void CTavrixAdapters::RemoveAllAdapters()
{
    Dismiss(m_MainLock, [&] {
        // Also when no adapter is left: the next start of the service must begin afresh.
        m_ScanRequestedBy = m_PreAssociatedBy = nullptr;
        return m_Adapters.RemoveAll();
    });
}

void CTavrixAdapters::ForgetFlagsOf(const CBasicAdapter* adapter)
{
    if (!adapter)
        return;
    if (m_ScanRequestedBy == adapter)
        m_ScanRequestedBy = nullptr;
    if (m_PreAssociatedBy == adapter)
        m_PreAssociatedBy = nullptr;
}

std::optional<bool> CTavrixAdapters::CheckAdaptersIp(std::string_view address)
try {
    return std::ranges::any_of(m_Adapters.All(), [&](const AdapterPtr& adapter) {
        const TCPIP_SETTINGS settings = adapter->TcpIpManager().GetIPv4Settings();
        return TextOf(settings.IpAddress) == address;
    });
} catch (...) {
    TRACE_FAILURE("CheckAdaptersIp - failed to retrieve IP address!");
    return std::nullopt;
}

std::string CTavrixAdapters::ConnectionProfileName()
{
    return ToNarrow(m_AcmHandler.ConnectionProfileName());
}

} // namespace tavrix
