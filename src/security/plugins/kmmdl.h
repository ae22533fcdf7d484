#pragma once

#include "base/win32.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/thread.h"
#include "base/trace.h"
#include "platform/console_user.h"
#include "security/plugins/data_store.h"
#include "security/plugins/event_handlers.h"
#include "security/plugins/event_names.h"
#include "security/plugins/event_queue.h"
#include "security/plugins/kmmdl_plugin.h"
#include "security/plugins/plugin_adapter.h"
#include "security/plugins/plugin_ref.h"

namespace tavrix {

struct HostRun;

// The host of the key-management plug-ins. Safe from any thread, but for starting and stopping, which one thread does.
class Kmmdl final : public CKmmdlIf {
public:
    Kmmdl();
    // Declared here and not in the interface, so that it comes behind the plug-ins' slots with any compiler.
    virtual ~Kmmdl() = default;

    // The product's binary folder, or the module's own when that setting is unfit. Without a closing backslash; empty
    // when neither will do.
    static std::string GetPluginBaseDir();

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
        return PluginRef<Interface>(FindPlugin(GetAdapterEntry(adapter), id));
    }

    template <typename Interface = CKmmdlPluginIf>
    PluginRef<Interface> KMMDL_GetPlugin(const _KMMDL_ADAPTER_CONTEXT* context, KmmdlPluginId id) const
    {
        return PluginRef<Interface>(FindPlugin(GetAdapterEntry(context), id));
    }

    // Stops the adapter's active plug-in, makes this one active and starts it.
    HRESULT ActivatePlugin(const PluginAdapter& adapter, KmmdlPluginId id, ByteSpan startData);
    HRESULT DeactivatePlugin(const PluginAdapter& adapter);
    // Stops that plug-in, whichever is active; it is active no more.
    HRESULT StopPlugin(const PluginAdapter& adapter, KmmdlPluginId id);
    // Only chooses who gets received frames. False when the adapter is not registered.
    bool SetActivePlugin(const PluginAdapter& adapter, KmmdlPluginId id, bool on = true);

    // The adapter's connection has ended: what was posted for it before is dropped and wiped, and reaches no plug-in,
    // but for how it ended, which the plug-ins that outlive connections still hear.
    void EndSession(const PluginAdapter& adapter);

    // Queues a copy of the data for every plug-in of the adapter. E_INVALIDARG for a name that is none of
    // event_names.h, or E_OUTOFMEMORY; an event that finds no host or no adapter is dropped without an error. A
    // priority given takes the place of the kind's, for a driver's notification that no one in range can make up.
    HRESULT PostEvent(const PluginAdapter& adapter, std::string_view name, ByteSpan data = {},
                      std::optional<EventPriority> priority = std::nullopt);
    // Queues a copy of a received frame, exactly as the active plug-in is to fetch it.
    HRESULT PostReceivedFrame(const PluginAdapter& adapter, ByteSpan frame);
    std::optional<UINT> GetKmmdlMessageIdByName(std::string_view name) const;
    // False when the record was dropped.
    bool PostKmmdlEventMessage(UINT message, KmmdlEventRecord record,
                               std::optional<EventPriority> priority = std::nullopt);

    uint32_t GetInterfaceVersion() override;
    CWtsApi* GetWtsApi() override;
    HRESULT TxPacket(_KMMDL_ADAPTER_CONTEXT* context, const void* frame, uint32_t length) override;
    HRESULT RxPacket(_KMMDL_ADAPTER_CONTEXT* context, void* buffer, uint64_t* length) override;
    HRESULT OidCtrl(_KMMDL_ADAPTER_CONTEXT* context, KmmdlOidRequest request, uint32_t oid, void* buffer,
                    uint32_t inputLength, uint32_t outputLength, uint32_t* count) override;
    HRESULT SetActivePlugin(_KMMDL_ADAPTER_CONTEXT* context, KmmdlPluginId id, uint32_t on) override;
    HRESULT AdapterCtrl(_KMMDL_ADAPTER_CONTEXT* context, KmmdlRequestCode code, const void* input, uint32_t inputLength,
                        void* output, uint32_t* outputLength) override;
    HRESULT StoreData(uint32_t id, const char* key1, const char* key2, const void* data, uint32_t length) override;
    HRESULT RemoveData(uint32_t id, const char* key1, const char* key2) override;
    HRESULT RetrieveData(uint32_t id, const char* key1, const char* key2, void* buffer, uint32_t* length) override;
    HRESULT IndicateKeyExchangeResult(_KMMDL_ADAPTER_CONTEXT* context, KeyExchangeResult result) override;
    HRESULT IsValidAdapterContext(_KMMDL_ADAPTER_CONTEXT* context, const void* caller) override;

private:
    friend KmmdlEvtLinkUsrIf;
    friend KmmdlEvtMsgReceivePacket;

    void Run(HostRun& run, const CNelwaThread::Control& control);
    std::shared_ptr<HostRun> CurrentRun() const;

    std::vector<std::shared_ptr<AdapterEntry>> Adapters() const;
    std::shared_ptr<AdapterEntry> InsertAdapter(const std::shared_ptr<PluginAdapter>& adapter,
                                                const std::shared_ptr<HostRun>& run);
    void RemoveAdapter(const std::shared_ptr<AdapterEntry>& entry);
    std::shared_ptr<AdapterEntry> GetAdapterEntry(const PluginAdapter& adapter) const;
    // A plug-in's pointer is only compared, never read.
    std::shared_ptr<AdapterEntry> GetAdapterEntry(const _KMMDL_ADAPTER_CONTEXT* context) const;
    std::shared_ptr<PluginAdapter> CallAdapter(const _KMMDL_ADAPTER_CONTEXT* context) const;
    static PluginKey FindPlugin(const std::shared_ptr<AdapterEntry>& entry, KmmdlPluginId id);

    void InitKmmdlEventMessages();
    HRESULT PostByName(const PluginAdapter& adapter, std::string_view name, ByteSpan data, ByteSpan frame,
                       std::optional<EventPriority> priority);
    const KmmdlEvtMsgIf* FindKmmdlEventMessage(UINT message) const;
    void DispatchKmmdlEventMessage(UINT message, KmmdlEventRecord record);
    // Null unless the pointer is some plug-in's interface for some adapter.
    std::shared_ptr<CKmmdlPluginIf> CallOriginator(const CKmmdlPluginIf* originator) const;
    HRESULT SavePendingPacket(AdapterEntry& entry, uint32_t session, SecretBytes frame);

    const CTraceSwitch m_TraceSwitch;
    const UINT m_TerminateMessage;
    std::vector<std::unique_ptr<KmmdlEvtMsgIf>> m_EventMessages;
    CWtsApi m_WtsApi;
    PluginDataStore m_DataStore;

    // Never held during a call to a plug-in.
    mutable CQ17CriticalSection m_Lock;
    std::shared_ptr<HostRun> m_Run; // Null while the host is stopped.
    std::vector<std::shared_ptr<AdapterEntry>> m_Adapters;

    CNelwaThread m_Thread;
};

// The module's one host. It is built before the module's other load-time objects and outlives them.
Kmmdl& PluginHost();

} // namespace tavrix
