#include "adapters/voice/qos_codecs.h"

#include <algorithm>
#include <iterator>

namespace tavrix {
namespace {

constexpr uint32_t kIntervalsMs[] = {10, 20, 30};

struct Codec {
    std::string_view name;
    CodecParameters byInterval[std::size(kIntervalsMs)];
};

// By codec id. The rates are whole bits per second, which no rounding can spoil.
constexpr Codec QosCodecTable[] = {
    {"G711_64kbps", {{128, 96000}, {208, 83200}, {288, 76800}}},
    {"G711_56kbps", {{118, 88000}, {188, 72000}, {258, 66670}}},
    {"G711_48kbps", {{108, 80000}, {168, 64000}, {228, 58670}}},
    {"G722_64kbps", {{128, 96000}, {208, 83200}, {288, 76800}}},
    {"G722_56kbps", {{118, 88000}, {188, 72000}, {258, 66670}}},
    {"G722_48kbps", {{108, 80000}, {168, 64000}, {228, 58670}}},
    {"G722_1_32kbps", {{0, 0}, {128, 51200}, {0, 0}}},
    {"G722_1_24kbps", {{0, 0}, {108, 40000}, {0, 0}}},
    {"G722_1_16kbps", {{0, 0}, {88, 32000}, {0, 0}}},
    {"G723_1_6_4kbps", {{0, 0}, {0, 0}, {72, 19200}}},
    {"G723_1_5_3kbps", {{0, 0}, {0, 0}, {68, 16000}}},
    {"G726_16kbps", {{68, 48000}, {88, 32000}, {108, 26670}}},
    {"G726_24kbps", {{78, 56000}, {108, 40000}, {138, 34670}}},
    {"G726_32kbps", {{88, 64000}, {128, 48000}, {168, 42670}}},
    {"G726_40kbpss", {{98, 72000}, {148, 59200}, {198, 52800}}},
    {"G728_12_8kbps", {{0, 0}, {0, 0}, {0, 0}}},
    {"G728_16kbps", {{68, 48000}, {88, 35200}, {108, 28800}}},
    {"G729_8kbps", {{0, 0}, {0, 0}, {0, 0}}},
    {"G729a_8kbps", {{58, 40000}, {68, 27200}, {78, 20800}}},
    {"G729b_8kbps", {{0, 0}, {0, 0}, {0, 0}}},
    {"G729ab_8kbps", {{0, 0}, {0, 0}, {0, 0}}},
    {"G729d_6_4kbps", {{0, 0}, {0, 0}, {0, 0}}},
    {"G729e_8kbps", {{0, 0}, {0, 0}, {0, 0}}},
    {"G729e_11_8kbps", {{62, 43800}, {78, 31200}, {93, 24800}}},
    {"GIPS_iPCM_VARIABLE", {}},
    {"G722_2_VARIABLE", {}},
    {"SPEEX_VARIABLE", {}},
    {"GIPS_iSAC_VARIABLE", {}},
};

constexpr uint32_t kG7231High = 9;
constexpr uint32_t kG7231Low = 10;
constexpr uint32_t kG7231IntervalMs = 30;
constexpr uint32_t kFirstVariableCodec = 24;

struct VariableMode {
    uint32_t codec;
    uint32_t intervalMs;
    CodecParameters parameters;
};

constexpr VariableMode kVariableModes[] = {
    {24, 10, {140, 112000}}, {24, 20, {248, 99200}}, {24, 30, {348, 92800}}, {24, 40, {440, 88000}},
    {27, 30, {168, 44800}},  {25, 20, {111, 44400}}, {26, 34, {236, 55530}},
};

constexpr std::string_view kTrafficTypes[] = {"INTERACTIVE_VOICE", "AUDIO_CONFERENCE", "VOICE_DATA", "VIDEO",
                                              "STREAMING_AUDIO"};

} // namespace

std::optional<CodecParameters> QosGetCodecParameters(uint32_t codec, uint32_t intervalMs)
{
    if (QosIsVariableCodec(codec)) {
        const auto mode = std::ranges::find_if(kVariableModes, [&](const VariableMode& row) {
            return row.codec == codec && row.intervalMs == intervalMs;
        });
        return mode != std::end(kVariableModes) ? std::optional(mode->parameters) : std::nullopt;
    }
    const auto interval = std::ranges::find(kIntervalsMs, intervalMs);
    if (!QosIsCodec(codec) || interval == std::end(kIntervalsMs))
        return std::nullopt;
    if ((codec == kG7231High || codec == kG7231Low) && intervalMs != kG7231IntervalMs)
        return std::nullopt;
    return QosCodecTable[codec].byInterval[interval - kIntervalsMs];
}

bool QosIsCodec(uint32_t codec)
{
    return codec < std::size(QosCodecTable);
}

bool QosIsVariableCodec(uint32_t codec)
{
    return codec >= kFirstVariableCodec && QosIsCodec(codec);
}

bool QosCodecSupportsInterval(uint32_t codec, uint32_t intervalMs)
{
    return QosGetCodecParameters(codec, intervalMs).has_value();
}

bool QosIsTrafficType(uint32_t type)
{
    return type < std::size(kTrafficTypes);
}

uint32_t QosCodecByName(std::string_view name)
{
    const auto codec = std::ranges::find(QosCodecTable, name, &Codec::name);
    return codec != std::end(QosCodecTable) ? static_cast<uint32_t>(codec - QosCodecTable) : 0;
}

uint32_t QosTrafficTypeByName(std::string_view name)
{
    const auto type = std::ranges::find(kTrafficTypes, name);
    return type != std::end(kTrafficTypes) ? static_cast<uint32_t>(type - kTrafficTypes) : 0;
}

std::optional<std::string_view> QosCodecName(uint32_t codec)
{
    return QosIsCodec(codec) ? std::optional(QosCodecTable[codec].name) : std::nullopt;
}

std::optional<std::string_view> QosTrafficTypeName(uint32_t type)
{
    return QosIsTrafficType(type) ? std::optional(kTrafficTypes[type]) : std::nullopt;
}

} // namespace tavrix
