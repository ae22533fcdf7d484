#pragma once

#include "base/win32.h"

#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "security/plugins/event_names.h"
#include "security/plugins/kmmdl_plugin.h"
#include "security/plugins/plugin_adapter.h"
#include "security/plugins/plugin_ref.h"

namespace tavrix {

// The host of the key-management plug-ins. Safe from any thread, but for starting and stopping, which one thread does.
class Kmmdl {
public:
    // Loads the plug-ins on the host's thread and waits for that. After E_FAIL, call Shutdown.
    HRESULT KMMDL_Initialize();
    HRESULT Shutdown();

    // Does nothing while the host is stopped.
    HRESULT KMMDL_AddAdapter(const std::shared_ptr<PluginAdapter>& adapter);
    // Waits a short while for calls in progress. One that is slower, perhaps held up by the caller's own lock, keeps
    // the adapter object alive, and its contexts are released after it. Works on a stopped host.
    HRESULT KMMDL_RemoveAdapter(const PluginAdapter& adapter);

    // Empty when the plug-in has no context for the adapter. The interface is that of the id's kind.
    template <typename Interface = CKmmdlPluginIf>
    PluginRef<Interface> KMMDL_GetPlugin(const PluginAdapter& adapter, KmmdlPluginId id) const
    {
        return PluginRef<Interface>(FindInstance(adapter, id));
    }

    // Stops the adapter's active plug-in, makes this one active and starts it.
    HRESULT ActivatePlugin(const PluginAdapter& adapter, KmmdlPluginId id, ByteSpan startData);
    HRESULT DeactivatePlugin(const PluginAdapter& adapter);
    // Only chooses who gets received frames. False when the adapter is not registered.
    bool SetActivePlugin(const PluginAdapter& adapter, KmmdlPluginId id, bool on = true);

    // Queues a copy of the data for every plug-in of the adapter. E_INVALIDARG for a name that is none of
    // event_names.h; an event that finds no host or no adapter is dropped without an error.
    HRESULT PostEvent(const PluginAdapter& adapter, std::string_view name, ByteSpan data = {});
    // Queues a copy of a received frame, exactly as the active plug-in is to fetch it.
    HRESULT PostReceivedFrame(const PluginAdapter& adapter, ByteSpan frame);

private:
    std::weak_ptr<PluginInstance> FindInstance(const PluginAdapter& adapter, KmmdlPluginId id) const;
};

// The module's one host. It is built before the module's other load-time objects and outlives them.
Kmmdl& PluginHost();

} // namespace tavrix
