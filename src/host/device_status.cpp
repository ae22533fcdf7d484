#include "host/device_status.h"

#include "base/win32.h"

#include <setupapi.h>

#include <cfgmgr32.h>
#include <devguid.h>

#include <optional>

#include "base/handles.h"
#include "base/identity.h"
#include "base/text.h"
#include "host/adapter_types.h"
#include "platform/registry_library.h"

namespace tavrix {
namespace {

constexpr DWORD kMaxDevices = 128;

using DeviceSet = Owner<HDEVINFO, &SetupDiDestroyDeviceInfoList>;
using MachineConnection = Owner<HMACHINE, &CM_Disconnect_Machine>;

bool IsSupportedWireless(const DeviceSet& devices, SP_DEVINFO_DATA& device)
{
    const HKEY opened = SetupDiOpenDevRegKey(devices.Get(), &device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    const UniqueKey driverKey(opened);

    if (CompareIgnoringCase(ReadRegistryString(driverKey.Get(), "", "NetType"), "WLAN") < 0)
        return false;
    const std::string classGuid = ReadRegistryString(driverKey.Get(), "", "CLSGUID");
    return !classGuid.empty() && IsSupportedAndEnabled(classGuid).supported;
}

std::optional<DEVINST> FindSupportedDevice(DWORD flags)
{
    const DeviceSet devices(SetupDiGetClassDevsA(&GUID_DEVCLASS_NET, nullptr, nullptr, flags));
    for (DWORD index = 0; devices && index < kMaxDevices; ++index) {
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof(device);
        if (!SetupDiEnumDeviceInfo(devices.Get(), index, &device))
            break;
        if (IsSupportedWireless(devices, device))
            return device.DevInst;
    }
    return std::nullopt;
}

DeviceStatus QueryNodeStatus(DEVINST device)
{
    const std::string machineName = "\\\\" + LocalComputerName().value_or("");
    MachineConnection machine;
    ULONG status = 0;
    ULONG problem = 0;
    if (CM_Connect_MachineA(machineName.c_str(), machine.Put()) != CR_SUCCESS ||
        CM_Get_DevNode_Status_Ex(&status, &problem, device, 0, machine.Get()) != CR_SUCCESS)
        return DeviceStatus::Unknown;

    switch (problem) {
    case CM_PROB_DISABLED:
        return DeviceStatus::Disabled;
    case CM_PROB_DEVICE_NOT_THERE:
        return DeviceStatus::NotPresent;
    case CM_PROB_DRIVER_FAILED_LOAD:
        return DeviceStatus::DriverFailed;
    default:
        return DeviceStatus::Working;
    }
}

} // namespace

DeviceStatus QueryDeviceStatus()
{
    if (const auto device = FindSupportedDevice(DIGCF_PRESENT))
        return QueryNodeStatus(*device);
    return FindSupportedDevice(0) ? DeviceStatus::NotPresent : DeviceStatus::NotInstalled;
}

} // namespace tavrix
