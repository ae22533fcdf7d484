// The maker's WMI provider library.

#include "sim/maker_libraries.h"
#include "sim/standin.h"

#include <algorithm>

using namespace sim;

SIM_EXPORT void WINAPI PulseTavrixNelwaEvent(const uint8_t* mac, uint32_t code, const void* data, uint32_t length)
{
    ProviderEvent event{.code = code, .data = Bytes::Copy(data, length)};
    std::copy_n(mac, event.mac.size(), event.mac.begin());
    if (Provider* provider = Reach<Provider>())
        provider->Publish(event);
}

SIM_EXPORT void WINAPI PulseTavrixDot1xEvent(const void* record)
{
    constexpr size_t kRecordSize = 1040;
    if (Provider* provider = Reach<Provider>())
        provider->PublishDot1x(Bytes::Copy(record, kRecordSize));
}

SIM_EXPORT void WINAPI PulseTavrixQosEvent(uint32_t, uint32_t kind, const void* record, uint32_t length)
{
    if (Provider* provider = Reach<Provider>())
        provider->PublishQos({.code = kind, .data = Bytes::Copy(record, length)});
}
