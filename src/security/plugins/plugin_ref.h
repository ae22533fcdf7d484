#pragma once

#include <memory>

#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

class AdapterEntry;

struct PluginAddress {
    std::weak_ptr<AdapterEntry> adapter;
    KmmdlPluginId id = KmmdlPluginId::None;
};

// Null once the adapter is being removed or the host is shutting down.
std::shared_ptr<CKmmdlPluginIf> BeginPluginCall(const PluginAddress& address);

// One plug-in's interface for one adapter, safe to keep for any time: it turns empty when either goes away.
//     if (const auto wsc = m_WSCPlugin.Lock())
//         wsc->CancelRegistration();
template <typename Interface = CKmmdlPluginIf>
class PluginRef {
public:
    PluginRef() = default;
    explicit PluginRef(PluginAddress address) : m_Address(std::move(address)) {}

    // Removal and shut-down wait for what this returns, so hold it for a few calls and never store it.
    std::shared_ptr<Interface> Lock() const { return std::static_pointer_cast<Interface>(BeginPluginCall(m_Address)); }
    explicit operator bool() const { return Lock() != nullptr; }

private:
    PluginAddress m_Address;
};

using WscPluginRef = PluginRef<CKmmdlWscPluginIf>;

} // namespace tavrix
