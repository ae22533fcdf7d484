#include "adapters/abg/abg_adapter.h"

#include "adapters/abg/ordinals.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/console_user.h"

namespace tavrix {
namespace {

constexpr size_t kDot11StatisticsSize = 200;
constexpr size_t kLinkCountersClientPart = 8;

enum class LinkQuality : uint32_t { NotAssociated = 1, Unknown, Poor, Fair, Good, VeryGood, Excellent };

// The words of the link-quality reply that are not ordinals.
constexpr size_t kQualityWord = 0;
constexpr size_t kWeakestSignalWord = 2;
constexpr size_t kStrongestSignalWord = 3;
constexpr int32_t kWeakestSignalDbm = -100;
constexpr int32_t kStrongestSignalDbm = -40;
constexpr uint16_t kSignalPercentOrdinal = 0xF702;

struct DRIVER_VERSION_TEXTS {
    char Texts[3][32];
};

struct DRIVER_VERSION_NUMBER {
    uint16_t High;
    uint16_t Low;
    uint32_t Unused;
};

struct VERSION_RECORD {
    uint16_t NumberLow;
    uint16_t NumberHigh;
    char DriverVersion[32];
    uint8_t Reserved36[64];
    char FirstText[32];
    uint8_t Reserved132[64];
    char SecondText[32];
    char ThirdText[32];
};
static_assert(sizeof(VERSION_RECORD) == 260 && offsetof(VERSION_RECORD, FirstText) == 100);

struct NOISE_SAMPLE {
    uint16_t ChannelId;
    uint16_t Snr;
    int8_t Rssi;
    uint8_t Extra;
};

// The driver's list and the client's, which counts samples where the driver counts bytes.
struct NOISE_LIST {
    uint32_t Capacity;
    uint32_t Used;
    NOISE_SAMPLE Samples[40];
};
static_assert(sizeof(NOISE_LIST) == 248 && sizeof(NOISE_SAMPLE) == 6);
constexpr size_t kNoisePayloadSize = 1500;

LinkQuality QuerySignalQuality(const DriverChannel& driver)
{
    constexpr int32_t kLevelLimits[] = {20, 40, 60, 80};
    auto signal = CBasicabgOrdinals::Single(kSignalPercentOrdinal);
    if (!signal.Query(driver))
        return LinkQuality::Unknown;
    const auto isPassed = [percent = static_cast<int32_t>(signal[0])](int32_t limit) { return percent > limit; };
    return static_cast<LinkQuality>(ToNumber(LinkQuality::Poor) + std::ranges::count_if(kLevelLimits, isPassed));
}

} // namespace

Reply CBasicabgAdapter::AnswerWith(CBasicabgOrdinals ordinals) const
{
    const OidResult result = ordinals.Query(m_Driver);
    return result ? Reply::Success(ordinals.ReplyBytes()) : DriverFailure(result);
}

Reply CBasicabgAdapter::GetOrdinalsRaw(const Request& request)
{
    if (request.Data().size() > kMaxOidPayloadSize)
        return Reply::Failure(Status::InvalidRequest);
    const OidResult result = m_Driver.DeviceIoCtrlQ17NDIS(
        {.oid = Oid::Ordinals, .type = OidType::Query, .payload = request.Data(), .ordinalList = true});
    return result ? Reply::Success(result.Received()) : DriverFailure(result);
}

Reply CBasicabgAdapter::GetOrdinalsA(const Request& request)
{
    auto table = CBasicabgOrdinals::RateFamily(request.As<uint32_t>());
    return table ? AnswerWith(std::move(*table)) : Reply::Failure(Status::InvalidRequest);
}

Reply CBasicabgAdapter::GetOrdinalsB(const Request&)
{
    return AnswerWith(CBasicabgOrdinals::HighThroughputRates());
}

Reply CBasicabgAdapter::GetOrdinalsC(const Request& request)
{
    auto counters = CBasicabgOrdinals::LinkCounters();
    CopyBytes(counters.ReplyBytes(), request.DataArea().first(kLinkCountersClientPart));
    return AnswerWith(std::move(counters));
}

Reply CBasicabgAdapter::GetLinkQuality(const Request&)
{
    auto link = CBasicabgOrdinals::Link();
    if (const OidResult result = link.Query(m_Driver); !result)
        return DriverFailure(result);

    LinkQuality quality = LinkQuality::NotAssociated;
    if (m_AssociationState != AssociationState::Associating)
        quality = m_LinkUp ? QuerySignalQuality(m_Driver) : LinkQuality::Unknown;
    link[kQualityWord] = ToNumber(quality);
    link[kWeakestSignalWord] = static_cast<uint32_t>(kWeakestSignalDbm);
    link[kStrongestSignalWord] = static_cast<uint32_t>(kStrongestSignalDbm);
    return Reply::Success(link.ReplyBytes());
}

Reply CBasicabgAdapter::GetStatistics(const Request&)
{
    const OidResult textsResult = m_Driver.Query(Oid::VersionTexts, sizeof(DRIVER_VERSION_TEXTS));
    if (!textsResult)
        return DriverFailure(textsResult);
    const OidResult numberResult = m_Driver.Query(Oid::VersionNumber, sizeof(DRIVER_VERSION_NUMBER));
    if (!numberResult)
        return DriverFailure(numberResult);

    const auto driver = textsResult.As<DRIVER_VERSION_TEXTS>();
    const auto number = numberResult.As<DRIVER_VERSION_NUMBER>();
    VERSION_RECORD versions{};
    versions.NumberLow = number.Low;
    versions.NumberHigh = number.High;
    CopyText(versions.DriverVersion, m_DriverVersion);
    CopyText(versions.FirstText, TextOf(driver.Texts[0]));
    CopyText(versions.SecondText, TextOf(driver.Texts[1]));
    CopyText(versions.ThirdText, TextOf(driver.Texts[2]));
    return Reply::Value(versions);
}

Reply CBasicabgAdapter::GetDot11Statistics(const Request&)
{
    return DriverAnswer(m_Driver.SendOidToDriver(Oid::Dot11Statistics, OidType::Query, kDot11StatisticsSize),
                        kDot11StatisticsSize);
}

Reply CBasicabgAdapter::GetNoiseLevel(const Request&)
{
    constexpr uint32_t kCapacity = sizeof(NOISE_LIST::Samples);
    TRACE_INFO("Inside the Process Request for Q17_GET_NOISE_LEVEL_DATA");
    TRACE_INFO("pNoiseLevel->ulMaxBufferLength %d", kCapacity);
    const OidResult result = m_Driver.Query(Oid::NoiseLevel, kNoisePayloadSize, AsBytes(kCapacity));
    if (!result) {
        TRACE_SEVERE("DR_WIFI_NOISE_OID Failed");
        return DriverFailure(result);
    }

    const auto answer = result.As<NOISE_LIST>();
    NOISE_LIST noise{};
    noise.Used = std::min(answer.Used, kCapacity) / sizeof(NOISE_SAMPLE);
    TRACE_INFO("DR_WIFI_NOISE_OID Passed");
    TRACE_INFO("pNoiseLevel->ulUsedBufferLength %d", answer.Used);
    TRACE_INFO("stNoiseInfo.nCount %d", noise.Used);
    for (uint32_t index = 0; index < noise.Used; ++index) {
        const NOISE_SAMPLE& sample = noise.Samples[index] = answer.Samples[index];
        TRACE_INFO("stNoiseInfo.NoiseInfo[nIndex].iRssi %d", sample.Rssi);
        TRACE_INFO("stNoiseInfo.NoiseInfo[nIndex].uiSnr %d", sample.Snr);
        TRACE_INFO("stNoiseInfo.NoiseInfo[nIndex].usChannelId %d", sample.ChannelId);
    }
    return Reply::Value(noise);
}

Reply CBasicabgAdapter::SetNoisePeriod(const Request& request)
{
    TRACE_INFO("Inside the Process Request for Q17_SET_NOISE_PERIOD_DATA");
    const OidResult result = m_Driver.Set(Oid::NoisePeriod, request.As<uint32_t>());
    if (result)
        TRACE_INFO("OID_WIFI_SET_NOISE_SAMPLE_VALID_PERIOD PASSED");
    else
        TRACE_SEVERE("OID_WIFI_SET_NOISE_SAMPLE_VALID_PERIOD FAILED");
    return DriverOutcome(result);
}

Reply CBasicabgAdapter::ProcessISVSnifferState(const Request&)
try {
    const OidResult result = m_Driver.Query(Oid::SnifferState, sizeof(uint32_t));
    if (!result) {
        TRACE_INFO("Failed to get the ProcessISVSnifferState Mode\n");
        return DriverFailure(result);
    }
    const bool enabled = result.As<uint32_t>() == 0;
    if (enabled)
        TRACE_INFO("ProcessISVSnifferState Mode is enabled returning true\n");
    else
        TRACE_INFO("ProcessISVSnifferState Mode is disabled returning false\n");
    return Reply::Value(enabled);
} catch (const std::exception&) {
    TRACE_FAILURE("got exception in the ProcessISVSnifferState Mode");
    return Reply::Failure(Status::GeneralFailure);
}

Reply CBasicabgAdapter::ShowDiagnosticsSent(const Request& request)
{
    if (!IsDiagnosticsEnabled())
        return Reply::Failure(Status::NotSupported);
    ShowConsoleMessage("Tavrix Wireless", "Diagnostics information has been sent to your AP.");
    return Reply::Unchanged(request);
}

} // namespace tavrix
