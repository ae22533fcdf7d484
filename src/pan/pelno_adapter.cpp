// Arrival, removal and link events, and the two workers that keep the network's category private.

#include "pan/pelno_adapter.h"

#include "base/com.h"
#include "base/trace.h"
#include "ip/network_list.h"
#include "ip/service_manager.h"
#include "platform/virtual_station.h"

namespace tavrix {
namespace {

constexpr char kEventEngineService[] = "Salvek";
constexpr DWORD kControlBinding = 128;
constexpr DWORD kControlUnbinding = 129;

constexpr DWORD kNetworkListRetryMs = 500;
constexpr DWORD kVirtualStationSettleMs = 2000;

void ControlSalvekService(DWORD code)
{
    CServiceManager manager;
    SERVICE_STATUS status{};
    if (!manager.OpenSCManager(SC_MANAGER_ALL_ACCESS)) {
        TRACE_SEVERE("ControlSalvekService - OpenSCManager failed with error %lu\r\n", manager.GetLastError());
    } else if (manager.ControlService(kEventEngineService, code, status)) {
        TRACE_INFO("ControlSalvekService - ControlService (%lu) succeeded\r\n", code);
    } else {
        TRACE_SEVERE("ControlSalvekService - ControlService (%lu) failed with error %lu\r\n", code,
                     manager.GetLastError());
    }
}

// The service may be slow to answer, or call back into this module.
void TellEventEngine(DWORD code)
{
    if (!StartDetachedThread([code] { ControlSalvekService(code); }))
        TRACE_SEVERE("CPelnoAdapter::ProcessEvent - CreateThread failed with %lu", GetLastError());
}

bool MakeNetworkPrivate(INetworkListManager& manager, const GUID& adapter)
{
    bool done = false;
    ForEachNetworkConnection(manager, [&](const GUID& adapterId, INetworkConnection& connection) {
        ComPtr<INetwork> network;
        if (adapterId == adapter && SUCCEEDED(connection.GetNetwork(network.Put())) && network)
            done |= SUCCEEDED(network->SetCategory(NLM_NETWORK_CATEGORY_PRIVATE));
    });
    return done;
}

// Windows lists the adapter's network only some time after the link is up.
void NetworkListManagerThread(const GUID& adapter, const CNelwaThread::Control& control)
{
    control.SignalStarted();
    const ComScope com(COINIT_MULTITHREADED);
    ComPtr<INetworkListManager> manager;
    if (FAILED(manager.Create(CLSID_NetworkListManager, IID_INetworkListManager)))
        return;
    for (unsigned pass = 0;; ++pass) {
        TRACE_INFO("CPelnoAdapter::NetworkListManagerThread - count = %d", static_cast<int>(pass));
        const bool isLastPass = !control.Pause(kNetworkListRetryMs);
        if (IsShuttingDown() || MakeNetworkPrivate(*manager.Get(), adapter) || isLastPass)
            return;
    }
}

void NetworkEventSinkThread(std::function<void()> onCategoryChanged, const CNelwaThread::Control& control)
{
    control.SignalStarted();
    const ComScope com(COINIT_MULTITHREADED);
    CNetworkEventSink sink(std::move(onCategoryChanged));
    if (!sink.Register())
        return;
    const HANDLE events[] = {control.GetStopEvent(), ShutdownEvent()};
    WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE);
}

void RequestVirtualStationAgain(const ADAPTER_RECORD& physicalAdapter)
{
    const auto pass = physicalAdapter.handleGate.Enter();
    if (!pass)
        return;
    if (const DWORD error =
            g_Dot11VirtualStationAPIs.Dot11ExtRequestVirtualStation(physicalAdapter.serviceHandle, nullptr))
        TRACE_FAILURE("CPelnoAdapter:: - Dot11ExtRequestVirtualStation failed with error %lu\r\n", error);
    else
        TRACE_INFO("CPelnoAdapter:: Dot11ExtRequestVirtualStation returned success.");
}

} // namespace

CPelnoAdapter::CPelnoAdapter(AdapterHost& host, const ADAPTER_RECORD& record) : CCyrrelAdapter(host, record)
{
    // COM is entered for the construction only: the adapter may be destroyed on another thread, and the service's
    // thread must keep the apartment that it came with. The workers enter COM on their own threads.
    const ComScope com(COINIT_MULTITHREADED);
    InitializeP2p();
}

CPelnoAdapter::~CPelnoAdapter()
{
    TRACE_INFO("~CPelnoAdapter: PelnoAdapter destructor DONE!");
}

void CPelnoAdapter::OnRetired()
{
    m_NetworkListWorker.Stop(kLetWorkerGo);
    m_NetworkEventWorker.Stop(kLetWorkerGo);
    m_DhcpManager.StopIcsMonitor();
    CCyrrelAdapter::OnRetired();
}

void CPelnoAdapter::ProcessEvent(const AdapterEvent& event)
{
    switch (event.code) {
    case EventCode::LinkUp:
        OnPanLinkUp();
        break;
    case EventCode::LinkDown:
        OnPanLinkDown();
        break;
    case EventCode::Bind:
        TRACE_INFO("CPelnoAdapter::ProcessEvent: ADAPTER_STATUS_EVENT_BINDING");
        TellEventEngine(kControlBinding);
        break;
    case EventCode::Unbind:
        return OnUnbinding(event);
    case EventCode::ConnectionEnd:
        if (m_LocalP2pMode == P2pRole::GroupOwner)
            StartNetworkListWorker();
        break;
    case EventCode::NetworkCategoryChanged:
        TRACE_INFO("CPelnoAdapter:: Network adapter property changed, starting NetworkManagerThread...");
        StartNetworkListWorker();
        break;
    default:
        break;
    }
    CBasicAdapter::ProcessEvent(event);
}

void CPelnoAdapter::OnPanLinkUp()
{
    TRACE_INFO("CPelnoAdapter::ProcessEvent: ADAPTER_STATUS_EVENT_LINK_UP");
    m_PanLinkUp = true;
    PulsePanEvent("Global\\TAVRIX_STATUS_PAN_PAN_LINK_UP");
    ApplyLinkIpFilter();
    StartNetworkEventWorker();
}

void CPelnoAdapter::OnPanLinkDown()
{
    TRACE_INFO("CPelnoAdapter::ProcessEvent: ADAPTER_STATUS_EVENT_LINK_DOWN");
    const bool wasUp = m_PanLinkUp.exchange(false);
    PulsePanEvent("Global\\TAVRIX_STATUS_PAN_LINK_DOWN");
    m_NetworkEventWorker.Stop(kLetWorkerGo);
    if (P2pRole mode = P2pRole::None; OidP2pOpMode(OidType::Set, mode) != Status::Success)
        TRACE_SEVERE("CPelnoAdapter::ProcessEvent: Error setting P2P mode to Unknown for Link-down");
    if (!std::exchange(m_GoWithoutTimeout, false))
        SetDeviceToP2PDeviceMode();
    if (wasUp)
        EndFormedGroup();
}

// Disabling the hosted network takes the virtual station away, so it is enabled again and a new one asked for.
void CPelnoAdapter::OnUnbinding(const AdapterEvent& event)
{
    const bool wasDisabled = CHostedNetworkApi().EnableIfDisabled();

    TRACE_INFO("CPelnoAdapter::ProcessEvent: ADAPTER_STATUS_EVENT_UNBINDING");
    TellEventEngine(kControlUnbinding);
    m_NetworkListWorker.Stop(kLetWorkerGo);
    m_DhcpManager.StopIcsMonitor();
    if (!m_DhcpManager.StartOrStopDHCPService(false))
        TRACE_FAILURE("CPelnoAdapter::ProcessEvent - the DHCP service did not stop, and keeps its address");
    if (const auto wsc = WscPlugin(); wsc && wsc->StopRegistration() != S_OK)
        TRACE_FAILURE("CPelnoAdapter::ProcessEvent - Problem stopping WPSRegistrar......");
    if (SetPanPlugins())
        TRACE_INFO("CPelnoAdapter::ProcessEvent - WPA plugin found, stopping...");
    StopPanPlugins();
    EndFormedGroup();
    CBasicAdapter::ProcessEvent(event);

    const auto physicalAdapter = g_VirtualStationRequester.Get();
    if (wasDisabled && physicalAdapter && g_Dot11VirtualStationAPIs.Dot11ExtRequestVirtualStation &&
        Pause(kVirtualStationSettleMs))
        RequestVirtualStationAgain(*physicalAdapter);
}

void CPelnoAdapter::StartNetworkListWorker()
{
    m_NetworkListWorker.Stop(kLetWorkerGo);
    m_NetworkListWorker.Start(std::bind_front(NetworkListManagerThread, m_Record.guid));
}

void CPelnoAdapter::StartNetworkEventWorker()
{
    const auto onCategoryChanged = [weak = WeakAs<CPelnoAdapter>()] {
        if (const auto adapter = weak.lock())
            adapter->m_Host.SignalAllAdapters(EventCode::NetworkCategoryChanged);
    };
    if (!m_NetworkEventWorker.Start(std::bind_front(NetworkEventSinkThread, onCategoryChanged)))
        TRACE_FAILURE("CPelnoAdapter::StartNetworkEventWorker - the stopped worker has not ended");
}

} // namespace tavrix
