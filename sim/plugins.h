#pragma once

// Scriptable key-management plug-ins. They record what they are asked and answer as told; they exchange no keys.
//     Plugin& session = InstallPlugin(machine, kSessionPlugin);     before machine.Start()
//     session.WaitForEvent(8)->data    session.Calls(Plugin::kStart)    session.IndicateResult(adapter.mac, 0)

#include "sim/bytes.h"
#include "sim/log.h"
#include "sim/plugin_link.h"

#include <atomic>
#include <functional>
#include <future>
#include <list>

namespace sim {

class Machine;

inline constexpr uint32_t kStatusPlugin = 1;
inline constexpr uint32_t kAuthenticatorPlugin = 4;
inline constexpr uint32_t kSessionPlugin = 16;
inline constexpr uint32_t kSimpleConfigPlugin = 32;
inline constexpr uint32_t kP2pSupplicantPlugin = 128;

struct PluginCall {
    unsigned slot = 0;
    Mac adapter = {};
    // The arguments that are plain numbers, in order; for an event, its id.
    std::vector<uint32_t> values = {};
    // The record that came in. For event 6, the frame that the plug-in fetched.
    Bytes data = {};
    // The profile record that the authenticator's start data points to.
    Bytes profile = {};
};

struct HostAnswer {
    long result;
    // The count or length that came back, and that much of the buffer.
    uint32_t count;
    Bytes data;
};

class Plugin final : public PluginLink {
public:
    static constexpr unsigned kStart = 3;
    static constexpr unsigned kStop = 4;
    static constexpr unsigned kOnEvent = 5;
    static constexpr unsigned kGetState = 8;
    // The exports are recorded and scripted as if they were slots.
    static constexpr unsigned kInitialize = 100;
    static constexpr unsigned kInitializeContext = 101;
    static constexpr unsigned kReleaseContext = 102;
    static constexpr unsigned kRelease = 103;

    using Handler = std::function<long(const PluginCall&)>;

    Plugin(uint32_t id, std::string path, Log<std::string>& violations);

    const std::string& Path() const { return m_Path; }
    bool IsLoaded() const { return GetModuleHandleA(m_Path.c_str()) != nullptr; }

    // Unless told otherwise, a slot succeeds, leaves its record untouched and builds no elements.
    void Answer(unsigned slot, Bytes output);
    // Runs on the caller's thread once the call is recorded, and gives the result.
    void On(unsigned slot, Handler handler);
    void Fail(unsigned slot, long result = E_FAIL);
    // Keeps the first call of this event inside the plug-in, and so the host's thread, until the promise is kept.
    std::promise<void> HoldFirstEvent(uint32_t event);

    std::vector<PluginCall> Calls(unsigned slot) const;
    std::optional<PluginCall> WaitForCall(unsigned slot, size_t nth = 1) const;
    // The slots called so far, without events and exports.
    std::vector<unsigned> Slots() const;
    std::vector<PluginCall> Events(uint32_t event) const;
    std::optional<PluginCall> WaitForEvent(uint32_t event, size_t nth = 1) const;

    // The last context given for the adapter, also once it is released; null when there was none.
    void* Context(const Mac& adapter) const;
    Bytes ReadContext(const Mac& adapter) const;
    uint32_t ActivePlugin(const Mac& adapter) const { return ReadContext(adapter).U32(24); }

    // Calls to the host, on the calling thread.
    long Send(const Mac& adapter, Bytes frame);
    HostAnswer Fetch(const Mac& adapter, size_t capacity = 4096);
    // Kind 0 is a query, 1 a set, 2 a method.
    HostAnswer Oid(const Mac& adapter, uint32_t kind, uint32_t oid, const Bytes& input, uint32_t outputLength = 0);
    long SetActive(const Mac& adapter, bool on = true);
    HostAnswer Request(const Mac& adapter, uint32_t code, const Bytes& input, uint32_t outputLength = 0);
    // 0 is success, 1 failure, 2 incomplete.
    long IndicateResult(const Mac& adapter, uint32_t result);

    // By slot number, as plain C would.
    template <class Result = long, class... Arguments>
    Result CallHost(unsigned slot, Arguments... arguments)
    {
        void* const host = m_Host;
        return (*static_cast<Result (***)(void*, Arguments...)>(host))[slot](host, arguments...);
    }

    Log<PluginCall> calls;
    std::atomic<int> loads = 0;
    std::atomic<bool> fetchesFrames = true;
    // How much of a client's request slots 30 and 33 read.
    std::atomic<size_t> requestSize = 4;

private:
    struct Instance {
        const void* table;
        void* context;
        Mac adapter;
        std::atomic<bool> released = false;
    };

    long GetInfo(uint32_t* version, uint32_t* id, char* name, uint32_t nameSize) override;
    long Initialize(void* host) override;
    long InitializeContext(void* context, const void* table, void** object) override;
    long ReleaseContext(void* context, void* object) override;
    long Release() override;
    long CallSlot(void* object, unsigned slot, const uintptr_t* arguments) override;
    void Attach() override { ++loads; }

    void Exchange(PluginCall& call, std::string_view shape, size_t size, const uintptr_t* arguments);
    long Record(const PluginCall& call);

    const uint32_t m_Id;
    const std::string m_Path;
    Log<std::string>& m_Violations;
    std::atomic<void*> m_Host = nullptr;

    mutable std::mutex m_Lock;
    std::list<Instance> m_Instances;
    std::map<unsigned, Bytes> m_Answers;
    std::map<unsigned, Handler> m_Handlers;
};

enum class PluginFile {
    Signed,
    Unsigned,
    Altered,    // One byte changed after signing.
    Incomplete, // Signed, without KmmdlRelease.
    Example,    // The link counter of standins/KmmdlPlugin/example.cpp, which records nothing.
};

// Puts a plug-in into the product's folder, where the next start finds it. It lives as long as the machine.
Plugin& InstallPlugin(Machine& machine, uint32_t id, PluginFile file = PluginFile::Signed, std::string fileName = {});

} // namespace sim
