#pragma once

#include "base/win32.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "base/call_gate.h"
#include "security/plugins/event_queue.h"
#include "security/plugins/plugin_adapter.h"
#include "security/plugins/plugin_library.h"

namespace tavrix {

// What lasts from one start of the host to its shut-down, and for any straggling call beyond that.
struct HostRun {
    // Fixed once loaded is set. Read them only with a pass of toPlugins.
    PluginLibraries libraries;
    std::atomic<bool> loaded = false;
    CallGate toPlugins;
    CallGate fromPlugins;
    EventQueue events;
    PendingPacket pendingPacket;
};

// A registered adapter: its context, each plug-in's interface for it, and the calls in progress either way. No lock is
// held during a call, so a plug-in and the adapter may call each other back.
class AdapterEntry : public std::enable_shared_from_this<AdapterEntry> {
public:
    AdapterEntry(std::shared_ptr<PluginAdapter> adapter, std::shared_ptr<HostRun> run);

    bool Serves(const PluginAdapter& adapter) const { return m_Key == &adapter && !m_Calls.IsClosed(); }
    bool Owns(const _KMMDL_ADAPTER_CONTEXT* context) const { return context == &m_Context; }

    void InitializeContexts();
    // Refuses new calls and releases the contexts and the adapter after the last call in progress.
    void Retire();

    // A call counts as in progress while its pointer is held. Null when the callee is missing or going away.
    std::shared_ptr<CKmmdlPluginIf> CallPlugin(KmmdlPluginId id);
    std::shared_ptr<CKmmdlPluginIf> CallActivePlugin() { return CallPlugin(ActivePlugin()); }
    std::shared_ptr<PluginAdapter> CallAdapter();

    std::vector<KmmdlPluginId> PluginIds() const;
    PendingPacket& Packet() const { return m_Run->pendingPacket; }

    KmmdlPluginId ActivePlugin() const;
    void SetActivePlugin(KmmdlPluginId id, bool on);
    void SetLinkUp(bool up);

    // Events are stamped with the session they were posted in, and go no further once it has ended.
    uint32_t Session() const { return m_Session; }
    bool InSession(uint32_t session) const { return m_Session == session; }
    void EndSession();
    // Ends the session for an adapter that goes: nothing of it is left to tell.
    void EndLastSession();

private:
    void ReleaseContexts();
    void EndSession(bool adapterGoes);

    const PluginAdapter* const m_Key;
    const std::shared_ptr<HostRun> m_Run;
    std::shared_ptr<PluginAdapter> m_Adapter;
    CallGate m_Calls;
    std::atomic<DWORD> m_ReleasingThread = 0;
    std::atomic<uint32_t> m_Session = 0;

    mutable CQ17CriticalSection m_Lock;
    _KMMDL_ADAPTER_CONTEXT m_Context = {};
    std::map<KmmdlPluginId, CKmmdlPluginIf*> m_Plugins;
};

// How long removal and shut-down wait for calls in progress before they leave the rest to a thread of its own.
inline constexpr DWORD kPluginCallWaitMs = 2000;

} // namespace tavrix
