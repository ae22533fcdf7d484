// Wine cannot change a device's state, so the network devices' whole list is served from the model. The calls that
// matter are logged as "DisableDevice" and "EnableDevice" with the instance id.

#include "sim/network/services.h"

#include <devguid.h>
#include <setupapi.h>

namespace sim {
namespace {

struct DeviceList {
    std::vector<Interface> devices;
    std::optional<SP_PROPCHANGE_PARAMS> change;
};

DeviceList& ListOf(HDEVINFO handle)
{
    return *static_cast<DeviceList*>(handle);
}

BOOL Finish(DWORD error)
{
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

DWORD ChangeState(NetworkModel& model, const DeviceList& list, const Interface& device)
{
    const auto& change = list.change;
    if (!change || change->ClassInstallHeader.InstallFunction != DIF_PROPERTYCHANGE ||
        change->ClassInstallHeader.cbSize != sizeof(SP_CLASSINSTALL_HEADER) || change->Scope != DICS_FLAG_GLOBAL)
        return ERROR_INVALID_PARAMETER;

    const bool disable = change->StateChange == DICS_DISABLE;
    const DWORD failure = model.Enter(disable ? "DisableDevice" : "EnableDevice", device.pnpId);
    if (!failure && !disable)
        model.LoadSettings(device.guid);
    return failure;
}

} // namespace

std::map<std::string, void*> SetupApiFunctions(NetworkModel& model)
{
    const auto getClassDevs = [&model](const GUID* deviceClass, const char*, HWND, DWORD) -> HDEVINFO {
        if (!Finish(model.Enter("SetupDiGetClassDevsA")))
            return INVALID_HANDLE_VALUE;
        ++model.openObjects;
        return new DeviceList{*deviceClass == GUID_DEVCLASS_NET ? model.Interfaces() : std::vector<Interface>(), {}};
    };
    const auto destroyList = [&model](HDEVINFO list) {
        --model.openObjects;
        delete &ListOf(list);
        return Finish(ERROR_SUCCESS);
    };
    const auto enumerate = [](HDEVINFO list, DWORD position, SP_DEVINFO_DATA* device) {
        if (device->cbSize != sizeof(*device))
            return Finish(ERROR_INVALID_USER_BUFFER);
        device->DevInst = position;
        return Finish(position < ListOf(list).devices.size() ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS);
    };
    const auto getInstanceId = [](HDEVINFO list, SP_DEVINFO_DATA* device, char* buffer, DWORD size, DWORD* needed) {
        const std::string& id = ListOf(list).devices.at(device->DevInst).pnpId;
        if (needed)
            *needed = static_cast<DWORD>(id.size() + 1);
        if (size <= id.size())
            return Finish(ERROR_INSUFFICIENT_BUFFER);
        strcpy(buffer, id.c_str());
        return Finish(ERROR_SUCCESS);
    };
    const auto setParameters = [](HDEVINFO list, SP_DEVINFO_DATA*, SP_PROPCHANGE_PARAMS* change, DWORD size) {
        ListOf(list).change = change && size == sizeof(*change) ? std::optional(*change) : std::nullopt;
        return Finish(ERROR_SUCCESS);
    };
    const auto changeState = [&model](HDEVINFO list, SP_DEVINFO_DATA* device) {
        return Finish(ChangeState(model, ListOf(list), ListOf(list).devices.at(device->DevInst)));
    };
    return {{"SetupDiGetClassDevsA", AsFunction(getClassDevs)},
            {"SetupDiDestroyDeviceInfoList", AsFunction(destroyList)},
            {"SetupDiEnumDeviceInfo", AsFunction(enumerate)},
            {"SetupDiGetDeviceInstanceIdA", AsFunction(getInstanceId)},
            {"SetupDiSetClassInstallParamsA", AsFunction(setParameters)},
            {"SetupDiChangeState", AsFunction(changeState)}};
}

} // namespace sim
