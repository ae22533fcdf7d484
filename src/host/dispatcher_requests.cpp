#include "host/dispatcher.h"

#include "base/system_text.h"
#include "base/thread.h"
#include "base/trace.h"
#include "host/system_reg.h"

namespace tavrix {
namespace {

constexpr uint32_t kRequestAbortedMessageId = 0x80045B5F;

// One adapter in the replies to the two list requests.
struct ADAPTER_LIST_RECORD {
    uint8_t Reserved[4];
    MacAddress Mac;
    char DeviceName[64];
    char Description[64];
    char ClassGuid[64];
    char ClassKeyPath[512];
    char PnpInstanceId[512];
    uint8_t Padding[2];
    uint32_t Enabled;
    AdapterType Type;
    uint32_t RegistrationState;
    GUID Guid;
};
static_assert(sizeof(ADAPTER_LIST_RECORD) == 1256 && offsetof(ADAPTER_LIST_RECORD, DeviceName) == 10);
static_assert(offsetof(ADAPTER_LIST_RECORD, ClassKeyPath) == 202 && offsetof(ADAPTER_LIST_RECORD, Enabled) == 1228);

ADAPTER_LIST_RECORD Describe(const CBasicAdapter& adapter)
{
    const ADAPTER_RECORD& record = adapter.GetAdapterRecord();
    ADAPTER_LIST_RECORD entry{};
    entry.Mac = record.mac;
    CopyText(entry.DeviceName, record.deviceName);
    CopyText(entry.Description, record.description);
    CopyText(entry.ClassGuid, record.classGuidText);
    CopyText(entry.ClassKeyPath, record.classKeyPath);
    CopyText(entry.PnpInstanceId, record.pnpInstanceId);
    entry.Enabled = adapter.IsEnabled();
    entry.Type = adapter.GetAdapterType();
    entry.RegistrationState = adapter.RegistrationState();
    entry.Guid = record.guid;
    return entry;
}

// A refused index, or an adapter that is not bound, leaves the radio as it was.
bool SwitchedTheRadio(const Reply& reply)
{
    return reply.Flag() != 0 && reply.StatusWord() == Status::Success;
}

// Unlike other failures, this one has its flag set.
Reply AdapterUnavailable()
{
    return Reply::Failure(Status::GeneralFailure).WithFlag(1);
}

// New TCP/IP settings take effect when the device restarts, which removes the adapter and its record.
void TcpIpConfigThreadProc(const ADAPTER_RECORD& record)
{
    CTcpIpMgr::RestartAdapter(record.pnpInstanceId);
}

void StartTcpIpConfigThread(const ADAPTER_RECORD& record)
{
    if (!StartDetachedThread([record] { TcpIpConfigThreadProc(record); }))
        EvTraceString(TraceLevel::LogInformation, kErrorMessageId, SystemMessage(GetLastError()).c_str());
}

Reply GetWirelessPolicies(const CSystemReg& registry)
{
    const auto policies = registry.GetWirelessPolicies();
    return policies ? Reply::Value(*policies) : Reply::Failure(Status::PoliciesUnreadable);
}

Reply SetWirelessPolicies(const CSystemReg& registry, const Request& request)
{
    const auto policies = ReadAt<WIRELESS_POLICIES>(request.Data());
    if (!policies)
        return Reply::Failure(Status::InvalidRequest);
    return Reply::SuccessIf(registry.SetWirelessPolicies(*policies), Status::PoliciesNotWritten);
}

} // namespace

Reply CTavrixAdapters::FulfillTheRequest(const ADAPTER_RECORD& record, const Request& request)
try {
    CAutoLock lock(m_MainLock);
    const AdapterPtr adapter = m_Adapters.FindByRecord(record);
    return adapter ? ServeRequest(*adapter, request) : AdapterUnavailable();
} catch (...) {
    EvTraceString(TraceLevel::LogInformation, kRequestAbortedMessageId,
                  "FulfillTheRequest() aborted due to adapter disable");
    return AdapterUnavailable();
}

// Some requests are news for the other adapters and for other processes.
Reply CTavrixAdapters::ServeRequest(CBasicAdapter& adapter, const Request& request)
{
    const RequestCode code = request.Code();
    if (code == RequestCode::RequestScan && !adapter.IsScanListInUse()) {
        m_ScanRequestedBy = &adapter;
        SignalAllAdapters(EventCode::StartScan);
    }

    Reply reply = adapter.HandleRequest(request);

    if (code == RequestCode::GetScanResults && !adapter.IsScanListInUse() && std::exchange(m_ScanRequestedBy, nullptr))
        SignalAllAdapters(EventCode::EndScan);
    if (code == RequestCode::SetDriverParam018 && reply.Flag() != 0)
        SignalAllAdapters(EventCode::Registration);
    if ((code == RequestCode::RadioOff || code == RequestCode::RadioOn) && SwitchedTheRadio(reply))
        SignalAllAdapters(EventCode::AdapterState);
    if (reply.RestartsAdapter())
        StartTcpIpConfigThread(adapter.GetAdapterRecord());
    return reply;
}

Reply CTavrixAdapters::FulfillTheSystemRequest(const Request& request, const ADAPTER_RECORD* record)
try {
    CAutoLock lock(m_MainLock);
    if (!record)
        TRACE_FAILURE("FulfillTheSystemRequest- No Adapter\n");
    const CSystemReg registry(record);

    switch (request.Code()) {
    case RequestCode::GetWirelessPolicies:
        return GetWirelessPolicies(registry);
    case RequestCode::SetWirelessPolicies:
        return SetWirelessPolicies(registry, request);
    case RequestCode::SetCoexSystemMode:
        if (const auto mode = ReadAt<uint32_t>(request.Data()))
            return SetCoexSystemMode(*mode);
        return Reply::Failure(Status::InvalidRequest);
    default:
        return Reply::Failure(Status::UnknownRequest);
    }
} catch (...) {
    return Reply::Failure(Status::GeneralFailure);
}

// Every adapter is told, also after one has failed.
Reply CTavrixAdapters::SetCoexSystemMode(uint32_t mode)
{
    Status status = Status::Success;
    for (const AdapterPtr& adapter : m_Adapters.All()) {
        if (!adapter->SetCoexSystemMode(mode))
            status = Status::GeneralFailure;
    }
    return Reply::Of(status);
}

Reply CTavrixAdapters::GetAdapterList(bool pan)
try {
    CAutoLock lock(m_MainLock);
    ByteWriter records(kClientDataSize);
    for (const AdapterPtr& adapter : m_Adapters.All()) {
        if (adapter->IsPanAdapter() == pan)
            records.Write(Describe(*adapter));
    }
    if (records.Size() == 0)
        EvTraceString(TraceLevel::LogInformation, kNoticeMessageId, "No adapter found.");
    return Reply::Success(records.Written());
} catch (...) {
    EvTraceString(TraceLevel::LogInformation, kErrorMessageId, "Unknown error getting adapter list.");
    return Reply::Failure(Status::GeneralFailure);
}

} // namespace tavrix
