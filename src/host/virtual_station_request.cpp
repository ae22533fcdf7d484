#include "host/virtual_station_request.h"

#include "base/os_version.h"
#include "base/thread.h"
#include "base/trace.h"
#include "pan/debug_delays.h"
#include "platform/framework.h"
#include "platform/hosted_network.h"
#include "platform/product.h"
#include "platform/settings_library.h"
#include "platform/virtual_station.h"

namespace tavrix {
namespace {

constexpr DWORD kRequestDelayMs = 1000;
constexpr DWORD kLongRequestDelayMs = 5000;
constexpr DWORD kEnableSettleMs = 1000;
constexpr DWORD kFirstSettledWindows7Build = 7057;
constexpr int32_t kDisabledByAdministrator = 1;

// A gate that cannot be read is open.
bool IsPanSwitchedOff()
{
    const auto folder = ProductBinDir();
    int32_t setting = 0;
    if (!folder || !CTavrixSettings().GetSetting(Setting::PanDisabled, setting))
        return false;
    return setting == kDisabledByAdministrator ||
           GetFileAttributesA((*folder + "PelnoApi.dll").c_str()) == INVALID_FILE_ATTRIBUTES;
}

DWORD RequestDelay()
{
    const OSVERSIONINFOA version = GetOsVersion();
    const bool isEarlyBuild = version.dwMajorVersion >= 6 && version.dwMinorVersion != 0 &&
                              version.dwBuildNumber < kFirstSettledWindows7Build;
    if (!EnableDebugDelays("RequestVirtualStationDelay") && !isEarlyBuild)
        return kRequestDelayMs;
    DebugPrint("NelwaSvc: Early version of Windows 7 or RequestVirtualStation debugdelay enabled...\r\n");
    return kLongRequestDelayMs;
}

} // namespace

DWORD RequestVirtualStation(const ADAPTER_RECORD& record)
{
    if (IsPanSwitchedOff()) {
        DebugPrint("RequestVirtualStation - Pelno not installed or feature disabled by IT\r\n");
        return ERROR_NOT_SUPPORTED;
    }
    if (!Pause(RequestDelay()) || record.handleGate.IsClosed())
        return ERROR_CANCELLED;

    DebugPrint("NelwaSvc: Calling Dot11ExtRequestVirtualStation...\r\n");
    if (!g_Dot11VirtualStationAPIs.Dot11ExtRequestVirtualStation) {
        DebugPrint("NelwaSvc: RequestVirtualStation - Dot11ExtRequestVirtualStation is NULL\r\n");
        return ERROR_INVALID_FUNCTION;
    }

    const CHostedNetworkApi hostedNetwork;
    if (hostedNetwork.EnableIfDisabled() && !Pause(kEnableSettleMs))
        return ERROR_CANCELLED;
    const auto pass = record.handleGate.Enter();
    if (!pass)
        return ERROR_CANCELLED;
    g_VirtualStationRequester = record;
    g_Dot11VirtualStationAPIs.Dot11ExtRequestVirtualStation(record.serviceHandle, nullptr);
    return ERROR_SUCCESS;
}

} // namespace tavrix
