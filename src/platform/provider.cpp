#include "platform/provider.h"

#include "base/library.h"

namespace tavrix {
namespace {

struct ProviderLibrary {
    explicit ProviderLibrary(const Library& library)
    {
        library.Bind(pulseNelwa, "PulseTavrixNelwaEvent");
        library.Bind(pulseDot1x, "PulseTavrixDot1xEvent");
        library.Bind(pulseQos, "PulseTavrixQosEvent");
    }

    void(WINAPI* pulseNelwa)(const uint8_t* mac, uint32_t code, const void* data, uint32_t length);
    void(WINAPI* pulseDot1x)(const DOT1X_PROVIDER_RECORD* record);
    void(WINAPI* pulseQos)(uint32_t, uint32_t kind, const void* record, uint32_t length);
};

[[gnu::init_priority(102)]] LateBound<ProviderLibrary> g_Library("NelwaPROV.DLL");

} // namespace

void PulseTavrixNelwaEvent(const MacAddress& mac, ProviderEvent event, ByteSpan data)
{
    if (const auto pulse = g_Library->pulseNelwa)
        pulse(mac.data(), ToNumber(event), data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
}

void PulseTavrixDot1xEvent(const MacAddress& mac, Dot1xEventType type)
{
    const DOT1X_PROVIDER_RECORD record{mac, {}, type, {}};
    if (const auto pulse = g_Library->pulseDot1x)
        pulse(&record);
}

void PulseTavrixQosEvent(uint32_t kind, std::span<const uint8_t, kQosProviderRecordSize> record)
{
    if (const auto pulse = g_Library->pulseQos)
        pulse(0, kind, record.data(), kQosProviderRecordSize);
}

} // namespace tavrix
