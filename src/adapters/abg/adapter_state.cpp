// What the adapter knows of its driver: the capabilities and the state of the association.

#include "adapters/abg/abg_adapter.h"

#include "base/thread.h"
#include "base/trace.h"

namespace tavrix {
namespace {

struct DRIVER_CAPABILITIES {
    uint32_t Reserved[2];
    uint32_t Features;
    uint32_t Word12;
    uint32_t Word16;
    uint32_t Word20;
    uint32_t Bands;
    uint32_t Modes24;
};
static_assert(sizeof(DRIVER_CAPABILITIES) == 32 && offsetof(DRIVER_CAPABILITIES, Bands) == 24);

// Neighbouring bits of one of the driver's words that become neighbouring entries.
struct CapabilityRun {
    uint32_t DRIVER_CAPABILITIES::*word;
    unsigned firstBit;
    unsigned firstEntry;
    unsigned count = 1;
};

constexpr CapabilityRun kCapabilityRuns[] = {
    {&DRIVER_CAPABILITIES::Features, 0, 0, 8}, {&DRIVER_CAPABILITIES::Features, 8, 10, 14},
    {&DRIVER_CAPABILITIES::Features, 22, 44},  {&DRIVER_CAPABILITIES::Word12, 0, 28},
    {&DRIVER_CAPABILITIES::Word12, 1, 30},     {&DRIVER_CAPABILITIES::Word12, 2, 32},
    {&DRIVER_CAPABILITIES::Word16, 0, 33},     {&DRIVER_CAPABILITIES::Word16, 1, 36, 2},
    {&DRIVER_CAPABILITIES::Word20, 0, 38, 2},
};
constexpr unsigned kEntriesAlwaysSet[] = {8, 9, 24, 25, 26, 27, 29, 34, 35};

constexpr uint32_t kDualBand = 0x1;
constexpr uint32_t kBand24Only = 0x2;
constexpr uint32_t kBand52Only = 0x4;
constexpr uint32_t kMode11b = 0x1;
constexpr uint32_t kMode11g = 0x2;
constexpr uint32_t kModes11bg = 0x4;

// Bits of the driver's status word.
constexpr uint16_t kStatusInitialised = 0x1;
constexpr uint16_t kStatusLinkUp = 0x20;
constexpr uint16_t kStatusSearching = 0x40;
constexpr uint16_t kStatusNetworkChosen = 0x80;
constexpr uint16_t kStatusRadioOff = 0x100;

constexpr DWORD kStatusSettleMs = 30;

CAPABILITY_RECORD ToCapabilities(const DRIVER_CAPABILITIES& driver)
{
    CAPABILITY_RECORD record{};
    for (const CapabilityRun& run : kCapabilityRuns) {
        for (unsigned step = 0; step < run.count; ++step)
            record.Entries[run.firstEntry + step] = driver.*run.word >> (run.firstBit + step) & 1;
    }
    for (const unsigned entry : kEntriesAlwaysSet)
        record.Entries[entry] = 1;

    record.Entries[ToNumber(Capability::Mode11a)] = (driver.Bands & (kDualBand | kBand52Only)) != 0;
    if (driver.Bands & (kDualBand | kBand24Only)) {
        const uint32_t modes = driver.Modes24;
        record.Entries[ToNumber(Capability::Mode11b)] = (modes & (kModes11bg | kMode11b)) != 0;
        record.Entries[ToNumber(Capability::Mode11g)] =
            (modes & kModes11bg) || (modes & (kMode11b | kMode11g)) == kMode11g;
    }
    return record;
}

AssociationState StateWithoutNetwork(uint16_t status)
{
    if (status & kStatusRadioOff)
        return AssociationState::RadioOff;
    if (status & kStatusSearching)
        return AssociationState::Searching;
    return status & kStatusInitialised ? AssociationState::Initialised : AssociationState::Idle;
}

} // namespace

Status CBasicabgAdapter::QueryCapabilities()
{
    const OidResult result = m_Driver.Query(Oid::Capabilities, sizeof(DRIVER_CAPABILITIES));
    if (!result)
        return GetLastErrorStatus(result);
    m_Capabilities = ToCapabilities(result.As<DRIVER_CAPABILITIES>());
    return Status::Success;
}

std::optional<uint16_t> CBasicabgAdapter::QueryStatusWord() const
{
    const OidResult result = m_Driver.Query(Oid::AssociationStatus, sizeof(uint16_t));
    return result ? std::optional(result.As<uint16_t>()) : std::nullopt;
}

bool CBasicabgAdapter::QueryLinkUp() const
{
    return (QueryStatusWord().value_or(0) & kStatusLinkUp) != 0;
}

void CBasicabgAdapter::SetAssociationStatus()
{
    Pause(kStatusSettleMs);
    const auto status = QueryStatusWord();
    if (!status) {
        m_AssociationState = AssociationState::Idle;
        return;
    }

    TRACE_INFO("SetAssociationStatus() WIFI status = %04X\n", *status);
    if (!(*status & kStatusNetworkChosen)) {
        m_AssociationState = StateWithoutNetwork(*status);
    } else if (!(*status & kStatusLinkUp)) {
        m_AssociationState = AssociationState::Associating;
    } else if (GetCurrentProfileFromDriver() == NetworkKind::Infrastructure) {
        TRACE_INFO("BSS mode\n");
        m_AssociationState = AssociationState::Infrastructure;
    } else {
        TRACE_INFO("IBSS mode\n");
        m_AssociationState = AssociationState::AdHoc;
    }
}

std::optional<NetworkKind> CBasicabgAdapter::GetCurrentProfileFromDriver() const
{
    const OidResult result = m_Driver.Query(Oid::CurrentProfile, sizeof(DRIVER_PROFILE));
    return result ? std::optional(result.As<DRIVER_PROFILE>().Kind) : std::nullopt;
}

Reply CBasicabgAdapter::GetCapabilities(const Request&)
{
    const Status status = QueryCapabilities();
    return status == Status::Success ? Reply::Value(m_Capabilities) : Reply::Failure(status);
}

Reply CBasicabgAdapter::GetProfileConnectionState(const Request&)
{
    return Reply::Value(m_AssociationState);
}

} // namespace tavrix
