#include "sim/plugins.h"

#include "sim/machine.h"
#include "sim/wait.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sim {
namespace {

enum HostSlot : unsigned { kTxPacket = 2, kRxPacket, kOidCtrl, kSetActivePlugin, kAdapterCtrl, kIndicateResult = 10 };

constexpr uint32_t kPacketEvent = 6;
constexpr size_t kContextSize = 576;
constexpr size_t kProfileSize = 3660;
constexpr size_t kAuthenticatorStartSize = 88;
constexpr size_t kElementsSize = 258;
constexpr size_t kUpdateHeaderSize = 12;

// One letter for each argument: v a number, i a record in, o a record out, c a record in and its length, e a buffer for
// elements and their length, r a client's request, u a client's request with a header that gives its length.
struct Signature {
    std::string_view shape;
    size_t size = 0;
};

const std::map<unsigned, Signature> kCommonSlots = {{3, {"c"}}, {4, {""}}, {5, {"vc"}}};
const std::map<unsigned, Signature> kStatusSlots = {{8, {"o", 4}}};
const std::map<unsigned, Signature> kSimpleConfigSlots = {
    {8, {"i", 856}},   {9, {"v"}},        {10, {""}},         {11, {"vv"}},     {12, {"v"}},       {13, {"o", 3288}},
    {14, {"o", 2968}}, {15, {"o", 2488}}, {16, {"o", 22404}}, {17, {"i", 164}}, {18, {"i", 3660}}, {19, {"ov", 30}},
    {24, {"e"}},       {25, {"e"}},       {26, {"o", 124}},   {27, {""}},       {28, {"euv"}},     {29, {"euv"}},
    {30, {"rv"}},      {31, {"e"}},       {32, {"vv"}},       {33, {"erv"}},    {34, {"iv", 16}},
};

const Signature* FindSignature(uint32_t id, unsigned slot)
{
    const auto& slots = slot < Plugin::kGetState    ? kCommonSlots
                        : id == kSimpleConfigPlugin ? kSimpleConfigSlots
                        : id == kStatusPlugin       ? kStatusSlots
                                                    : kCommonSlots;
    const auto found = slots.find(slot);
    return found != slots.end() ? &found->second : nullptr;
}

auto IsEvent(uint32_t event)
{
    return [event](const PluginCall& call) { return call.slot == Plugin::kOnEvent && call.values[0] == event; };
}

HostAnswer Answered(long result, uint32_t count, Bytes buffer)
{
    buffer.resize(std::min<size_t>(count, buffer.size()));
    return {result, count, std::move(buffer)};
}

const char* BuiltFile(PluginFile file)
{
    switch (file) {
    case PluginFile::Unsigned:
        return "KmmdlPlugin.dll";
    case PluginFile::Incomplete:
        return "KmmdlIncomplete.signed.dll";
    case PluginFile::Example:
        return "KmmdlExample.signed.dll";
    default:
        return "KmmdlPlugin.signed.dll";
    }
}

// The text of the DOS stub is signed and never used, so the library would still load.
void Alter(const std::string& path)
{
    constexpr std::streamoff kStubText = 0x50;
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(kStubText).put('#');
}

struct InstalledPlugins : std::list<Plugin> {};

} // namespace

PluginLink* PluginDirectory::Attach(const char* path)
{
    const auto found = m_Links.find(std::filesystem::path(path).filename().string());
    if (found == m_Links.end())
        return nullptr;
    found->second->Attach();
    return found->second;
}

Plugin& InstallPlugin(Machine& machine, uint32_t id, PluginFile file, std::string fileName)
{
    if (fileName.empty())
        fileName = Format("Plugin%u.dll", id);
    const std::string folder = kProductFolder + "KmmdlPlugins";
    const std::string path = folder + "\\" + fileName;
    std::filesystem::create_directories(folder);
    if (!CopyFileA((ProgramFolder() + BuiltFile(file)).c_str(), path.c_str(), FALSE))
        throw std::runtime_error("cannot install " + path);
    if (file == PluginFile::Altered)
        Alter(path);
    Plugin& plugin = machine.Part<InstalledPlugins>().emplace_back(id, path, machine.violations);
    machine.Part<PluginDirectory>().Add(fileName, plugin);
    return plugin;
}

Plugin::Plugin(uint32_t id, std::string path, Log<std::string>& violations)
    : m_Id(id), m_Path(std::move(path)), m_Violations(violations)
{
}

void Plugin::Answer(unsigned slot, Bytes output)
{
    const std::lock_guard lock(m_Lock);
    m_Answers[slot] = std::move(output);
}

void Plugin::On(unsigned slot, Handler handler)
{
    const std::lock_guard lock(m_Lock);
    m_Handlers[slot] = std::move(handler);
}

std::promise<void> Plugin::HoldFirstEvent(uint32_t event)
{
    std::promise<void> release;
    On(kOnEvent, [event, released = release.get_future().share(),
                  held = std::make_shared<std::atomic<bool>>(false)](const PluginCall& call) {
        if (call.values[0] == event && !held->exchange(true))
            released.wait_for(std::chrono::milliseconds(kPatienceMs));
        return S_OK;
    });
    return release;
}

void Plugin::Fail(unsigned slot, long result)
{
    On(slot, [result](const PluginCall&) { return result; });
}

std::vector<PluginCall> Plugin::Calls(unsigned slot) const
{
    return calls.Where([slot](const PluginCall& call) { return call.slot == slot; });
}

std::optional<PluginCall> Plugin::WaitForCall(unsigned slot, size_t nth) const
{
    return calls.WaitFor([slot](const PluginCall& call) { return call.slot == slot; }, nth);
}

std::vector<unsigned> Plugin::Slots() const
{
    std::vector<unsigned> slots;
    for (const PluginCall& call : calls.All()) {
        if (call.slot != kOnEvent && call.slot < kSlotCount)
            slots.push_back(call.slot);
    }
    return slots;
}

std::vector<PluginCall> Plugin::Events(uint32_t event) const
{
    return calls.Where(IsEvent(event));
}

std::optional<PluginCall> Plugin::WaitForEvent(uint32_t event, size_t nth) const
{
    return calls.WaitFor(IsEvent(event), nth);
}

void* Plugin::Context(const Mac& adapter) const
{
    const std::lock_guard lock(m_Lock);
    const auto found = std::ranges::find(m_Instances, adapter, &Instance::adapter);
    return found != m_Instances.end() ? found->context : nullptr;
}

Bytes Plugin::ReadContext(const Mac& adapter) const
{
    return Bytes::Copy(Context(adapter), kContextSize);
}

long Plugin::Send(const Mac& adapter, Bytes frame)
{
    return CallHost(kTxPacket, Context(adapter), frame.data(), frame.size());
}

HostAnswer Plugin::Fetch(const Mac& adapter, size_t capacity)
{
    Bytes buffer(capacity);
    uint64_t length = capacity;
    const long result = CallHost(kRxPacket, Context(adapter), buffer.data(), &length);
    return Answered(result, static_cast<uint32_t>(length), result == S_OK ? buffer : Bytes());
}

HostAnswer Plugin::Oid(const Mac& adapter, uint32_t kind, uint32_t oid, const Bytes& input, uint32_t outputLength)
{
    Bytes buffer = input;
    buffer.resize(std::max<size_t>({input.size(), outputLength, 1}));
    uint32_t count = 0;
    const long result = CallHost(kOidCtrl, Context(adapter), kind, oid, buffer.data(),
                                 static_cast<uint32_t>(input.size()), outputLength, &count);
    return Answered(result, count, buffer);
}

long Plugin::SetActive(const Mac& adapter, bool on)
{
    return CallHost(kSetActivePlugin, Context(adapter), m_Id, uint32_t{on});
}

HostAnswer Plugin::Request(const Mac& adapter, uint32_t code, const Bytes& input, uint32_t outputLength)
{
    Bytes output(outputLength);
    const long result = CallHost(kAdapterCtrl, Context(adapter), code, input.data(),
                                 static_cast<uint32_t>(input.size()), output.data(), &outputLength);
    return Answered(result, outputLength, output);
}

long Plugin::IndicateResult(const Mac& adapter, uint32_t result)
{
    return CallHost(kIndicateResult, Context(adapter), result);
}

long Plugin::GetInfo(uint32_t* version, uint32_t* id, char* name, uint32_t nameSize)
{
    *version = 0x0102;
    *id = m_Id;
    std::snprintf(name, nameSize, "Stand-in");
    return S_OK;
}

long Plugin::Initialize(void* host)
{
    m_Host = host;
    return Record({kInitialize});
}

long Plugin::InitializeContext(void* context, const void* table, void** object)
{
    const Bytes bytes = Bytes::Copy(context, kContextSize);
    {
        const std::lock_guard lock(m_Lock);
        *object = &m_Instances.emplace_front(table, context, bytes.MacAt(0));
    }
    return Record({kInitializeContext, bytes.MacAt(0), {}, bytes});
}

long Plugin::ReleaseContext(void* context, void* object)
{
    auto& instance = *static_cast<Instance*>(object);
    if (instance.released.exchange(true) || instance.context != context)
        m_Violations.Add(Format("plug-in %u was asked to release a context that it does not hold", m_Id));
    return Record({kReleaseContext, instance.adapter});
}

long Plugin::Release()
{
    {
        const std::lock_guard lock(m_Lock);
        for (Instance& instance : m_Instances)
            instance.released = true;
    }
    return Record({kRelease});
}

long Plugin::CallSlot(void* object, unsigned slot, const uintptr_t* arguments)
{
    const auto& instance = *static_cast<Instance*>(object);
    const Signature* const signature = FindSignature(m_Id, slot);
    if (!signature) {
        m_Violations.Add(Format("plug-in %u has no slot %u", m_Id, slot));
        return E_NOTIMPL;
    }
    PluginCall call = {slot, instance.adapter};
    Exchange(call, signature->shape, signature->size, arguments);
    if (IsEvent(kPacketEvent)(call) && fetchesFrames)
        call.data = Fetch(instance.adapter).data;
    if (m_Id == kAuthenticatorPlugin && slot == kStart && call.data.size() == kAuthenticatorStartSize)
        call.profile = Bytes::Copy(reinterpret_cast<void*>(call.data.U64(0)), kProfileSize);

    const long result = Record(call);
    if (instance.released)
        m_Violations.Add(Format("slot %u of plug-in %u ran on a released context", slot, m_Id));
    return result;
}

void Plugin::Exchange(PluginCall& call, std::string_view shape, size_t size, const uintptr_t* arguments)
{
    const std::lock_guard lock(m_Lock);
    const Bytes& answer = m_Answers[call.slot];
    for (const char kind : shape) {
        const uintptr_t argument = *arguments++;
        auto* const bytes = reinterpret_cast<uint8_t*>(argument);
        switch (kind) {
        case 'v':
            call.values.push_back(static_cast<uint32_t>(argument));
            break;
        case 'i':
            call.data = Bytes::Copy(bytes, size);
            break;
        case 'c':
            call.data = Bytes::Copy(bytes, static_cast<uint32_t>(*arguments++));
            break;
        case 'r':
            call.data = Bytes::Copy(bytes, requestSize);
            break;
        case 'u':
            call.data = Bytes::Copy(bytes, kUpdateHeaderSize + Bytes::Copy(bytes, kUpdateHeaderSize).U32(4));
            break;
        case 'o':
            std::copy_n(answer.begin(), std::min(answer.size(), size), bytes);
            break;
        case 'e': {
            // An answer that is too long claims its whole length, as a faulty plug-in would.
            std::copy_n(answer.begin(), std::min(answer.size(), kElementsSize), bytes);
            const auto length = static_cast<uint32_t>(answer.size());
            std::memcpy(reinterpret_cast<void*>(*arguments++), &length, sizeof(length));
            break;
        }
        }
    }
}

long Plugin::Record(const PluginCall& call)
{
    Handler handler;
    {
        const std::lock_guard lock(m_Lock);
        handler = m_Handlers[call.slot];
    }
    calls.Add(call);
    return handler ? handler(call) : S_OK;
}

} // namespace sim
