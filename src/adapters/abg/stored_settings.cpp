// The settings that are kept in the registry, so that the driver finds them again at its next start.

#include "adapters/abg/abg_adapter.h"

#include "base/lookup.h"

namespace tavrix {
namespace {

using Converted = std::optional<uint32_t>;
using enum DriverSetting::Stores;

constexpr Mapping<uint32_t, uint32_t> kConnectionPriorities[] = {{1, 2}, {2, 3}, {3, 1}, {4, 0}};
constexpr Mapping<uint32_t, uint32_t> kEventLogLevels[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}};

Converted IsOne(uint32_t value)
{
    return value == 1;
}

Converted IsNotZero(uint32_t value)
{
    return value != 0;
}

Converted ToPreferredBand(uint32_t band)
{
    constexpr Mapping<uint32_t, uint32_t> kBands[] = {{1, 1}, {2, 0}};
    constexpr uint32_t kNoPreference = 2;
    return Lookup(kBands, band).value_or(kNoPreference);
}

Converted ToAdHocPolicy(uint32_t policy)
{
    constexpr Mapping<uint32_t, uint32_t> kPolicies[] = {{1, 0}, {2, 1}, {3, 2}};
    return Lookup(kPolicies, policy);
}

Converted ToAtimWindow(uint32_t setting)
{
    constexpr uint32_t kShortWindow = 3;
    return Lookup(kAtimWindows, setting).value_or(kShortWindow);
}

Converted ToAggressiveness(uint32_t level)
{
    return ToRoamLevel(level);
}

// The value goes back even when it is only the default, in data as long as the request's.
Reply SettingOrDefault(const Request& request, StoredSetting setting, Status unreadable)
{
    const ByteWriter data = ByteWriter().Write(setting.value).WriteBytes(Clip(request.Data(), sizeof(setting.value)));
    return Reply::Success(data.Written()).WithStatus(setting.succeeded ? Status::Success : unreadable);
}

} // namespace

const DriverSetting kPreferredBand = {Oid::PreferredBand, ToPreferredBand, &CBasicabgReg::SetPrefBand, Requested,
                                      kGeneralStoreFailure};
const DriverSetting kPacketBurst = {Oid::PacketBurst, IsOne, &CBasicabgReg::SetPropPacketBurstEnabled, Sent,
                                    kGeneralStoreFailure};
const DriverSetting kCtsToItself = {Oid::CtsToItself, IsOne, &CBasicabgReg::SetCtsToItself, Sent, kGeneralStoreFailure};
const DriverSetting kDisableAdHoc = {Oid::DisableAdHoc, ToAdHocPolicy, &CBasicabgReg::SetDisableAdHoc, Requested,
                                     kGeneralStoreFailure};
const DriverSetting k11kEnable = {Oid::Enable11k, IsOne, &CBasicabgReg::Set11kEnable, Sent,
                                  Flagged(Status::SettingNotStored)};
const DriverSetting kFixedLongPreamble = {Oid::FixedLongPreamble, IsNotZero, &CBasicabgReg::SetFixedLongPreamble, Sent,
                                          Flagged(Status::LongPreambleNotStored)};
const DriverSetting kAtimWindow = {Oid::AtimWindow, ToAtimWindow, &CBasicabgReg::SetRecommendedATIMWindow, Sent,
                                   Flagged(Status::AtimWindowNotStored)};
const DriverSetting kRoamAggressiveness = {Oid::RoamAggressiveness, ToAggressiveness,
                                           &CBasicabgReg::SetRoamAggressiveness, Requested,
                                           Flagged(Status::RoamAggressivenessNotStored)};
const DriverSetting kIbssQos = {Oid::IbssQos, IsNotZero, &CBasicabgReg::SetIbssQosEnabled, Requested,
                                Flagged(Status::IbssQosNotStored)};
const DriverSetting kAckMode = {Oid::AckMode, IsNotZero, &CBasicabgReg::SetAckMode, Requested,
                                Flagged(Status::AckModeNotStored)};

Reply CBasicabgAdapter::ApplySetting(const DriverSetting& setting, uint32_t value)
{
    const auto sent = setting.toDriver(value);
    if (!sent)
        return Reply::Failure(Status::InvalidRequest);
    if (const OidResult result = m_Driver.Set(setting.oid, *sent); !result)
        return DriverFailure(result);
    return setting.notStored.Unless((Settings().*setting.store)(setting.stores == Sent ? *sent : value));
}

bool CBasicabgAdapter::SetATIMWindowDefault(uint32_t setting)
{
    return ApplySetting(kAtimWindow, setting).StatusWord() == Status::Success;
}

Reply CBasicabgAdapter::GetATIMWindow(const Request& request)
{
    return SettingOrDefault(request, Settings().GetRecommendedATIMWindow(), Status::AtimWindowUnreadable);
}

Reply CBasicabgAdapter::GetRoamAggressiveness(const Request& request)
{
    return SettingOrDefault(request, Settings().GetRoamAggressiveness(), Status::RoamAggressivenessUnreadable);
}

Reply CBasicabgAdapter::GetConnectionPriority(const Request&)
{
    return Reply::Value(m_ConnectionPriority);
}

Reply CBasicabgAdapter::SetConnectionPriority(const Request& request)
{
    const auto priority = request.As<uint32_t>();
    const auto sent = Lookup(kConnectionPriorities, priority);
    if (!sent)
        return Reply::Failure(Status::InvalidRequest);
    if (const OidResult result = m_Driver.Set(Oid::ConnectionPriority, *sent); !result)
        return DriverFailure(result);
    m_ConnectionPriority = priority;
    return kGeneralStoreFailure.Unless(Settings().SetConnectionPriority(priority));
}

Reply CBasicabgAdapter::SetScanWhenAssociated(const Request& request)
{
    const auto value = request.As<uint32_t>();
    if (const OidResult result = m_Driver.Set(Oid::ScanWhenAssociated, value); !result)
        return DriverFailure(result);
    if (!Settings().SetScanWhenAssociated(value))
        return Reply::Failure(Status::ScanWhenAssociatedNotStored).WithFlag(1);
    return Reply::Success().WithFlag(request.Flag());
}

// Stored also when the driver refuses it now.
Reply CBasicabgAdapter::SetWevEnabled(const Request& request)
{
    const auto enable = Lookup(kEventLogLevels, request.As<uint32_t>());
    if (!enable)
        return Reply::Failure(Status::InvalidParameter);
    const OidResult result = m_Driver.Set(Oid::WevEnabled, *enable);
    if (!Settings().SetWevEnabled(*enable))
        return Reply::Failure(Status::EventLoggingNotStored).WithFlag(1);
    return DriverOutcome(result);
}

} // namespace tavrix
