#include "pan/pelno_adapter.h"

namespace tavrix {

void CPelnoAdapter::StartDhcpSession() {}

void CPelnoAdapter::StartSharingMonitor() {}

void CPelnoAdapter::StopDhcpSession(bool) {}

std::optional<uint32_t> CPelnoAdapter::LeasedAddress(const MacAddress&)
{
    return 0;
}

} // namespace tavrix
