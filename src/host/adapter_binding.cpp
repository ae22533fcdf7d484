#include "host/adapter_binding.h"

#include "base/os_version.h"
#include "base/scope_exit.h"
#include "base/thread.h"
#include "base/trace.h"
#include "host/class_key.h"
#include "host/virtual_station_request.h"
#include "platform/driver_channel.h"

namespace tavrix {
namespace {

// Limited, as the service may keep a call waiting until the removal has returned.
constexpr DWORD kHandleUseWaitMs = 2000;

bool OpenAdapterNT(ADAPTER_RECORD& record)
{
    const DriverChannel driver(record.serviceHandle);
    const OidResult medium = driver.SendOidToDriver(Oid::MediaInUse, OidType::Query, sizeof(record.medium));
    if (!medium) {
        record.bindError = Status::MediumQueryFailed;
        return false;
    }
    record.medium = medium.As<uint32_t>();

    const Oid oid = record.medium == kMediumTokenRing ? Oid::TokenRingCurrentAddress : Oid::CurrentAddress;
    const OidResult address = driver.SendOidToDriver(oid, OidType::Query, sizeof(record.mac));
    if (!address)
        EvTraceString(TraceLevel::LogInformation, kErrorMessageId, "OpenAdapterNT() failed to obtain MAC address");
    record.mac = address ? address.As<MacAddress>() : MacAddress{};
    return true;
}

void Bind(ADAPTER_RECORD& record)
{
    TRACE_INFO("NelwaSvc: AddIHVAdapter - Attempting to bind adapter...");
    record.bindError = IsOsVersion(OsClass::AnyNt) ? Status::Success : Status::NotWindowsNt;
    if (record.bindError == Status::Success && OpenAdapterNT(record)) {
        ReadAdapterClassInfo(record);
        record.inUse = true;
    }
}

// The adapter works without its station. Were its arrival to fail now, the service would never remove it.
void StartVirtualStationRequest(const ADAPTER_RECORD& record)
try {
    if (!IsWindows7OrLater() || record.isVirtualStation || !g_Dot11VirtualStationAPIs.Dot11ExtRequestVirtualStation)
        return;
    DebugPrint("NelwaSvc: AddIHVAdapter - Starting requestvirtualstation thread...\r\n");
    StartDetachedThread([record] { RequestVirtualStation(record); });
} catch (const std::bad_alloc&) {
}

} // namespace

DWORD AddIHVAdapter(AdapterTable& table, CTavrixAdapters& dispatcher, ADAPTER_RECORD announced)
{
    const auto stored = std::make_shared<ADAPTER_RECORD>(std::move(announced));
    ADAPTER_RECORD& record = *stored;
    using Outcome = AdapterTable::Reservation::Outcome;
    const AdapterTable::Reservation reservation = table.Reserve(stored);
    if (reservation.outcome == Outcome::Listed) {
        TRACE_FAILURE("NelwaSvc: AddIHVAdapter() - Adapter already listed\n");
        return ERROR_INVALID_PARAMETER;
    }
    if (reservation.outcome == Outcome::Full)
        return table.IsOpen() ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    bool kept = false;
    {
        const ScopeExit store([&] { kept = table.Store(reservation.index, stored); });
        Bind(record);
    }
    // Removed, or the service stopped, while it was being bound: nothing more is done in its name.
    if (!kept) {
        DebugPrint("NelwaSvc: AddIHVAdapter() - Adapter removed while binding\n");
        return ERROR_INVALID_PARAMETER;
    }
    if (!record.inUse) {
        DebugPrint("NelwaSvc: AddIHVAdapter() - FAILED:Binding Adapter\n");
        return ERROR_INVALID_PARAMETER;
    }

    dispatcher.AddAdapter(record);
    // A removal or a shut-down that came in between has missed the object.
    if (!table.FindAdapterByHandle(record.serviceHandle)) {
        dispatcher.RemoveAdapter(record);
        return ERROR_INVALID_PARAMETER;
    }
    StartVirtualStationRequest(record);
    return ERROR_SUCCESS;
}

bool RemoveIHVAdapter(AdapterTable& table, CTavrixAdapters& dispatcher, HANDLE serviceHandle)
{
    const auto record = table.FindAdapterByHandle(serviceHandle);
    if (!record) {
        table.Erase(serviceHandle);
        DebugPrint("NelwaSvc: RemoveIHVAdapter() - Failed, Adapter not found\n");
        return false;
    }
    dispatcher.RemoveAdapter(*record);
    table.Erase(serviceHandle);
    record->handleGate.Close();
    record->handleGate.WaitUntilDrained(kHandleUseWaitMs);
    DebugPrint("NelwaSvc: RemoveIHVAdapter() - Success Adapter removed\n");
    return true;
}

} // namespace tavrix
