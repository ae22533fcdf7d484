#pragma once

#include <memory>

#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

class AdapterEntry;

// Names one plug-in's interface for one adapter. It holds the pair itself, so no two pairs share a key.
struct PluginKey {
    std::weak_ptr<AdapterEntry> adapter;
    KmmdlPluginId id = KmmdlPluginId::None;
};

// A key that names nothing when the adapter is missing.
PluginKey GenerateKeyIndex(const std::shared_ptr<AdapterEntry>& adapter, KmmdlPluginId id);
// Null once the adapter is being removed or the host is shutting down.
std::shared_ptr<CKmmdlPluginIf> BeginPluginCall(const PluginKey& key);

// One plug-in's interface for one adapter, safe to keep for any time: it turns empty when either goes away.
//     if (const auto wsc = m_WSCPlugin.Lock())
//         wsc->CancelRegistration();
template <typename Interface = CKmmdlPluginIf>
class PluginRef {
public:
    PluginRef() = default;
    explicit PluginRef(PluginKey key) : m_Key(std::move(key)) {}

    // Removal and shut-down wait for what this returns, so hold it for a few calls and never store it.
    std::shared_ptr<Interface> Lock() const { return std::static_pointer_cast<Interface>(BeginPluginCall(m_Key)); }
    explicit operator bool() const { return Lock() != nullptr; }

private:
    PluginKey m_Key;
};

using WscPluginRef = PluginRef<CKmmdlWscPluginIf>;

} // namespace tavrix
