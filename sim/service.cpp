// The service's life, its bookkeeping, and what it does of its own accord.

#include "sim/service.h"

#include <algorithm>

namespace sim {
namespace {

auto Is(Api api)
{
    return [api](const Call& call) { return call.api == api; };
}

auto Completes(const Outcome& step)
{
    return [session = step.session](const Call& call) {
        return (call.api == Api::PreAssociateCompletion || call.api == Api::PostAssociateCompletion) &&
               call.session == session;
    };
}

} // namespace

Service::Service(Log<std::string>& violations) : m_Violations(violations)
{
    FillTables();
}

Service::~Service()
{
    Settle();
}

DWORD Service::InitService(const Module& module, bool offerVirtualStations)
{
    const auto getVersion = module.Export<DWORD(DOT11_IHV_VERSION_INFO*)>("Dot11ExtIhvGetVersionInfo");
    const auto init =
        module.Export<DWORD(DWORD, DOT11EXT_APIS*, void*, DOT11EXT_IHV_HANDLERS*)>("Dot11ExtIhvInitService");
    const auto initStation =
        module.Export<DWORD(DOT11EXT_VIRTUAL_STATION_APIS*, void*)>("Dot11ExtIhvInitVirtualStation");
    if (!getVersion || !init || !initStation)
        return ERROR_PROC_NOT_FOUND;

    DOT11_IHV_VERSION_INFO version = {1, 1};
    if (const DWORD error = getVersion(&version))
        return error;
    if (version.dwVerMin != 0)
        return ERROR_REVISION_MISMATCH;

    {
        const std::lock_guard lock(m_Lock);
        m_Stopping = false;
    }
    m_ShutDown = false;
    m_Handlers = {};
    const DWORD result = init(0, &apis, nullptr, &m_Handlers);
    m_Running = m_Handlers.Dot11ExtIhvDeinitService != nullptr;
    if (offerVirtualStations)
        initStation(&virtualStationApis, nullptr);
    return result;
}

void Service::DeinitService()
{
    if (!m_Running.exchange(false))
        return;
    HoldSendCompletions(false);
    {
        const std::lock_guard lock(m_Lock);
        m_Stopping = true;
    }
    Settle();
    m_Handlers.Dot11ExtIhvDeinitService();
    m_ShutDown = true;

    const std::lock_guard lock(m_Lock);
    for (Adapter& adapter : m_Adapters)
        adapter.present = false;
    for (const auto& [address, buffer] : std::exchange(m_Buffers, {}))
        m_Violations.Add(Format("a buffer of %zu bytes was never freed", buffer.size()));
}

void Service::Later(std::function<void()> work)
{
    const std::lock_guard lock(m_Lock);
    m_Work.remove_if(
        [](const auto& done) { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if (!m_Stopping)
        m_Work.push_back(std::async(std::launch::async, std::move(work)));
}

void Service::Settle()
{
    for (;;) {
        std::unique_lock lock(m_Lock);
        auto work = std::exchange(m_Work, {});
        lock.unlock();
        if (work.empty())
            return;
        for (auto& task : work)
            task.get();
    }
}

Adapter& Service::Install(Generation generation, Adapter* physical)
{
    const std::lock_guard lock(m_Lock);
    Adapter& adapter = m_Adapters.emplace_back(*this, static_cast<unsigned>(m_Adapters.size()), generation, physical);
    if (onInstall)
        onInstall(adapter);
    return adapter;
}

std::vector<Adapter*> Service::Adapters()
{
    const std::lock_guard lock(m_Lock);
    std::vector<Adapter*> adapters;
    for (Adapter& adapter : m_Adapters)
        adapters.push_back(&adapter);
    return adapters;
}

Adapter* Service::Find(HANDLE handle)
{
    const auto adapters = Adapters();
    const auto found = std::ranges::find(adapters, handle, &Adapter::Handle);
    return found == adapters.end() ? nullptr : *found;
}

Adapter* Service::VirtualStationOf(const Adapter& physical)
{
    const auto adapters = Adapters();
    const auto found = std::ranges::find(adapters, &physical, &Adapter::physical);
    return found == adapters.end() ? nullptr : *found;
}

DWORD Service::Enter(const Call& call, const std::function<DWORD()>& serve)
{
    const int slot = static_cast<int>(call.api);
    const bool takesAdapter = call.api != Api::AllocateBuffer && call.api != Api::FreeBuffer;
    if (m_ShutDown) {
        m_Violations.Add(Format("framework function %d was called after shut-down", slot));
        return ERROR_INVALID_STATE;
    }
    if (takesAdapter && !Find(call.adapter)) {
        m_Violations.Add(Format("framework function %d was called with a handle of no adapter", slot));
        return ERROR_INVALID_HANDLE;
    }

    std::unique_lock lock(m_Lock);
    const DWORD failure = m_Failures[call.api];
    const auto observer = m_Observers[call.api];
    lock.unlock();

    calls.Add(call);
    if (observer)
        observer(call);
    return failure || !serve ? failure : serve();
}

void Service::Fail(Api api, DWORD error)
{
    const std::lock_guard lock(m_Lock);
    m_Failures[api] = error;
}

void Service::OnCall(Api api, std::function<void(const Call&)> observer)
{
    const std::lock_guard lock(m_Lock);
    m_Observers[api] = std::move(observer);
}

void* Service::Allocate(size_t size)
{
    const std::lock_guard lock(m_Lock);
    Bytes buffer(std::max<size_t>(size, 1), kUnwritten);
    void* const address = buffer.data();
    m_Buffers[address] = std::move(buffer);
    return address;
}

void Service::Free(void* buffer)
{
    const std::lock_guard lock(m_Lock);
    if (buffer && !m_Buffers.erase(buffer))
        m_Violations.Add("a buffer was freed twice, or did not come from AllocateBuffer");
}

size_t Service::OutstandingBuffers()
{
    const std::lock_guard lock(m_Lock);
    return m_Buffers.size();
}

HANDLE Service::OpenSession()
{
    const std::lock_guard lock(m_Lock);
    return *m_OpenSessions.insert(reinterpret_cast<HANDLE>(++m_LastSession)).first;
}

DWORD Service::Complete(const Call& completion)
{
    {
        const std::lock_guard lock(m_Lock);
        if (!m_OpenSessions.erase(completion.session)) {
            m_Violations.Add(Format("a %s-association was completed twice, or without having been accepted",
                                    completion.api == Api::PreAssociateCompletion ? "pre" : "post"));
        }
    }
    return Enter(completion);
}

void Service::ScriptSupplicant(std::optional<OneXResult> result, size_t afterPackets)
{
    const std::lock_guard lock(m_Lock);
    m_SupplicantResult = std::move(result);
    m_SupplicantPackets = afterPackets;
}

DWORD Service::StartOneX(Adapter& adapter)
{
    const std::lock_guard lock(m_Lock);
    Connection& connection = m_Connections[&adapter];
    // A new authentication may change the port again, which is reported by another completion.
    if (connection.securitySession)
        m_OpenSessions.insert(connection.securitySession);
    connection.packetsUntilResult = m_SupplicantPackets;
    return AdvanceSupplicant(adapter, 0);
}

DWORD Service::AdvanceSupplicant(Adapter& adapter, size_t packets)
{
    const std::lock_guard lock(m_Lock);
    auto& remaining = m_Connections[&adapter].packetsUntilResult;
    if (remaining && (*remaining -= packets) == 0) {
        remaining.reset();
        if (m_SupplicantResult)
            Later([this, &adapter, result = *m_SupplicantResult] { OnexIndicateResult(adapter, result); });
    }
    return ERROR_SUCCESS;
}

DWORD Service::StopOneX(Adapter& adapter)
{
    const std::lock_guard lock(m_Lock);
    m_Connections[&adapter].packetsUntilResult.reset();
    return ERROR_SUCCESS;
}

void Service::CompleteSend(HANDLE token)
{
    const std::lock_guard lock(m_Lock);
    if (m_HoldSends)
        m_HeldSends.push_back(token);
    else
        Later([this, token] { m_Handlers.Dot11ExtIhvSendPacketCompletion(token); });
}

void Service::HoldSendCompletions(bool hold)
{
    const std::lock_guard lock(m_Lock);
    m_HoldSends = hold;
    for (const HANDLE token : std::exchange(m_HeldSends, {}))
        CompleteSend(token);
}

DWORD Service::BringUpVirtualStation(Adapter& physical)
{
    const std::lock_guard lock(m_Lock);
    if (!m_GrantVirtualStations)
        return ERROR_SUCCESS;
    Adapter* station = VirtualStationOf(physical);
    if (!station)
        station = &Install(Generation::Pelno, &physical);
    Later([this, station] {
        if (!station->present)
            InitAdapter(*station);
    });
    return ERROR_SUCCESS;
}

Adapter* Service::WaitForVirtualStation(const Adapter& physical)
{
    Adapter* station = nullptr;
    return WaitUntil([&] { return (station = VirtualStationOf(physical)) && station->present; }) ? station : nullptr;
}

std::vector<Call> Service::Calls(Api api) const
{
    return calls.Where(Is(api));
}

std::optional<Call> Service::WaitForCall(Api api, size_t nth) const
{
    return calls.WaitFor(Is(api), nth);
}

std::vector<Call> Service::Completions(const Outcome& step) const
{
    return calls.Where(Completes(step));
}

std::optional<Call> Service::WaitForCompletion(const Outcome& step, size_t nth) const
{
    return calls.WaitFor(Completes(step), nth);
}

} // namespace sim
