#pragma once

#include <memory>

#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

struct PluginInstance;

// Null once the instance's adapter is being removed or the host is shutting down.
std::shared_ptr<CKmmdlPluginIf> BeginPluginCall(const std::weak_ptr<PluginInstance>& instance);

// One plug-in's interface for one adapter, safe to keep for any time: it turns empty when either goes away.
//     if (const auto wsc = m_WSCPlugin.Lock())
//         wsc->CancelRegistration();
template <typename Interface = CKmmdlPluginIf>
class PluginRef {
public:
    PluginRef() = default;
    explicit PluginRef(std::weak_ptr<PluginInstance> instance) : m_Instance(std::move(instance)) {}

    // Removal and shut-down wait for what this returns, so hold it for a few calls and never store it.
    std::shared_ptr<Interface> Lock() const { return std::static_pointer_cast<Interface>(BeginPluginCall(m_Instance)); }
    explicit operator bool() const { return Lock() != nullptr; }

private:
    std::weak_ptr<PluginInstance> m_Instance;
};

using WscPluginRef = PluginRef<CKmmdlWscPluginIf>;

} // namespace tavrix
