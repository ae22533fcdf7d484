#include "adapters/abg/abg_adapter.h"

#include "base/lookup.h"
#include "base/thread.h"
#include "base/trace.h"

namespace tavrix {
namespace {

// Clients count the power index from 1, the driver from 0.
constexpr uint32_t kHighestPowerIndex = 7;
constexpr uint32_t kRadioOffPowerIndex = 6;
// What a radio comes on with when neither the user nor the registry names an index.
constexpr uint32_t kDefaultPowerIndex = 1;

struct POWER_INDEX_RECORD {
    uint32_t Highest;
    uint32_t Index;
};
static_assert(sizeof(POWER_INDEX_RECORD) == 8);

struct IBSS_TX_POWER {
    uint16_t Reserved;
    int16_t Percent;
};
static_assert(sizeof(IBSS_TX_POWER) == 4);

// Each level reaches up to its percentage.
constexpr Mapping<uint32_t, int16_t> kIbssTxPowers[] = {{1, 1}, {2, 25}, {3, 50}, {4, 75}, {5, 100}};

struct RADIO_SWITCH_MODE {
    uint32_t Enabled;
    uint32_t Manual;
};
static_assert(sizeof(RADIO_SWITCH_MODE) == kRadioSwitchModeSize);

constexpr uint8_t kAcLineOnline = 1;
constexpr DWORD kRadioSwitchOffPauseMs = 100;

bool IsPowerIndex(uint32_t index)
{
    return index >= 1 && index <= kHighestPowerIndex;
}

bool KeepsTheRadioOn(uint32_t index)
{
    return IsPowerIndex(index) && index != kRadioOffPowerIndex;
}

uint32_t ToIbssTxPowerLevel(int16_t percent)
{
    const auto reaches = [percent](const auto& level) { return percent <= level.to; };
    return std::ranges::find_if(std::begin(kIbssTxPowers), std::end(kIbssTxPowers) - 1, reaches)->from;
}

} // namespace

void CBasicabgAdapter::ProcessPowerSourceEvent()
{
    SYSTEM_POWER_STATUS power{};
    const bool isKnown = GetSystemPowerStatus(&power);
    const POWER_SOURCE_RECORD source = {power.ACLineStatus == kAcLineOnline, power.BatteryLifePercent,
                                        power.BatteryFullLifeTime, power.BatteryLifeTime};
    if (!isKnown || !m_Driver.Set(Oid::PowerSource, source))
        TRACE_FAILURE("Failed to set power source\n");
}

OidResult CBasicabgAdapter::SetPowerIndex(uint32_t index)
{
    OidResult result = m_Driver.Set(Oid::PowerIndex, index - 1);
    // The driver starts with the class key's index, which is also what the radio comes back on with.
    if (result && index != kRadioOffPowerIndex)
        Settings().SetPowerIndex(index - 1);
    return result;
}

// The user's choice; else the index in force before the radio went off, which the class key keeps.
uint32_t CBasicabgAdapter::RadioOnPowerIndex() const
{
    const CBasicabgReg settings = Settings();
    for (const uint32_t index : {settings.GetAppPowerIndex().value, settings.GetPowerIndex().value}) {
        if (KeepsTheRadioOn(index))
            return index;
    }
    return kDefaultPowerIndex;
}

Status CBasicabgAdapter::QueryPowerIndex(uint32_t& index) const
{
    const OidResult result = m_Driver.Query(Oid::PowerIndex, sizeof(uint32_t));
    if (!result)
        return GetLastErrorStatus(result);
    index = result.As<uint8_t>() + 1;
    return IsPowerIndex(index) ? Status::Success : Status::DriverDataOutOfRange;
}

Reply CBasicabgAdapter::GetPowerIndex(const Request&)
{
    POWER_INDEX_RECORD power = {kHighestPowerIndex, 0};
    const Status status = QueryPowerIndex(power.Index);
    return status == Status::Success ? Reply::Value(power) : Reply::Failure(status);
}

// The user's choice is kept whatever the driver says: it is sent again whenever the radio comes on.
Reply CBasicabgAdapter::SetPowerIndexRequest(const Request& request)
{
    const auto index = request.As<uint32_t>();
    if (!IsPowerIndex(index))
        return Reply::Failure(Status::InvalidRequest);
    const bool choiceStored = Settings().SetAppPowerIndex(index);
    if (const OidResult result = m_Driver.Set(Oid::PowerIndex, index - 1); !result)
        return DriverFailure(result);
    return Flagged(Status::PowerIndexNotStored).Unless(Settings().SetPowerIndex(index - 1) && choiceStored);
}

Reply CBasicabgAdapter::TurnRadioOff(const Request&)
{
    return SwitchRadio(false, kRadioOffPowerIndex);
}

Reply CBasicabgAdapter::TurnRadioOn(const Request&)
{
    return SwitchRadio(true, RadioOnPowerIndex());
}

// A refused index leaves the radio as it was, and the registry saying so.
Reply CBasicabgAdapter::SwitchRadio(bool on, uint32_t index)
{
    if (const OidResult sent = SetPowerIndex(index); !sent)
        return DriverFailure(sent);
    Settings().SetAdapterState(on);
    return SetRadioState(on);
}

// A driver that does not tell its index may still hold the radio-off one.
bool CBasicabgAdapter::DriverKeepsTheRadioOn() const
{
    uint32_t index = 0;
    return QueryPowerIndex(index) == Status::Success && KeepsTheRadioOn(index);
}

// The driver's own index is left alone unless the user chose one or the radio may have been left off.
void CBasicabgAdapter::RestorePowerState()
{
    if (Settings().GetAppPowerIndex().value != 0 || !DriverKeepsTheRadioOn())
        SetPowerIndex(RadioOnPowerIndex());
    Settings().SetAdapterState(true);
}

Reply CBasicabgAdapter::GetIBSSTxPower(const Request&)
{
    const OidResult result = m_Driver.Query(Oid::IbssTxPower, sizeof(IBSS_TX_POWER));
    return result ? Reply::Value(ToIbssTxPowerLevel(result.As<IBSS_TX_POWER>().Percent)) : DriverFailure(result);
}

Reply CBasicabgAdapter::GetIBSSTxPowerB(const Request&)
{
    const OidResult result = m_Driver.Query(Oid::IbssTxPower, sizeof(IBSS_TX_POWER));
    return result ? Reply::Value<int32_t>(result.As<IBSS_TX_POWER>().Percent) : DriverFailure(result);
}

Reply CBasicabgAdapter::SetIBSSTxPower(const Request& request)
{
    const auto level = request.As<uint32_t>();
    const auto percent = Lookup(kIbssTxPowers, level);
    if (!percent)
        return Reply::Failure(Status::InvalidRequest);
    if (const OidResult result = m_Driver.Set(Oid::IbssTxPower, IBSS_TX_POWER{0, *percent}); !result)
        return DriverFailure(result);
    return kGeneralStoreFailure.Unless(Settings().SetIBSSTxPower(level));
}

Reply CBasicabgAdapter::GetRadioSwitchMode(const Request&)
{
    const RadioSwitchMode mode = Settings().GetRadioSwitchMode().value_or(RadioSwitchMode{});
    return Reply::Value(RADIO_SWITCH_MODE{mode.radioEnabled, mode.manualSwitch});
}

Reply CBasicabgAdapter::SetRadioSwitchMode(const Request& request)
{
    const auto mode = request.As<RADIO_SWITCH_MODE>();
    return Flagged(Status::SettingNotStored).Unless(Settings().SetRadioSwitchMode(mode.Enabled, mode.Manual));
}

bool CBasicabgAdapter::QueryHWRadioSwitch() const
{
    const OidResult result = m_Driver.Query(Oid::HardwareRadioSwitch, sizeof(uint16_t));
    return !result || result.As<uint16_t>() != 0;
}

Reply CBasicabgAdapter::GetHWRadioSwitchState(const Request& request)
{
    if (!HasCapability(Capability::HardwareRadioSwitch)) {
        TRACE_INFO("CBasicabgAdapter::GetHWRadioSwitchState - Hardware radio switch not supported!");
        return Reply::Failure(Status::NotSupported);
    }

    const OidResult result = m_Driver.Query(Oid::HardwareRadioSwitch, sizeof(uint16_t));
    if (result && result.As<uint8_t>() == 1)
        return Reply::Value(true);
    if (result) {
        TRACE_INFO("CBasicabgAdapter::GetHWRadioSwitchState - Driver reports radio switch OFF %lu",
                   DWORD{ToNumber(request.StatusWord())});
        Pause(kRadioSwitchOffPauseMs);
    } else {
        TRACE_SEVERE("CBasicabgAdapter::GetHWRadioSwitchState - DeviceIoCtrlQ17NDIS failed (%lu)",
                     DWORD{ToNumber(GetLastErrorStatus(result))});
    }
    TRACE_SEVERE("CBasicabgAdapter::GetHWRadioSwitchState - Radio is either OFF or there were errors.");
    return result ? Reply::Value(false) : DriverFailure(result);
}

} // namespace tavrix
