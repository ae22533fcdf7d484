#pragma once

#include "adapters/scan/elements.h"
#include "adapters/scan/scan_entry.h"

// The two lists of networks that reach the module. In both, a record that does not fit ends the walk and the networks
// before it count.

namespace tavrix {

// Whether the a/b/g generation's further elements are read too: high throughput, the maker's own and simple config.
enum class ScanDepth { Security, Full };

struct ScannedNetwork {
    ScanEntry entry;
    WpsDetails wps;
};

// The driver's answer to the query for its list of networks.
std::vector<ScannedNetwork> ReadDriverBssList(ByteSpan answer, ScanDepth depth, const MacAddress& adapter,
                                              size_t maxNetworks = SIZE_MAX);

// The service's access points for one network, as one entry: the last one's address and signal, the first name found,
// and every security bit of any of them.
ScanEntry DescribeServiceBssList(ByteSpan entries);

} // namespace tavrix
