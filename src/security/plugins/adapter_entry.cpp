#include "security/plugins/adapter_entry.h"

#include "base/text.h"
#include "base/thread.h"
#include "base/trace.h"
#include "security/plugins/plugin_ref.h"

namespace tavrix {
namespace {

struct Call {
    std::shared_ptr<AdapterEntry> entry;
    CallGate::Pass adapterPass;
    CallGate::Pass hostPass;
};

} // namespace

AdapterEntry::AdapterEntry(std::shared_ptr<PluginAdapter> adapter, std::shared_ptr<HostRun> run)
    : m_Key(adapter.get()), m_Run(std::move(run)), m_Adapter(std::move(adapter))
{
    const ADAPTER_RECORD& record = m_Adapter->GetAdapterRecord();
    CopyBytes(m_Context.MacAddress, record.mac);
    m_Context.Adapter = m_Key;
    m_Context.IhvAdapterHandle = record.serviceHandle;
    CopyBytes(m_Context.InterfaceGuid, AsBytes(record.guid));
    m_Context.LinkUp = m_Adapter->IsLinkUp();
    CopyText(m_Context.AdapterName, record.guidText);
    m_Context.AdapterType = ToNumber(m_Adapter->GetAdapterType());
}

void AdapterEntry::InitializeContexts()
{
    const auto adapterPass = m_Calls.Enter();
    const auto hostPass = m_Run->toPlugins.Enter();
    if (!adapterPass || !hostPass || !m_Run->loaded)
        return;
    for (const auto& [id, library] : m_Run->libraries) {
        CKmmdlPluginIf* plugin = nullptr;
        if (library.initializeContext(&m_Context, &plugin) != S_OK) {
            TRACE_FAILURE("KMMDL_AddAdapter- InitializeContext FAILED. ");
            return;
        }
        CAutoLock lock(m_Lock);
        m_Plugins[id] = plugin;
    }
}

void AdapterEntry::Retire()
{
    if (!m_Calls.Close())
        return;
    // With this pass, a shut-down releases the libraries only after the contexts; without, it has released both.
    const auto finish = [self = shared_from_this(), hostPass = m_Run->toPlugins.Enter()] {
        self->m_Calls.WaitUntilDrained(INFINITE);
        if (hostPass && self->m_Run->loaded)
            self->ReleaseContexts();
        self->m_Adapter.reset();
    };
    if (!m_Calls.WaitUntilDrained(kPluginCallWaitMs)) {
        StartDetachedThread(finish);
        return;
    }
    m_ReleasingThread = GetCurrentThreadId();
    finish();
    m_ReleasingThread = 0;
}

void AdapterEntry::ReleaseContexts()
{
    for (const auto& [id, library] : m_Run->libraries) {
        const auto found = m_Plugins.find(id);
        if (found == m_Plugins.end()) {
            TRACE_FAILURE("KMMDL_RemoveAdapter- Invalid contextp\n");
            continue;
        }
        TRACE_INFO("KMMDL_RemoveAdapter- Removing pPluginIf=%p\n", static_cast<void*>(found->second));
        library.releaseContext(&m_Context, found->second);
    }
}

std::shared_ptr<CKmmdlPluginIf> AdapterEntry::CallPlugin(KmmdlPluginId id)
{
    const auto call = std::make_shared<Call>(Call{shared_from_this(), m_Calls.Enter(), m_Run->toPlugins.Enter()});
    CAutoLock lock(m_Lock);
    const auto found = m_Plugins.find(id);
    if (!call->adapterPass || !call->hostPass || id == KmmdlPluginId::None || found == m_Plugins.end())
        return nullptr;
    return {call, found->second};
}

std::shared_ptr<PluginAdapter> AdapterEntry::CallAdapter()
{
    const auto call = std::make_shared<Call>(Call{shared_from_this(), m_Calls.Enter(), m_Run->fromPlugins.Enter()});
    // A plug-in may still use the adapter from inside KmmdlReleaseContext. Its other threads may not: they could wait
    // for the remover's locks while the remover waits for them.
    const bool admitted = call->adapterPass || m_ReleasingThread == GetCurrentThreadId();
    if (!admitted || !call->hostPass)
        return nullptr;
    return {call, m_Adapter.get()};
}

std::vector<KmmdlPluginId> AdapterEntry::PluginIds() const
{
    CAutoLock lock(m_Lock);
    std::vector<KmmdlPluginId> ids;
    for (const auto& [id, plugin] : m_Plugins)
        ids.push_back(id);
    return ids;
}

KmmdlPluginId AdapterEntry::ActivePlugin() const
{
    CAutoLock lock(m_Lock);
    return m_Context.ActivePluginId;
}

void AdapterEntry::SetActivePlugin(KmmdlPluginId id, bool on)
{
    CAutoLock lock(m_Lock);
    const bool isActive = m_Context.ActivePluginId == id;
    if (on && isActive)
        TRACE_INFO("SetActivePlugin- This plugin [%d] is already active\n", static_cast<int>(id));
    else if (on)
        m_Context.ActivePluginId = id;
    else if (isActive)
        m_Context.ActivePluginId = KmmdlPluginId::None;
}

void AdapterEntry::SetLinkUp(bool up)
{
    CAutoLock lock(m_Lock);
    m_Context.LinkUp = up;
}

void AdapterEntry::EndSession()
{
    EndSession(false);
}

void AdapterEntry::EndLastSession()
{
    EndSession(true);
}

void AdapterEntry::EndSession(bool adapterGoes)
{
    const uint32_t session = ++m_Session;
    // Its frame on offer goes at once: a fetch that is not over by now sees the new session.
    Packet().Withdraw(*this, adapterGoes);
    m_Run->events.EndSession(weak_from_this(), session, adapterGoes);
}

PluginKey GenerateKeyIndex(const std::shared_ptr<AdapterEntry>& adapter, KmmdlPluginId id)
{
    if (!adapter)
        TRACE_FAILURE("GenerateKeyIndex- BIG PROBLEM! pAdapterIndex is NULL. Unable to generate key index\n");
    return {adapter, id};
}

std::shared_ptr<CKmmdlPluginIf> BeginPluginCall(const PluginKey& key)
{
    const auto entry = key.adapter.lock();
    return entry ? entry->CallPlugin(key.id) : nullptr;
}

} // namespace tavrix
