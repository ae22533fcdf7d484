#pragma once

#include "adapters/generations.h"

namespace tavrix {

// The personal-area-network adapter: a soft access point, a peer-to-peer device or the client of another group.
class CPelnoAdapter : public CCyrrelAdapter {
public:
    using CCyrrelAdapter::CCyrrelAdapter;

    bool SetPanPlugins() { return false; } // TODO
};

} // namespace tavrix
