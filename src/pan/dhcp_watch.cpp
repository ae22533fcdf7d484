// The watch that notices connection sharing taking the interface over, or giving it back.

#include "pan/dhcp_manager.h"

#include "base/registry.h"
#include "base/trace.h"
#include "pan/connected_devices.h"
#include "platform/product.h"

namespace tavrix {
namespace {

// The two words mean something to the driver alone.
struct PAN_DEAUTH_DEVICE {
    MacAddress Mac;
    uint8_t Padding[2] = {};
    uint32_t FirstWord = 9;
    uint32_t SecondWord = 1;
};
static_assert(sizeof(PAN_DEAUTH_DEVICE) == 16 && offsetof(PAN_DEAUTH_DEVICE, FirstWord) == 8);

// Has the event set at the key's next change.
bool AskForNotification(const RegistryKey& key, const Event& changed)
{
    changed.Reset();
    return key &&
           RegNotifyChangeKeyValue(key.Get(), TRUE, REG_NOTIFY_CHANGE_LAST_SET, changed.Get(), TRUE) == ERROR_SUCCESS;
}

// False when the thread is to end.
bool WaitForChange(const CNelwaThread::Control& control, const Event& changed)
{
    const HANDLE events[] = {control.GetStopEvent(), ShutdownEvent(), changed.Get()};
    return WaitForMultipleObjects(std::size(events), events, FALSE, INFINITE) == WAIT_OBJECT_0 + std::size(events) - 1;
}

} // namespace

void CDhcpManager::StartIcsMonitor()
{
    StopIcsMonitor();
    const std::weak_ptr<CDhcpManager> self = std::shared_ptr<CDhcpManager>(m_Owner.shared_from_this(), this);
    m_Watch.Start([self, &mainLock = m_Host.MainLock(), keyPath = TcpipInterfaceKeyPath(m_Record.guidText)](
                      const CNelwaThread::Control& control) { IcsMonitorThread(control, self, mainLock, keyPath); });
}

void CDhcpManager::IcsMonitorThread(const CNelwaThread::Control& control,
                                    const std::weak_ptr<CDhcpManager>& weakManager, CQ17CriticalSection& mainLock,
                                    const std::string& keyPath)
{
    const Event changed(ResetMode::Manual);
    if (!changed)
        return;
    const auto key = RegistryKey::Open(keyPath, KEY_QUERY_VALUE | KEY_NOTIFY | KEY_WOW64_64KEY);
    if (!key) {
        TRACE_INFO_TEXT(keyPath.c_str());
        TRACE_FAILURE("XP Failed to open registry\n");
    }
    bool watching = AskForNotification(key, changed);
    // Each watch compares with what it found at its start, not with what an earlier session left.
    std::string address = key.ReadText("IPAddress", MAX_PATH).value_or("");
    control.SignalStarted();

    while (watching && WaitForChange(control, changed)) {
        // Asked now: the assignment holds the main lock, and is over once this thread has it.
        const bool isOwnChange = IsAddressBeingAssigned();
        TRACE_INFO("CDhcpManager: Received Ics change notification\n");

        CAutoLock lock(mainLock);
        const auto manager = weakManager.lock();
        if (!manager || control.StopRequested() || IsShuttingDown())
            return;
        // Ahead of the reading, so that no change falls between the two.
        watching = AskForNotification(key, changed);
        const std::string previous = std::exchange(address, key.ReadText("IPAddress", MAX_PATH).value_or(address));
        manager->OnInterfaceChanged(previous, address, isOwnChange);
    }
}

void CDhcpManager::OnInterfaceChanged(const std::string& previous, const std::string& address, bool isOwnChange)
{
    if ((address != previous || address.empty()) && m_LinkUp) {
        ProcessIcsMessage(isOwnChange);
        DeauthenticateConnectedPanDevices();
    }
}

// Connection sharing brings a DHCP server of its own, so ours runs exactly while sharing is off.
void CDhcpManager::ProcessIcsMessage(bool isOwnChange)
{
    if (isOwnChange) {
        TRACE_INFO("CDhcpManager:ProcessIcsMessage IP Address being assigned by CP\n");
        return;
    }
    TRACE_INFO("CDhcpManager: Start processing the Ics change message\n");

    const bool shared = IsICSEnabled();
    if (!shared && IsServerWanted() && !GetDhcpServiceStatus())
        TRACE_INFO("CDhcpManager:ProcessIcsMessage - Start DHCP Service\n");
    else if (shared && GetDhcpServiceStatus())
        TRACE_INFO("CDhcpManager:ProcessIcsMessage Stop SDCP Service\n");
    else
        return;
    // Programs hear of a switch that happened, and of no other.
    if (StartOrStopDHCPService(!shared))
        PulseTavrixNelwaEvent(m_Record.mac, ProviderEvent::DhcpServiceChanged);
}

// The clients' leases are worthless now; each joins again and asks for a new one.
void CDhcpManager::DeauthenticateConnectedPanDevices() const
{
    const DriverChannel driver(m_Record.serviceHandle);
    TRACE_INFO("OID_WIFI_QUERY_DEVICE_LIST %08lX psdCommand->ulLength %lu", DWORD{ToNumber(Oid::PanDeviceList)},
               DWORD{sizeof(OID_DATA_HEADER) + kDeviceListQuerySize});
    const OidResult list = driver.Query(Oid::PanDeviceList, kDeviceListQuerySize);
    if (!list)
        return;
    TRACE_INFO("CDhcpManager::DeauthenticateConnectedPanDevices - OID_WIFI_QUERY_DEVICE_LIST");

    for (const MacAddress& client : GetDeviceList(list.Received())) {
        if (!driver.Set(Oid::PanDeauthDevice, PAN_DEAUTH_DEVICE{client}))
            continue;
        TRACE_INFO("CDhcpManager::DeauthenticateConnectedPanDevices - OID_WIFI_PAN_DEAUTH_DEVICE");
        if (driver.Set(Oid::PanRemoveExcludedDevice, client)) {
            TRACE_INFO(
                "CDhcpManager::DeauthenticateConnectedPanDevices - OID_WIFI_PAN_REMOVE_DEVICE_FROM_EXCLUDE_LIST");
        }
    }
}

std::vector<MacAddress> CDhcpManager::GetDeviceList(ByteSpan driverList)
{
    if (CountOfConnectedDevices(driverList) > kMaxConnectedDevices)
        return {};
    const auto devices = SplitConnectedDevices(driverList);
    TraceWalkedSize(devices);
    std::vector<MacAddress> clients;
    for (const DriverDevice& device : devices)
        clients.push_back(device.entry.Address);
    return clients;
}

} // namespace tavrix
