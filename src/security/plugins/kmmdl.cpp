#include "security/plugins/kmmdl.h"

#include "security/plugins/adapter_entry.h"

namespace tavrix {
namespace {

constexpr char kInitializationEvent[] = "KMMDL_Initialization_Event_Name";
constexpr DWORD kInitializationTimeoutMs = 250000;
constexpr DWORD kStopTimeoutMs = 5000;

[[gnu::init_priority(103)]] Kmmdl g_PluginHost;

void SignalInitialized()
{
    const Event initialized(ResetMode::Auto, kInitializationEvent);
    if (!initialized)
        TRACE_FAILURE("Run- BIG PROBLEM! Unable to get initialization event handle\n");
    initialized.Set();
}

void ReleaseLibraries(const std::shared_ptr<HostRun>& run)
{
    run->toPlugins.WaitUntilDrained(INFINITE);
    for (const auto& [id, library] : run->libraries)
        library.release();

    run->fromPlugins.Close();
    if (!run->fromPlugins.WaitUntilDrained(0)) {
        // Some plug-in left a thread inside the host, and nothing will tell when it is out of that plug-in's code too.
        for (const auto& [id, library] : run->libraries)
            library.Pin();
        StartDetachedThread([run] { run->fromPlugins.WaitUntilDrained(INFINITE); });
    }
    run->libraries.clear();
}

// Also wakes to trace the drops that wait for their second once it has come, as a flood may end in silence.
bool NextMessage(EventQueue& events, MSG& message)
{
    while (const auto wait = events.TraceWaitingDrops()) {
        if (MsgWaitForMultipleObjectsEx(0, nullptr, *wait, QS_ALLPOSTMESSAGE, MWMO_INPUTAVAILABLE) != WAIT_TIMEOUT)
            break;
    }
    return GetMessageA(&message, nullptr, 0, 0) > 0;
}

std::shared_ptr<CKmmdlPluginIf> CallPlugin(AdapterEntry& entry, KmmdlPluginId id)
{
    auto plugin = entry.CallPlugin(id);
    if (!plugin)
        TRACE_FAILURE("KMMDL_GetPlugin- No plugin found for this adapter\n");
    return plugin;
}

HRESULT StopEntryPlugin(AdapterEntry& entry, KmmdlPluginId id)
{
    const auto plugin = CallPlugin(entry, id);
    if (!plugin)
        return E_FAIL;
    entry.SetActivePlugin(id, false);
    return plugin->Stop();
}

HRESULT StopActivePlugin(AdapterEntry& entry)
{
    return StopEntryPlugin(entry, entry.ActivePlugin());
}

} // namespace

Kmmdl& PluginHost()
{
    return g_PluginHost;
}

Kmmdl::Kmmdl() : m_TerminateMessage(RegisterWindowMessageA("MESSAGE_THREAD_TERMINATE"))
{
    InitKmmdlEventMessages();
}

HRESULT Kmmdl::KMMDL_Initialize()
{
    if (CurrentRun())
        return E_FAIL;
    const Event initialized(ResetMode::Auto, kInitializationEvent);
    if (m_WtsApi.AllocSlot())
        m_WtsApi.CreateThreadState();

    const auto run = std::make_shared<HostRun>();
    {
        CAutoLock lock(m_Lock);
        m_Run = run;
    }
    DWORD result = WAIT_FAILED;
    if (m_Thread.Start([this, run](const CNelwaThread::Control& control) { Run(*run, control); })) {
        const HANDLE outcomes[] = {initialized.Get(), m_Thread.Handle()};
        result = WaitForMultipleObjects(std::size(outcomes), outcomes, FALSE, kInitializationTimeoutMs);
    }
    if (result != WAIT_OBJECT_0) {
        TRACE_FAILURE("KMMDL_Initialize- HUGE ERROR! KMMDL Initialization failed; [error=%lu]", result);
        return E_FAIL;
    }
    TRACE_INFO("KMMDL_Initialize- KMMDL Successfully initialized!");
    return S_OK;
}

void Kmmdl::Run(HostRun& run, const CNelwaThread::Control& control)
{
    run.events.Open();
    control.SignalStarted();
    if (const auto pass = run.toPlugins.Enter()) {
        run.libraries = KmmdlLoader::LoadPlugins(GetPluginBaseDir(), *this);
        run.loaded = true;
    }
    SignalInitialized();

    // Any process may post the terminate message, so it only wakes the thread to look at the request.
    MSG message;
    while (!(control.StopRequested() && run.events.IsEmpty()) && NextMessage(run.events, message)) {
        if (message.message == m_TerminateMessage && control.StopRequested())
            break;
        if (!FindKmmdlEventMessage(message.message))
            continue;
        while (auto event = run.events.TakeUpTo(message.lParam))
            DispatchKmmdlEventMessage(event->message, std::move(event->record));
    }
}

HRESULT Kmmdl::Shutdown()
{
    std::shared_ptr<HostRun> run;
    {
        CAutoLock lock(m_Lock);
        run = std::move(m_Run);
    }
    if (!run)
        return E_FAIL;

    run->events.Close();
    m_Thread.RequestStop();
    PostThreadMessageA(m_Thread.Id(), m_TerminateMessage, 0, 0);
    const bool ended = m_Thread.Stop(kStopTimeoutMs);
    run->events.Clear();
    m_WtsApi.DeleteThreadState();
    m_WtsApi.FreeSlot();

    run->toPlugins.Close();
    if (run->toPlugins.WaitUntilDrained(ended ? kPluginCallWaitMs : 0))
        ReleaseLibraries(run);
    else
        StartDetachedThread([run] { ReleaseLibraries(run); });
    return S_OK;
}

std::shared_ptr<HostRun> Kmmdl::CurrentRun() const
{
    CAutoLock lock(m_Lock);
    return m_Run;
}

HRESULT Kmmdl::KMMDL_AddAdapter(const std::shared_ptr<PluginAdapter>& adapter)
{
    const auto run = CurrentRun();
    if (!run)
        return S_OK;
    const auto entry = adapter ? InsertAdapter(adapter, run) : nullptr;
    if (!entry)
        return E_FAIL;
    entry->InitializeContexts();
    return S_OK;
}

std::shared_ptr<AdapterEntry> Kmmdl::InsertAdapter(const std::shared_ptr<PluginAdapter>& adapter,
                                                   const std::shared_ptr<HostRun>& run)
{
    try {
        const auto entry = std::make_shared<AdapterEntry>(adapter, run);
        CAutoLock lock(m_Lock);
        if (!GetAdapterEntry(*adapter))
            return m_Adapters.emplace_back(entry);
        TRACE_FAILURE("InsertAdapter- Warning, adapter=%p already added, ignoring\n",
                      static_cast<void*>(adapter.get()));
    } catch (const std::bad_alloc&) {
        TRACE_FAILURE("InsertAdapter- Warning, unable to allocate memory for adapter context\n");
    }
    return nullptr;
}

HRESULT Kmmdl::KMMDL_RemoveAdapter(const PluginAdapter& adapter)
{
    const auto entry = GetAdapterEntry(adapter);
    if (!entry) {
        TRACE_FAILURE("KMMDL_RemoveAdapter- Warning, pAdapter=%p not found in adapter list\n",
                      static_cast<const void*>(&adapter));
        return E_INVALIDARG;
    }
    // Its keys and frames are wiped now, not when the host's thread comes to them.
    entry->EndLastSession();
    entry->Retire();
    RemoveAdapter(entry);
    return S_OK;
}

void Kmmdl::RemoveAdapter(const std::shared_ptr<AdapterEntry>& entry)
{
    CAutoLock lock(m_Lock);
    std::erase(m_Adapters, entry);
}

std::vector<std::shared_ptr<AdapterEntry>> Kmmdl::Adapters() const
{
    CAutoLock lock(m_Lock);
    return m_Adapters;
}

std::shared_ptr<AdapterEntry> Kmmdl::GetAdapterEntry(const PluginAdapter& adapter) const
{
    CAutoLock lock(m_Lock);
    const auto found = std::ranges::find_if(m_Adapters, [&](const auto& entry) { return entry->Serves(adapter); });
    return found != m_Adapters.end() ? *found : nullptr;
}

std::shared_ptr<AdapterEntry> Kmmdl::GetAdapterEntry(const _KMMDL_ADAPTER_CONTEXT* context) const
{
    CAutoLock lock(m_Lock);
    const auto found = std::ranges::find_if(m_Adapters, [&](const auto& entry) { return entry->Owns(context); });
    return found != m_Adapters.end() ? *found : nullptr;
}

PluginKey Kmmdl::FindPlugin(const std::shared_ptr<AdapterEntry>& entry, KmmdlPluginId id)
{
    if (!entry)
        TRACE_FAILURE("KMMDL_GetPlugin- One or more parameters are invalid\n");
    return entry && CallPlugin(*entry, id) ? GenerateKeyIndex(entry, id) : PluginKey();
}

HRESULT Kmmdl::ActivatePlugin(const PluginAdapter& adapter, KmmdlPluginId id, ByteSpan startData)
{
    const auto entry = GetAdapterEntry(adapter);
    if (!entry)
        return E_INVALIDARG;
    const auto plugin = CallPlugin(*entry, id);
    if (!plugin)
        return E_FAIL;
    if (entry->ActivePlugin() != KmmdlPluginId::None)
        StopActivePlugin(*entry);
    entry->SetActivePlugin(id, true);
    return plugin->Start(startData.data(), static_cast<uint32_t>(startData.size()));
}

HRESULT Kmmdl::DeactivatePlugin(const PluginAdapter& adapter)
{
    const auto entry = GetAdapterEntry(adapter);
    return entry ? StopActivePlugin(*entry) : E_INVALIDARG;
}

HRESULT Kmmdl::StopPlugin(const PluginAdapter& adapter, KmmdlPluginId id)
{
    const auto entry = GetAdapterEntry(adapter);
    return entry ? StopEntryPlugin(*entry, id) : E_INVALIDARG;
}

bool Kmmdl::SetActivePlugin(const PluginAdapter& adapter, KmmdlPluginId id, bool on)
{
    const auto entry = GetAdapterEntry(adapter);
    if (entry)
        entry->SetActivePlugin(id, on);
    return entry != nullptr;
}

} // namespace tavrix
