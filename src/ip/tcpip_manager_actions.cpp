// What the TCP/IP manager does to an adapter: renewing and releasing its lease, and restarting it.

#include "ip/tcpip_manager.h"

#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include "base/registry.h"
#include "base/system_text.h"
#include "base/trace.h"
#include "ip/ip_tables.h"
#include "ip/system_command.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr size_t kMaxConnectionNameCharacters = 70;

using DeviceList = Owner<HDEVINFO, &SetupDiDestroyDeviceInfoList>;

bool NamesAdapter(std::string_view name, std::string_view id)
{
    return !id.empty() && Contains(ToUpper(name), ToUpper(id));
}

void LogError(const char* text)
{
    EvTraceString(TraceLevel::LogInformation, kErrorMessageId, text);
}

void ReleaseAddress(const std::string& guidText)
{
    const IpTables tables;
    const IpTable interfaces = tables.InterfaceInfo();
    if (interfaces.failure == IpTable::Failure::Sizing)
        LogError("GetInterfaceInfo sizing failed with error.");
    if (interfaces.failure == IpTable::Failure::Fetching)
        LogError("GetInterfaceInfo failed with error.");
    for (const IP_ADAPTER_INDEX_MAP& map : IndexMapsOf(interfaces)) {
        if (NamesAdapter(ToNarrow(TextOf(map.Name)), guidText)) {
            tables.ReleaseAddress(map);
            return;
        }
    }
}

void ReleaseAddressThread(const std::string& guidText)
{
    CAutoLock lock(AdapterListLock());
    try {
        ReleaseAddress(guidText);
    } catch (const std::bad_alloc&) {
        LogError("Memory allocation error.");
    }
}

bool ChangeDeviceState(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD state)
{
    SP_PROPCHANGE_PARAMS change{};
    change.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE};
    change.StateChange = state;
    change.Scope = DICS_FLAG_GLOBAL;
    return SetupDiSetClassInstallParamsA(devices, &device, &change.ClassInstallHeader, sizeof(change)) &&
           SetupDiChangeState(devices, &device) && SetupDiSetClassInstallParamsA(devices, &device, nullptr, 0);
}

} // namespace

CQ17CriticalSection& AdapterListLock()
{
    static CQ17CriticalSection lock;
    return lock;
}

bool CTcpIpMgr::RenewWithIpconfig(const std::string& guidText)
{
    const auto renew = [&] {
        // In UTF-16: a character that the code page lacks would reach ipconfig as '?', a wildcard that renews others.
        const auto name = RegistryKey::Open(std::string(kNetworkConnectionsKey) + '\\' + guidText + "\\Connection")
                              .ReadWideText("Name", kMaxConnectionNameCharacters);
        const auto argument = name ? QuoteArgument(*name) : std::nullopt;
        return argument ? StartSystemTool(L"ipconfig.exe", L"/renew " + *argument) : UniqueHandle();
    };
    // A renewal that still runs serves the request as well as a new one would.
    return m_Renewal.Start(renew) != SoleProcess::Outcome::Failed;
}

bool CTcpIpMgr::RestartAdapter(std::string_view instanceId)
{
    const DeviceList devices(SetupDiGetClassDevsA(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PROFILE));
    if (!devices)
        return false;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices.Get(), i, &device); ++i) {
        char id[MAX_DEVICE_ID_LEN] = {};
        if (SetupDiGetDeviceInstanceIdA(devices.Get(), &device, id, sizeof(id), nullptr) &&
            NamesAdapter(TextOf(id), instanceId))
            return ChangeDeviceState(devices.Get(), device, DICS_DISABLE) &&
                   ChangeDeviceState(devices.Get(), device, DICS_ENABLE);
    }
    return false;
}

bool CTcpIpMgr::StartReleaseThread(std::string_view guidText)
{
    if (StartDetachedThread([text = std::string(guidText)] { ReleaseAddressThread(text); }))
        return true;
    LogError(SystemMessage(GetLastError()).c_str());
    return false;
}

} // namespace tavrix
