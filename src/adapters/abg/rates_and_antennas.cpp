#include "adapters/abg/abg_adapter.h"

#include "base/lookup.h"
#include "base/trace.h"

namespace tavrix {
namespace {

// The client's bit of each rate that the driver reports on.
constexpr uint32_t kRateBits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x200, 0x400, 0x800, 0x1000};

struct DRIVER_RATES {
    uint16_t Flags[std::size(kRateBits)];
    uint8_t Unused[10];
};
static_assert(sizeof(DRIVER_RATES) == 34);

constexpr size_t kModulationCount = 3; // 802.11a, b and g.
constexpr uint32_t kSelectSecondColumn = 1;
constexpr uint32_t kSelectOverride = 2;
constexpr uint32_t kHighestDiversity = 3;

struct ANTENNA_DIVERSITY {
    uint32_t Values[kModulationCount][2];
    uint32_t Selector;
};
static_assert(sizeof(ANTENNA_DIVERSITY) == kAntennaDiversitySize);

struct DRIVER_DIVERSITY {
    uint32_t Values[kModulationCount];
    uint32_t Selected;
};
static_assert(sizeof(DRIVER_DIVERSITY) == 16);

// The antenna requests read the driver's errors in a way of their own.
Reply DiversityFailure(const OidResult& result, Status noAntenna)
{
    const Mapping<DWORD, Status> statuses[] = {
        {2, noAntenna}, {5, Status::InvalidRequest}, {6, Status::InvalidRequest}};
    return Reply::Failure(Lookup(statuses, result.Error()).value_or(Status::GeneralFailure));
}

} // namespace

Reply CBasicabgAdapter::GetSupportedRates(const Request&)
{
    const OidResult result = m_Driver.Query(Oid::SupportedRates, sizeof(DRIVER_RATES));
    if (!result)
        return DriverFailure(result);
    const auto driver = result.As<DRIVER_RATES>();
    uint32_t rates = 0;
    for (size_t rate = 0; rate < std::size(kRateBits); ++rate) {
        if (driver.Flags[rate] & 1)
            rates |= kRateBits[rate];
    }
    return Reply::Value(rates);
}

Reply CBasicabgAdapter::SetSupportedRates(const Request& request)
{
    const uint32_t mask = GetCumulativeMask(request.As<uint32_t>());
    if (const OidResult result = m_Driver.Set(Oid::SupportedRates, mask); !result)
        return DriverFailure(result);
    return Reply::SuccessIf(Settings().SetFixedSupportedRates(mask), Status::SupportedRatesNotStored);
}

Reply CBasicabgAdapter::GetAntennaDiversity(const Request& request)
{
    ANTENNA_DIVERSITY diversity = {{}, request.As<ANTENNA_DIVERSITY>().Selector};
    const bool secondColumn = diversity.Selector == kSelectSecondColumn;
    const DRIVER_DIVERSITY question = {{}, secondColumn};
    const OidResult result = m_Driver.Query(Oid::AntennaDiversity, sizeof(question), AsBytes(question));
    if (!result)
        return DiversityFailure(result, Status::DiversityUnreadable);

    const auto answer = result.As<DRIVER_DIVERSITY>();
    for (size_t modulation = 0; modulation < kModulationCount; ++modulation)
        diversity.Values[modulation][secondColumn] = answer.Values[modulation];
    return Reply::Value(diversity);
}

Reply CBasicabgAdapter::SetAntennaDiversity(const Request& request)
{
    const auto diversity = request.As<ANTENNA_DIVERSITY>();
    DRIVER_DIVERSITY sent = {{}, diversity.Selector == kSelectOverride};
    for (size_t modulation = 0; modulation < kModulationCount; ++modulation) {
        const uint32_t value = diversity.Values[modulation][0];
        sent.Values[modulation] = value <= kHighestDiversity ? value : 0;
    }
    if (const OidResult result = m_Driver.Set(Oid::AntennaDiversity, sent); !result)
        return DiversityFailure(result, Status::DiversityRefused);
    const bool stored = Settings().SetDiversity(sent.Selected, sent.Values[0], sent.Values[1], sent.Values[2]);
    return Reply::SuccessIf(stored, Status::DiversityNotStored);
}

Reply CBasicabgAdapter::SetTxAntenna(const Request& request)
{
    constexpr uint32_t kMasks[] = {kAllAntennas, kAntennaA, kAntennaB};
    return SelectTxAntenna(request.As<uint32_t>(), kMasks);
}

Reply CBasicabgAdapter::SelectTxAntenna(uint32_t selection, std::span<const uint32_t> masks)
{
    if (selection >= masks.size()) {
        TRACE_INFO("CBasicabgAdapter::SetTxAntenna : Invalide Parameter");
        return Reply::Failure(Status::InvalidParameter);
    }

    const uint32_t mask = masks[selection];
    if (mask == kAllAntennas)
        TRACE_INFO("CBasicabgAdapter::SetTxAntenna eAntAllowedAll.");
    else if (mask == kAntennaA)
        TRACE_INFO("CCBasicabgAdapterAdapter::SetTxAntenna eAntAllowedA.");
    else
        TRACE_INFO("CBasicabgAdapter::SetTxAntenna eAntAllowedB.");
    return DriverOutcome(m_Driver.Set(Oid::TxAntenna, mask));
}

} // namespace tavrix
