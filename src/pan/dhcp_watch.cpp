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

// Windows keeps settings of each network that the interface joined in subkeys of its key; one level more is to spare.
constexpr unsigned kDigestDepth = 2;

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

void CDhcpManager::StopIcsMonitor()
{
    m_Watch.Stop(kLetWorkerGo);
    CAutoLock lock(m_LedgerLock);
    m_Ledger = {};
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
    if (const auto manager = weakManager.lock(); manager && watching && !control.StopRequested())
        manager->OpenLedger(control);
    control.SignalStarted();

    while (watching && WaitForChange(control, changed)) {
        TRACE_INFO("CDhcpManager: Received Ics change notification\n");
        CAutoLock lock(mainLock);
        const auto manager = weakManager.lock();
        if (!manager || control.StopRequested() || IsShuttingDown())
            return;
        // Ahead of the reading, so that no change falls between the two.
        watching = AskForNotification(key, changed);
        manager->OnInterfaceChanged();
    }
}

CDhcpManager::KeyReading CDhcpManager::ReadInterfaceKey() const
{
    const auto key = RegistryKey::Open(TcpipInterfaceKeyPath(m_Record.guidText), KEY_READ | KEY_WOW64_64KEY);
    return {key.Digest(kDigestDepth), key.ReadText("IPAddress", MAX_PATH)};
}

void CDhcpManager::OpenLedger(const CNelwaThread::Control& control)
{
    const KeyReading reading = ReadInterfaceKey();
    CAutoLock lock(m_LedgerLock);
    // A stop asked for meanwhile has closed the ledger already, and leaves it closed.
    if (!control.StopRequested())
        m_Ledger = {.open = true, .digest = reading.digest, .address = reading.address.value_or("")};
}

// As the watch takes a change: the address differs from the last reading, or there is none.
bool CDhcpManager::WatchLedger::TakeIn(const KeyReading& reading)
{
    const std::string now = reading.address.value_or(address);
    const bool changed = reading.digest != digest;
    if (changed) {
        outsideChange = true;
        outsideMoved = outsideMoved || now != address || now.empty();
    }
    digest = reading.digest;
    address = now;
    return changed;
}

CDhcpManager::OwnWrite::OwnWrite(const CDhcpManager& manager, Of what) : m_Manager(manager), m_Of(what)
{
    if (m_Manager.m_OwnWriteDepth++ != 0)
        return;
    {
        CAutoLock lock(m_Manager.m_LedgerLock);
        m_Accounts = m_Manager.m_Ledger.open;
    }
    if (!m_Accounts)
        return;
    // Sharing first and the key second, and the other way round afterwards: a switch of sharing that falls between
    // either pair shows in the key's reading.
    m_SharedBefore = m_Manager.IsICSEnabled();
    const KeyReading before = m_Manager.ReadInterfaceKey();
    CAutoLock lock(m_Manager.m_LedgerLock);
    // What came from outside is judged as it stood, before this write changes the address.
    WatchLedger& ledger = m_Manager.m_Ledger;
    ledger.TakeIn(before);
    m_AddressBefore = ledger.address;
    if (m_Of == Of::ServiceSwitch && ledger.outsideChange) {
        // The switch that was asked for comes after that change, and stands; the clients still hear of it.
        ledger.clientsToRejoin = ledger.clientsToRejoin || ledger.outsideMoved;
        ledger.outsideChange = false;
        ledger.outsideMoved = false;
    }
}

CDhcpManager::OwnWrite::~OwnWrite()
{
    if (--m_Manager.m_OwnWriteDepth != 0 || !m_Accounts)
        return;
    const KeyReading after = m_Manager.ReadInterfaceKey();
    const bool sharingSwitched = m_Manager.IsICSEnabled() != m_SharedBefore;
    CAutoLock lock(m_Manager.m_LedgerLock);
    WatchLedger& ledger = m_Manager.m_Ledger;
    if (!ledger.open)
        return;
    ledger.digest = after.digest;
    ledger.address = after.address.value_or(ledger.address);
    ledger.clientsToRejoin = ledger.clientsToRejoin || ledger.address != m_AddressBefore;
    if (sharingSwitched) {
        ledger.outsideChange = true;
        ledger.outsideMoved = true;
    }
}

// Acts once for each change from outside that moves the address. What the manager wrote itself switches no service,
// but clients whose leases it made worthless are deauthenticated all the same.
void CDhcpManager::OnInterfaceChanged()
{
    const KeyReading reading = ReadInterfaceKey();
    bool moved = false;
    bool clientsToRejoin = false;
    {
        CAutoLock lock(m_LedgerLock);
        m_Ledger.TakeIn(reading);
        moved = std::exchange(m_Ledger.outsideChange, false) && m_Ledger.outsideMoved;
        m_Ledger.outsideMoved = false;
        clientsToRejoin = std::exchange(m_Ledger.clientsToRejoin, false);
    }
    if (!m_LinkUp)
        return;
    if (moved) {
        ProcessIcsMessage();
        DeauthenticateConnectedPanDevices();
        // The clients have heard of what the switch wrote, too.
        CAutoLock lock(m_LedgerLock);
        m_Ledger.clientsToRejoin = false;
    } else if (clientsToRejoin) {
        TRACE_INFO("CDhcpManager:ProcessIcsMessage IP Address being assigned by CP\n");
        DeauthenticateConnectedPanDevices();
    }
}

// Connection sharing brings a DHCP server of its own, so ours runs exactly while sharing is off.
void CDhcpManager::ProcessIcsMessage()
{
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
