#pragma once

#include <cstdint>

namespace tavrix {

// Which IP stacks have an adapter, as the voice programs number the answer.
enum class IpStacks : uint32_t { Ipv4Only = 0, Ipv6Only = 1, Both = 2, Neither = 3 };

IpStacks QosProbeIpStacks();

} // namespace tavrix
