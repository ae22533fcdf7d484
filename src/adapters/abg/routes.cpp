#include "adapters/abg/abg_adapter.h"
#include "adapters/route.h"

namespace tavrix {

Reply CBasicabgAdapter::HandleRequest(const Request& request)
{
    using Code = RequestCode;
    using Self = CBasicabgAdapter;
    static constexpr Route<Self> kRoutes[] = {
        // Every adapter's
        {Code::Unsupported3, &Self::RejectUnsupportedRequest},
        {Code::Unsupported19, &Self::RejectUnsupportedRequest},
        {Code::GetPermanentAddress, &Self::GetPermanentAddress},
        {Code::GetCurrentAddress, &Self::GetCurrentAddress},
        {Code::GetLinkSpeed, &Self::GetLinkSpeed},
        {Code::GetEventCounters, &Self::GetEventCounters},
        {Code::GetAdapterType, &Self::GetAdapterType},
        {Code::GetStatusFlagA, &Self::GetStatusFlagA},
        {Code::GetStatusFlagB, &Self::GetStatusFlagB},
        {Code::SetStatusFlagB, &Self::SetStatusFlagB, 1},
        {Code::GetConnectionState, &Self::GetConnectionState},
        {Code::GetRadioState, &Self::GetRadioState},
        {Code::SetEventMask, &Self::SetEventMask, 8},
        {Code::QueryTcpipSettings, &Self::QueryTcpipSettings},
        {Code::QueryTcpipV6Settings, &Self::QueryTcpipV6Settings},
        {Code::CheckTcpipBinding, &Self::CheckTcpipBinding},
        {Code::RenewIpAddress, &Self::RenewIpAddress},

        // Scanning
        {Code::RequestScan, &Self::RequestScan},
        {Code::GetScanResults, &Self::GetScanResults},
        {Code::GetScanListInUse, &Self::GetScanListInUse},
        {Code::GetScanListData, &Self::GetScanListData},
        {Code::GetScanListCount, &Self::RefreshAndCountScanList},

        // Profiles

        // Driver settings

        // Plug-ins and simple config
        {Code::GetPluginState, &Self::GetPluginState},

        // Voice
    };

    auto reply = Serve(*this, kRoutes, request);
    return reply ? std::move(*reply) : HandleDefaultRequest(request);
}

Status CBasicabgAdapter::GetLastErrorStatus(const OidResult& result) const
{
    struct Mapping {
        DWORD error;
        Status status;
    };
    constexpr Mapping kMappings[] = {
        {1, Status::DriverRejected},   {5, Status::DriverRefused}, {18, Status::DriverRefused},
        {6, Status::InvalidParameter}, {7, Status::NotSupported},
    };
    const auto mapping = std::ranges::find(kMappings, result.Error(), &Mapping::error);
    return mapping != std::end(kMappings) ? mapping->status : Status::GeneralFailure;
}

} // namespace tavrix
