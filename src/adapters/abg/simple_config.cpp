// The bridge between clients and the simple-config plug-in, whose records pass through unread.

#include "adapters/abg/abg_adapter.h"

#include "base/trace.h"

namespace tavrix {
namespace {

using Wsc = CKmmdlWscPluginIf;

constexpr uint32_t kStatusRecordSelector = 8;

// The plug-in gets a copy of its own, which is wiped afterwards.
SecretBytes CopyOf(const Request& request)
{
    return ToSecretBytes(request.DataArea());
}

// Nothing without the plug-in, or when it fails.
std::optional<SecretBytes> Fetch(const std::shared_ptr<Wsc>& wsc, KmmdlResult (Wsc::*get)(void*), size_t size)
{
    SecretBytes record(size);
    return wsc && (*wsc.*get)(record.data()) == S_OK ? std::optional(std::move(record)) : std::nullopt;
}

Reply Answer(const std::optional<SecretBytes>& record)
{
    return record ? Reply::Success(*record) : Reply::Failure(Status::GeneralFailure);
}

// What the driver adds to its probe requests, as the plug-in builds it.
struct PROBE_REQUEST_ELEMENT {
    uint32_t Length = Wsc::kMaxElementsSize;
    uint8_t Element[Wsc::kMaxElementsSize] = {};
};

OidResult SendToDriver(const DriverChannel& driver, KmmdlResult built, PROBE_REQUEST_ELEMENT probe)
{
    constexpr size_t kSpareBytes = 3;
    if (built != S_OK || probe.Length > sizeof(probe.Element))
        probe.Length = 0;
    const ByteSpan payload = AsBytes(probe).first(sizeof(probe.Length) + probe.Length);
    return driver.DeviceIoCtrlQ17NDIS({Oid::ProbeRequestElement, OidType::Set, payload, payload.size() + kSpareBytes});
}

} // namespace

bool CBasicabgAdapter::StartWscSession(Wsc& wsc) const
{
    struct PAN_WPS_SESSION_RECORD {
        uint8_t Unused[24];
        MacAddress Mac;
        uint8_t Unused2[26];
    };
    static_assert(sizeof(PAN_WPS_SESSION_RECORD) == Wsc::kSessionRecordSize);

    const PAN_WPS_SESSION_RECORD session{{}, m_Record.mac, {}};
    return wsc.Start(&session, sizeof(session)) == S_OK;
}

// What a client left unfetched of the last session's record must not pass for the start of this one's.
bool CBasicabgAdapter::OpenWscSession(Wsc& wsc)
{
    m_WscConfigCopy.Begin({});
    return StartWscSession(wsc);
}

// A request whose step fails ends the session it started and keeps what is left of the last session's record.
Reply CBasicabgAdapter::RunWscSession(const std::function<KmmdlResult(Wsc&)>& step)
{
    const auto wsc = WscPlugin();
    if (!wsc || !StartWscSession(*wsc))
        return Reply::Failure(Status::GeneralFailure);
    if (step(*wsc) != S_OK) {
        wsc->Stop();
        return Reply::Failure(Status::GeneralFailure);
    }
    m_WscConfigCopy.Begin({});
    return Reply::Success();
}

void CBasicabgAdapter::NotifyWscNetworkFound() const
{
    TRACE_INFO("TAVRIX_WSC_NETWORK_FOUND Pulse WSC");
    PulseNamedEvent("Global\\TAVRIX_WSC_NETWORK_FOUND");
    PulseProviderEvent(ProviderEvent::WscNetworkFound);
}

Reply CBasicabgAdapter::GetWSCNetworkList(const Request&)
{
    TRACE_INFO("Inside the Process Request for Q17_GET_WSC_NETS");
    TRACE_INFO("GetWSCNetworkList WSC");
    return Answer(Fetch(WscPlugin(), &Wsc::GetNetworkList, Wsc::kNetworkListSize));
}

Reply CBasicabgAdapter::GetWSCRegistrars(const Request&)
{
    TRACE_INFO("GetWSCRegistrars WSC");
    return Answer(Fetch(WscPlugin(), &Wsc::GetRegistrars, Wsc::kRegistrarListSize));
}

Reply CBasicabgAdapter::GetWSCEnrollees(const Request&)
{
    TRACE_INFO("GetWSCEnrollees");
    const auto wsc = WscPlugin();
    if (!wsc)
        TRACE_FAILURE("GetWSCEnrollees- null m_WSCPlugin");
    return Answer(Fetch(wsc, &Wsc::GetEnrollees, Wsc::kEnrolleeListSize));
}

Reply CBasicabgAdapter::GetWSCStatusRecord(const Request&)
{
    const auto wsc = WscPlugin();
    SecretBytes record(Wsc::kStatusRecordSize);
    return wsc && wsc->GetStatusRecord(record.data(), kStatusRecordSelector) == S_OK
               ? Answer(record)
               : Reply::Failure(Status::GeneralFailure);
}

// The record is longer than a reply: the first request fetches it, and each one hands out its next piece.
Reply CBasicabgAdapter::GetWSCConfigData(const Request&)
{
    TRACE_INFO("GetWSCConfigData");
    if (!m_WscConfigCopy.InProgress()) {
        const auto record = Fetch(WscPlugin(), &Wsc::GetConfigData, Wsc::kConfigDataSize);
        if (!record)
            return Reply::Failure(Status::GeneralFailure);
        m_WscConfigCopy.Begin(*record);
    }
    return m_WscConfigCopy.NextPiece();
}

Reply CBasicabgAdapter::StartWSCRegistration(const Request& request)
{
    TRACE_INFO("StartWSCRegistration");
    return RunWscSession([&request](Wsc& wsc) { return wsc.StartRegistration(CopyOf(request).data()); });
}

Reply CBasicabgAdapter::StartWSCRegistrar(const Request&)
{
    TRACE_INFO("StartWSCRegistrar() WSC");
    return RunWscSession([](Wsc& wsc) { return wsc.StartRegistrar(1); });
}

Reply CBasicabgAdapter::StartWSCRegistrarDiscovery(const Request& request)
{
    TRACE_INFO("StartWSCRegistrarDiscovery() WSC");
    return RunWscSession([&request](Wsc& wsc) { return wsc.StartRegistrarDiscovery(CopyOf(request).data()); });
}

Reply CBasicabgAdapter::CancelWSCEnrollee(const Request&)
{
    TRACE_INFO("CancelWSCEnrollee");
    const auto wsc = WscPlugin();
    return Reply::SuccessIf(wsc && wsc->StopRegistration() == S_OK);
}

Reply CBasicabgAdapter::SetRegistrarConfigData(const Request& request)
{
    TRACE_INFO("SetRegistrarConfigData() WSC");
    const auto wsc = WscPlugin();
    return Reply::SuccessIf(wsc && wsc->SetRegistrarConfigData(CopyOf(request).data()) == S_OK);
}

Reply CBasicabgAdapter::SendWSCFlagPair(const Request& request)
{
    const auto wsc = WscPlugin();
    return Reply::SuccessIf(wsc && wsc->EnableModule(request.As<uint8_t>(1), request.As<uint8_t>(0) != 0) == S_OK);
}

Reply CBasicabgAdapter::SendWSCFlag(const Request& request)
{
    const auto wsc = WscPlugin();
    return Reply::SuccessIf(wsc && wsc->SetFlag(request.As<uint8_t>()) == S_OK);
}

// The personal-area-network adapter builds its probe requests by itself.
std::shared_ptr<Wsc> CBasicabgAdapter::ProbeRequestPlugin()
{
    if (IsPanAdapter() || (!WscPlugin() && !SetWSClugin()))
        return nullptr;
    return WscPlugin();
}

void CBasicabgAdapter::InitWPSProbeRequest()
{
    const auto wsc = ProbeRequestPlugin();
    if (!wsc)
        return;
    PROBE_REQUEST_ELEMENT probe;
    const KmmdlResult built = wsc->GetProbeRequestElements(probe.Element, &probe.Length);
    if (!SendToDriver(m_Driver, built, probe))
        TRACE_FAILURE("Failed to set probe request\n");
}

Reply CBasicabgAdapter::SetWPSIEInProbeRequest(const Request& request)
{
    const auto wsc = ProbeRequestPlugin();
    if (!wsc)
        return Reply::None();

    const bool on = request.Code() == RequestCode::EnableWPSIEInProbeRequest;
    PROBE_REQUEST_ELEMENT probe;
    const KmmdlResult built = wsc->UpdateProbeRequestElements(probe.Element, &probe.Length, CopyOf(request).data(), on);
    const OidResult result = SendToDriver(m_Driver, built, probe);
    if (!result)
        TRACE_FAILURE("Failed to set probe request in SetWPSIEInProbeRequest \n");
    return DriverOutcome(result);
}

} // namespace tavrix
