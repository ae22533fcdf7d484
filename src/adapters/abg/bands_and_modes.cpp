// Where the adapter may operate: channels, bands, wireless modes and ad hoc networks.

#include "adapters/abg/abg_adapter.h"

#include "adapters/abg/driver_event_codes.h"
#include "base/trace.h"

namespace tavrix {
namespace {

enum class DriverBand : uint8_t { Band24 = 0, Band52 = 1, Mixed = 2 };

struct DRIVER_CHANNELS {
    uint8_t Channel24;
    uint8_t Channel52;
    DriverBand Band;
};
static_assert(sizeof(DRIVER_CHANNELS) == 3);

struct WirelessMode {
    uint32_t mode;
    std::array<uint8_t, 2> driverCode;
    std::optional<Capability> needs[2] = {};
};

constexpr uint32_t kMode11aOnly = 1;
constexpr uint32_t kModesNeverSupported[] = {6, 7};
constexpr WirelessMode kWirelessModes[] = {
    {kMode11aOnly, {1, 1}, {Capability::Mode11a}},
    {2, {0, 0}, {Capability::Mode11b}},
    {3, {1, 0}, {Capability::Mode11g}},
    {4, {1, 2}, {Capability::Mode11a, Capability::Mode11g}},
    {5, {2, 0}, {Capability::Mode11g}},
    {8, {2, 2}},
};

enum class AdHocPolicy : uint32_t { Allowed = 1, EncryptedOnly = 2, Disabled = 3 };

constexpr char kModelWithout11aAdHoc[] = "PCI\\VEN_1A2B&DEV_3C4D&SUBSYS_00011A2B";

bool PolicyAllows(AdHocPolicy policy, ProfileCipher cipher)
{
    return policy == AdHocPolicy::Allowed || (policy == AdHocPolicy::EncryptedOnly && cipher != ProfileCipher::None);
}

} // namespace

Reply CBasicabgAdapter::GetChannelMask(const Request&)
{
    const auto channels = Settings().GetChannelMasks();
    return channels ? Reply::Value(*channels) : Reply::Failure(Status::ChannelMasksUnreadable);
}

Reply CBasicabgAdapter::SetRecommendedChannel(const Request& request)
{
    const auto channels = request.As<CHANNEL_MASK_RECORD>();
    const DRIVER_CHANNELS sent = {
        static_cast<uint8_t>(channels.RecommendedChannel24), static_cast<uint8_t>(channels.RecommendedChannel52),
        static_cast<DriverBand>(std::min<uint32_t>(channels.RecommendedBand, ToNumber(DriverBand::Mixed)))};
    if (const OidResult result = m_Driver.Set(Oid::RecommendedChannel, sent); !result)
        return DriverFailure(result);
    return Reply::SuccessIf(Settings().SetRecommendedChannel(channels), Status::RecommendedChannelNotStored);
}

Status CBasicabgAdapter::SetBandType(ProfileBand band)
{
    DriverBand sent = DriverBand::Mixed;
    if (band == ProfileBand::Second) {
        TRACE_INFO("CBasicabgAdapter::SetBandType 5.2GHz Band.");
        sent = DriverBand::Band52;
    } else if (band == ProfileBand::First) {
        TRACE_INFO("CBasicabgAdapter::SetBandType 2.4GHz Band.");
        sent = DriverBand::Band24;
    } else {
        TRACE_INFO("CBasicabgAdapter::SetBandType Mixed Band.");
    }

    const OidResult result = m_Driver.Set<uint32_t>(Oid::BandType, ToNumber(sent));
    if (result)
        return Status::Success;
    TRACE_FAILURE("CBasicabgAdapter::SetBandType failed");
    return GetLastErrorStatus(result);
}

Reply CBasicabgAdapter::SetWirelessMode(const Request& request)
{
    const auto mode = request.As<uint32_t>();
    const auto row = std::ranges::find(kWirelessModes, mode, &WirelessMode::mode);
    if (row == std::end(kWirelessModes))
        return Reply::Failure(std::ranges::count(kModesNeverSupported, mode) ? Status::NotSupported
                                                                             : Status::InvalidRequest);
    if (std::ranges::any_of(row->needs, [this](auto needed) { return needed && !HasCapability(*needed); }))
        return Reply::Failure(Status::NotSupported);

    if (const OidResult result = m_Driver.Set(Oid::WirelessMode, row->driverCode); !result)
        return DriverFailure(result);
    return kGeneralStoreFailure.Unless(Settings().SetWirelessMode(mode));
}

Reply CBasicabgAdapter::CheckIbssAllowed(const Request& request)
{
    const auto reject = [this](uint32_t messageId, const char* text) {
        EvTraceString(TraceLevel::LogFailure, messageId, text);
        PulseNamedEvent(kIbssRejectedEventName);
        PulseProviderEvent(ProviderEvent::IbssRejected);
        return Reply::Value<uint16_t>(false);
    };

    const Wiped<ProfileRecord> profile(request.Data());
    if (profile->OpMode == ProfileOpMode::AdHoc) {
        if (HasCapability(Capability::AdHocPolicy) &&
            !PolicyAllows(AdHocPolicy{Settings().GetDisableAdHoc().value}, profile->WepAlgorithm))
            return reject(kIbssPolicyMessageId, "IBSS profile rejected due to policy.");
        if (Contains(m_Record.pnpInstanceId, kModelWithout11aAdHoc) &&
            Settings().GetWirelessMode().value == kMode11aOnly)
            return reject(kIbssSkuMessageId, "IBSS profile rejected due to sku.");
    }
    return Reply::Value<uint16_t>(true);
}

} // namespace tavrix
