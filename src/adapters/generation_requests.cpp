// What the 802.11n generations add to the request vocabulary.

#include "adapters/generations.h"

#include "adapters/abg/ordinals.h"
#include "adapters/route.h"
#include "adapters/settings/generation_reg.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kAutomaticWidth = 0;
constexpr uint32_t kNarrowWidth = 1;
constexpr uint16_t kOrdinalF60D = 0xF60D;
constexpr uint16_t kOrdinalF606 = 0xF606;

} // namespace

struct CDovrinAdapter::Switch11n {
    const char* disableTrace;
    const char* enableTrace;
    const char* invalidTrace;
    Oid oid;
    bool (CDovrinReg::*store)(uint32_t) const;
    Status notStored;
};

Reply CDovrinAdapter::HandleRequest(const Request& request)
{
    using Code = RequestCode;
    using Self = CDovrinAdapter;
    static constexpr Route<Self> kRoutes[] = {
        {Code::Query11nOrdinalF60D, &Self::Query11nOrdinalF60D},
        {Code::Query11nOrdinalF606, &Self::Query11nOrdinalF606},
        {Code::Set11nMode, &Self::Set11nMode, 4},
        {Code::Set11nChannelWidth, &Self::Set11nChannelWidth, sizeof(CHANNEL_WIDTH_RECORD)},
        {Code::Set11nFatChannelIntolerance, &Self::Set11nFatChannelIntolerance, 4},
    };

    auto reply = Serve(*this, kRoutes, request);
    return reply ? std::move(*reply) : CBasicabgAdapter::HandleRequest(request);
}

Reply CDovrinAdapter::Query11nOrdinalF60D(const Request&)
{
    return AnswerWith(CBasicabgOrdinals::Single(kOrdinalF60D));
}

Reply CDovrinAdapter::Query11nOrdinalF606(const Request&)
{
    auto ordinal = CBasicabgOrdinals::Single(kOrdinalF606);
    const OidResult result = ordinal.Query(m_Driver);
    return result ? Reply::Value(ordinal[0] == 1) : DriverFailure(result);
}

Reply CDovrinAdapter::Set11nMode(const Request& request)
{
    return ApplySwitch({"CDovrinAdapter::Set11nMode DISABLE.", "CDovrinAdapter::Set11nMode ENABLE.",
                        "CDovrinAdapter::Set11nMode : Invalide Parameter", Oid::Mode11n, &CDovrinReg::SetIEEE11nMode,
                        Status::Mode11nNotStored},
                       request.As<uint32_t>());
}

Reply CDovrinAdapter::Set11nFatChannelIntolerance(const Request& request)
{
    return ApplySwitch({"CDovrinAdapter::Set11nFatChannelIntolerance DISABLE.",
                        "CDovrinAdapter::Set11nFatChannelIntolerance ENABLE.",
                        "CDovrinAdapter::Set11nFatChannelIntolerance : Invalid Parameter", Oid::FatChannelIntolerance,
                        &CDovrinReg::SetFatChannelIntolerant, Status::FatChannelIntoleranceNotStored},
                       request.As<uint32_t>());
}

Reply CDovrinAdapter::ApplySwitch(const Switch11n& setting, uint32_t value)
{
    if (value > 1) {
        TRACE_INFO_TEXT(setting.invalidTrace);
        return Reply::Failure(Status::InvalidParameter);
    }
    TRACE_INFO_TEXT(value ? setting.enableTrace : setting.disableTrace);
    if (const OidResult result = m_Driver.Set(setting.oid, value); !result)
        return DriverFailure(result);
    return Flagged(setting.notStored).Unless((CDovrinReg(m_Record).*setting.store)(value));
}

Reply CDovrinAdapter::Set11nChannelWidth(const Request& request)
{
    const auto choice = request.As<CHANNEL_WIDTH_RECORD>();
    if (choice.Band != CDovrinReg::kBand52)
        return Reply::Failure(choice.Band == CDovrinReg::kBand24 ? Status::NotSupported : Status::InvalidParameter);
    return ApplyChannelWidth(choice, Oid::ChannelWidth52, CDovrinReg(m_Record));
}

Reply CDovrinAdapter::ApplyChannelWidth(const CHANNEL_WIDTH_RECORD& choice, Oid oid, const CDovrinReg& settings)
{
    if (choice.Width != kAutomaticWidth && choice.Width != kNarrowWidth) {
        TRACE_INFO("CDovrinAdapter::Set11nChannelWidth : Invalide Parameter");
        return Reply::Failure(Status::InvalidParameter);
    }
    const bool isAutomatic = choice.Width == kAutomaticWidth;
    TRACE_INFO(isAutomatic ? "CDovrinAdapter::Set11nChannelWidth Auto." : "CDovrinAdapter::Set11nChannelWidth 20Mhz.");
    if (const OidResult result = m_Driver.Set<uint32_t>(oid, isAutomatic); !result)
        return DriverFailure(result);
    return Flagged(Status::ChannelWidthNotStored).Unless(settings.SetChannelWidth(choice.Band, choice.Width));
}

Reply CHarvoAdapter::Set11nChannelWidth(const Request& request)
{
    const auto choice = request.As<CHANNEL_WIDTH_RECORD>();
    if (choice.Band != CDovrinReg::kBand24)
        return CDovrinAdapter::Set11nChannelWidth(request);
    return ApplyChannelWidth(choice, Oid::ChannelWidth24, CHarvoReg(m_Record));
}

Reply CHarvoAdapter::SetTxAntenna(const Request& request)
{
    constexpr uint32_t kAntennaC = 0x4;
    constexpr uint32_t kMasks[] = {
        kAllAntennas,          kAntennaA, kAntennaB, kAntennaC, kAntennaA | kAntennaB, kAntennaA | kAntennaC,
        kAntennaB | kAntennaC,
    };
    return SelectTxAntenna(request.As<uint32_t>(), kMasks);
}

} // namespace tavrix
