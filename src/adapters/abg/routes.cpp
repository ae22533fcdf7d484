#include "adapters/abg/request_families.h"
#include "adapters/route.h"

#include "base/lookup.h"

namespace tavrix {

Reply CBasicabgAdapter::HandleRequest(const Request& request)
{
    using Code = RequestCode;
    using Wsc = CKmmdlWscPluginIf;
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
        {Code::GetConnectionStatus, &Self::GetConnectionStatus},
        {Code::ApplyProfile, &Self::ApplyProfile},
        {Code::ApplyProfileB, &Self::ApplyProfile},

        // The driver's state
        {Code::GetCapabilities, &Self::GetCapabilities},
        {Code::GetProfileConnectionState, &Self::GetProfileConnectionState},
        {Code::GetCurrentBssid, &Self::QueryBytes<Oid::CurrentBssid, 6>},
        {Code::GetCurrentBssidB, &Self::QueryBytes<Oid::CurrentBssid, 6>},

        // Radio and power
        {Code::RadioOff, &Self::TurnRadioOff},
        {Code::RadioOn, &Self::TurnRadioOn},
        {Code::GetRadioSwitchMode, &Self::GetRadioSwitchMode},
        {Code::SetRadioSwitchMode, &Self::SetRadioSwitchMode, kRadioSwitchModeSize},
        {Code::GetHWRadioSwitchState, &Self::GetHWRadioSwitchState},
        {Code::GetPowerSource, &Self::QueryBytes<Oid::PowerSource, 12>},
        {Code::SetPowerSource, &Self::SetBytes<Oid::PowerSource, 12>, 12},
        {Code::GetPowerIndex, &Self::GetPowerIndex},
        {Code::SetPowerIndex, &Self::SetPowerIndexRequest, 4},
        {Code::GetIBSSTxPower, &Self::GetIBSSTxPower},
        {Code::GetIBSSTxPowerB, &Self::GetIBSSTxPowerB},
        {Code::SetIBSSTxPower, &Self::SetIBSSTxPower, 4},

        // Bands, rates and antennas
        {Code::GetChannelMask, &Self::GetChannelMask},
        {Code::SetRecommendedChannel, &Self::SetRecommendedChannel, sizeof(CHANNEL_MASK_RECORD)},
        {Code::GetWirelessMode, &Self::GetStored<&CBasicabgReg::GetWirelessMode>},
        {Code::SetWirelessMode, &Self::SetWirelessMode, 4},
        {Code::SetPreferredBand, &Self::SetAndStore<kPreferredBand>, 4},
        {Code::GetSupportedRates, &Self::GetSupportedRates},
        {Code::SetSupportedRates, &Self::SetSupportedRates, 4},
        {Code::GetAntennaDiversity, &Self::GetAntennaDiversity, kAntennaDiversitySize},
        {Code::SetAntennaDiversity, &Self::SetAntennaDiversity, kAntennaDiversitySize},
        {Code::SetTxAntenna, &Self::SetTxAntenna, 4},

        // Ad hoc networks
        {Code::CheckIbssAllowed, &Self::CheckIbssAllowed, sizeof(ProfileRecord)},
        {Code::GetDisableAdHoc, &Self::GetStored<&CBasicabgReg::GetDisableAdHoc>, 0, Capability::AdHocPolicy},
        {Code::SetDisableAdHoc, &Self::SetAndStore<kDisableAdHoc>, 4, Capability::AdHocPolicy},
        {Code::GetATIMWindow, &Self::GetATIMWindow, 4, Capability::AtimWindow},
        {Code::SetATIMWindow, &Self::SetAndStore<kAtimWindow>, 4, Capability::AtimWindow},
        {Code::GetIbssQos, &Self::QuerySwitch<Oid::IbssQos>, 0, Capability::IbssQos},
        {Code::SetIbssQos, &Self::SetAndStore<kIbssQos>, 4, Capability::IbssQos},

        // Other stored settings
        {Code::GetConnectionPriority, &Self::GetConnectionPriority},
        {Code::SetConnectionPriority, &Self::SetConnectionPriority, 4},
        {Code::GetScanWhenAssociated, &Self::GetStored<&CBasicabgReg::GetScanWhenAssociated>},
        {Code::SetScanWhenAssociated, &Self::SetScanWhenAssociated, 4},
        {Code::GetRoamAggressiveness, &Self::GetRoamAggressiveness, 4, Capability::RoamAggressiveness},
        {Code::SetRoamAggressiveness, &Self::SetAndStore<kRoamAggressiveness>, 4, Capability::RoamAggressiveness},
        {Code::Get11kEnable, &Self::GetStored<&CBasicabgReg::Get11kEnable>, 0, Capability::RadioMeasurement},
        {Code::Set11kEnable, &Self::SetAndStore<k11kEnable, uint16_t>, 2, Capability::RadioMeasurement},
        {Code::GetFixedLongPreamble, &Self::QuerySwitch<Oid::FixedLongPreamble>, 0, Capability::LongPreamble},
        {Code::SetFixedLongPreamble, &Self::SetAndStore<kFixedLongPreamble>, 4, Capability::LongPreamble},
        {Code::GetAckMode, &Self::QuerySwitch<Oid::AckMode>, 0, Capability::AckMode},
        {Code::SetAckMode, &Self::SetAndStore<kAckMode>, 4, Capability::AckMode},
        {Code::SetPacketBurst, &Self::SetAndStore<kPacketBurst>, 4},
        {Code::SetCtsToItself, &Self::SetAndStore<kCtsToItself>, 4},
        {Code::SetWevEnabled, &Self::SetWevEnabled, 4},

        // The exclusion list
        {Code::GetExcludeEnable, &Self::GetExcludeEnable},
        {Code::SetExcludeEnable, &Self::SetExcludeEnable, 1},
        {Code::GetExcludeList, &Self::GetExcludeList},
        {Code::GetExcludedCount, &Self::GetExcludedCount},
        {Code::SetExcludeEntry112, &Self::SetExcludeEntry112, kExcludeEntrySize},
        {Code::SetExcludeEntry113, &Self::SetExcludeEntry113, kExcludeEntrySize},
        {Code::SetExcludeList114, &Self::SetExcludeList114},

        // Statistics
        {Code::GetOrdinalsRaw, &Self::GetOrdinalsRaw},
        {Code::GetOrdinalsA, &Self::GetOrdinalsA, 4},
        {Code::GetOrdinalsB, &Self::GetOrdinalsB},
        {Code::GetOrdinalsC, &Self::GetOrdinalsC},
        {Code::SetOrdinals, &Self::SetBytes<Oid::Ordinals, 0>},
        {Code::GetLinkQuality, &Self::GetLinkQuality},
        {Code::GetStatistics, &Self::GetStatistics},
        {Code::GetDot11Statistics, &Self::GetDot11Statistics},
        {Code::GetNoiseLevel, &Self::GetNoiseLevel},
        {Code::SetNoisePeriod, &Self::SetNoisePeriod, 4},
        {Code::ProcessISVSnifferState, &Self::ProcessISVSnifferState},
        {Code::GetDiagnostics051, &Self::QueryDiagnostics<Oid::Diagnostics051, 4>},
        {Code::GetDiagnostics052, &Self::QueryDiagnostics<Oid::Diagnostics052, 24>},
        {Code::GetDiagnostics053, &Self::QueryDiagnostics<Oid::Diagnostics053, 3>},
        {Code::ShowDiagnosticsSent, &Self::ShowDiagnosticsSent},

        // The driver's private values
        {Code::GetDriverParam003, &Self::QueryBytes<Oid::DriverParam003, 8>},
        {Code::SetDriverParam003, &Self::SetBytes<Oid::DriverParam003, 8>, 8},
        {Code::GetDriverParam004, &Self::QueryBytes<Oid::DriverParam004, 2>},
        {Code::GetDriverParam005, &Self::QueryBytes<Oid::DriverParam005, 16>},
        {Code::GetDriverParam006, &Self::GetDriverParam006},
        {Code::GetDriverParam006B, &Self::GetDriverParam006},
        {Code::GetDriverParam00B, &Self::QueryBytes<Oid::DriverParam00B, 4>},
        {Code::SetDriverParam00B, &Self::SetFrameLimit<Oid::DriverParam00B>, 4},
        {Code::SetDriverParam00C, &Self::SetBytes<Oid::DriverParam00C, 4>, 4},
        {Code::GetDriverParam014, &Self::GetDriverParam014},
        {Code::GetDriverParam015, &Self::GetDriverParam015},
        {Code::SetDriverParam018, &Self::SetDriverParam018Request, 2},
        {Code::SendDriverAction01C, &Self::SendDriverAction01C},
        {Code::GetDriverParam01E, &Self::QueryBytes<Oid::DriverParam01E, 4>},
        {Code::SetDriverParam01E, &Self::SetFrameLimit<Oid::DriverParam01E>, 4},
        {Code::GetDriverParam021, &Self::QueryBytes<Oid::DriverParam021, 4>},
        {Code::GetDriverParam055, &Self::GetDriverParam055},
        {Code::SetDriverParam117, &Self::SetDriverParam117, 1, Capability::RadioMeasurement},

        // Plug-ins and simple config
        {Code::GetPluginState, &Self::GetPluginState},
        {Code::EnableWPSIEInProbeRequest, &Self::SetWPSIEInProbeRequest},
        {Code::DisableWPSIEInProbeRequest, &Self::SetWPSIEInProbeRequest},
        {Code::GetWSCNetworkList, &Self::GetWSCNetworkList},
        {Code::GetWSCRegistrars, &Self::GetWSCRegistrars},
        {Code::GetWSCEnrollees, &Self::GetWSCEnrollees},
        {Code::GetWSCStatusRecord, &Self::GetWSCStatusRecord},
        {Code::GetWSCConfigData, &Self::GetWSCConfigData},
        {Code::StartWSCRegistration, &Self::StartWSCRegistration, Wsc::kStartContextSize},
        {Code::StartWSCRegistrar, &Self::StartWSCRegistrar},
        {Code::StartWSCRegistrarDiscovery, &Self::StartWSCRegistrarDiscovery, Wsc::kDiscoveryRecordSize},
        {Code::CancelWSCEnrollee, &Self::CancelWSCEnrollee},
        {Code::SetRegistrarConfigData, &Self::SetRegistrarConfigData, Wsc::kProfileSize},
        {Code::SendWSCFlagPair, &Self::SendWSCFlagPair, 2},
        {Code::SendWSCFlag, &Self::SendWSCFlag, 1},

        // Voice
        {Code::QosAddStream, &Self::ServeQos<&QosRequest::AddStream>, sizeof(QOS_ADD_REQUEST)},
        {Code::QosDeleteStream, &Self::ServeQos<&QosRequest::DeleteStream>, 1},
        {Code::QosAddRawStream, &Self::ServeQos<&QosRequest::AddRawStream>, sizeof(QOS_RAW_REQUEST)},
        {Code::QosRenegotiateStream, &Self::ServeQos<&QosRequest::RenegotiateStream>, sizeof(QOS_RENEGOTIATE_REQUEST)},
        {Code::VowGetFeatureSupport, &Self::ProcessVOWGetFeatureSupport},
        {Code::VowDlsRegister, &Self::ProcessVOWCommand, 12},
        {Code::VowDlsUnregister, &Self::ProcessVOWCommand, 6},
        {Code::VowStartSnifferStats, &Self::ProcessVOWCommand, 12},
        {Code::VowStopSnifferStatsPair, &Self::ProcessVOWCommand, 12},
        {Code::VowStopSnifferStatsAll, &Self::ProcessVOWCommand},
        {Code::VowSetSnifferBandChannel, &Self::ProcessVOWCommand, 8},
        {Code::VowSetNmprStats, &Self::ProcessVOWCommand, 12},
        {Code::VowSetNmprClockSync, &Self::ProcessVOWCommand, 8},
    };

    auto reply = Serve(*this, kRoutes, request);
    return reply ? std::move(*reply) : HandleDefaultRequest(request);
}

Status CBasicabgAdapter::GetLastErrorStatus(const OidResult& result) const
{
    constexpr Mapping<DWORD, Status> kStatuses[] = {
        {1, Status::DriverRejected},   {5, Status::DriverRefused}, {18, Status::DriverRefused},
        {6, Status::InvalidParameter}, {7, Status::NotSupported},
    };
    return Lookup(kStatuses, result.Error()).value_or(Status::GeneralFailure);
}

} // namespace tavrix
