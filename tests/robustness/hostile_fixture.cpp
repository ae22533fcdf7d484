#include "tests/robustness/hostile_fixture.h"

#include "sim/access_point.h"
#include "sim/p2p_peers.h"
#include "sim/voice.h"
#include "tests/robustness/valid_inputs.h"

#include <cstring>

extern "C" __declspec(dllimport) LONG WINAPI SystemFunction041(void* data, ULONG length, ULONG option);

namespace sim {
namespace {

constexpr uint32_t kGetAdapterType = 801;
constexpr uint32_t kUnknownRequest = 1;
constexpr uint32_t kLogMode = 623;
constexpr uint32_t kLogMask = 624;
constexpr DWORD kDirectLinkWaitMs = 500;

// Only the test's thread writes it.
struct Attempt {
    const char* what = "start";
    uint32_t code = 0;
    Bytes input;

    std::string Text() const
    {
        return Format("%s %u with %zu bytes: ", what, code, input.size()) + input.Hex().substr(0, 1200);
    }
} g_Attempt;

[[noreturn]] void Abort(const char* reason)
{
    std::printf("%s during %s\n", reason, g_Attempt.Text().c_str());
    std::abort();
}

// Also for a fault inside a system library, where a bad length that was handed to memcpy shows.
LONG WINAPI OnException(EXCEPTION_POINTERS* exception)
{
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION)
        Abort("A fault");
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

uint32_t HostileTest::Seed()
{
    return GTEST_FLAG_GET(shuffle) ? testing::UnitTest::GetInstance()->random_seed() : 1;
}

void HostileTest::SetUp()
{
    Trying("start", 0, {});
    m_FaultHandler = AddVectoredExceptionHandler(TRUE, OnException);
    FenceHeapOf(machine.module);
    // Every C++ exception begins with this call.
    machine.module.Hook("RaiseException", [](DWORD, DWORD, DWORD, const ULONG_PTR*) { Abort("An exception"); });
    machine.module.Hook("OutputDebugStringA", [](const char*) {});
    // The last call before a request's handler, on its thread.
    machine.module.Hook("SystemFunction041", [](void* data, ULONG length, ULONG option) {
        PoisonStack();
        return SystemFunction041(data, length, option);
    });
    // No program is there to take a direct-link event.
    machine.module.Hook("WaitForSingleObject", [](HANDLE handle, DWORD milliseconds) {
        return WaitForSingleObject(handle, milliseconds == kDirectLinkWaitMs ? 0 : milliseconds);
    });
    machine.clock.SpeedUpPauses(10000);
    machine.pulses.StopRecording();
    machine.settings.Set(kLogMode, 1);
    machine.settings.Set(kLogMask, 3);
    InterposeLiar();
    if (GetParam() == Plugins::With)
        InstallPlugins();

    ASSERT_EQ(machine.Start(), 0u);
    m_Client.emplace();
    for (Adapter* adapter : adapters) {
        FurnishDriver(*adapter);
        ASSERT_EQ(service.InitAdapter(*adapter), 0u);
    }
}

void HostileTest::TearDown()
{
    if (!HasFailure())
        ExpectStillServing();
    Trying("shut-down", 0, {});
    m_Client.reset();
    machine.Unload();
    // Authentications that overlap, or end unasked, each change the port again; the service expects only one to.
    EXPECT_THAT(machine.violations.Take(),
                testing::Each(testing::StartsWith("a post-association was completed twice")));
    RemoveVectoredExceptionHandler(m_FaultHandler);
}

void HostileTest::InstallPlugins()
{
    for (const uint32_t id :
         {kStatusPlugin, kAuthenticatorPlugin, kSessionPlugin, kSimpleConfigPlugin, kP2pSupplicantPlugin})
        plugins[id] = &InstallPlugin(machine, id);
    PlayKeyExchange(service, *plugins[kSessionPlugin]);
    // It is told no length, so it may read as much as a request can hold.
    plugins[kSimpleConfigPlugin]->requestSize = Client::kMaxData;
}

void HostileTest::InterposeLiar()
{
    const auto honest = service.apis.Dot11ExtNicSpecificExtension;
    service.apis.Dot11ExtNicSpecificExtension = reinterpret_cast<decltype(+honest)>(
        AsFunction([this, honest](HANDLE adapter, DWORD size, void* input, DWORD* outputSize, void* output) {
            const std::span answer(static_cast<uint8_t*>(output), *outputSize);
            const DWORD error = honest(adapter, size, input, outputSize, output);
            return m_Lying && error == ERROR_SUCCESS ? Falsify(answer, *outputSize) : error;
        }));
}

DWORD HostileTest::Falsify(std::span<uint8_t> answer, DWORD& returnedSize)
{
    constexpr size_t kEnvelopeSize = 8;
    constexpr size_t kVendorHeadSize = 20;
    constexpr DWORD kErrors[] = {ERROR_MORE_DATA, ERROR_INSUFFICIENT_BUFFER, ERROR_GEN_FAILURE};

    const std::lock_guard lock(m_LiarLock);
    const bool isVendorOid = answer[3] == 0xFF;
    const auto data = answer.subspan(std::min(answer.size(), isVendorOid ? kVendorHeadSize : kEnvelopeSize));
    // A list's buffer is mostly unused, and a lie there would go unread.
    const size_t used = std::string_view(reinterpret_cast<char*>(data.data()), data.size()).find_last_not_of('\0') + 1;
    switch (m_Liar.Below(8)) {
    case 0:
        break;
    case 1:
        m_Liar.Corrupt(answer.first(answer.size() - data.size()));
        break;
    case 2:
    case 3:
        std::ranges::copy(m_Liar.Noise(std::min<size_t>(data.size(), 8192)), data.begin());
        break;
    default:
        m_Liar.Corrupt(data.first(std::min(data.size(), used + 32)));
    }
    if (m_Liar.OneIn(4))
        returnedSize = m_Liar.Number(m_Liar.OneIn(2) ? answer.size() : used + kVendorHeadSize);
    return m_Liar.OneIn(16) ? m_Liar.Pick(kErrors) : ERROR_SUCCESS;
}

void HostileTest::Lie(bool on)
{
    constexpr unsigned kRecordSlots[] = {13, 14, 15, 16, 19, 26};
    constexpr unsigned kElementSlots[] = {24, 25, 28, 29, 31, 33};

    m_Lying = on;
    if (plugins.empty())
        return;
    Plugin& wsc = *plugins[kSimpleConfigPlugin];
    for (const unsigned slot : kRecordSlots)
        wsc.Answer(slot, on ? random.Noise(3288) : Bytes());
    for (const unsigned slot : kElementSlots) {
        const size_t sizes[] = {0, 1, 255, 256, 257, 258, 259, 70000, random.Below(258)};
        const Bytes element = p2p::WpsElement(p2p::kPasswordId, p2p::kPushButton);
        wsc.Answer(slot, !on ? element : random.OneIn(3) ? random.Mutate(element) : Bytes(random.Pick(sizes), 0xDD));
    }
}

void HostileTest::Trying(const char* what, uint32_t code, const Bytes& input)
{
    g_Attempt = {what, code, input};
    PoisonStack();
}

void HostileTest::ExpectNoPoison(const char* where, ByteSpan bytes)
{
    constexpr char kRun[] = {char(kPoison), char(kPoison), char(kPoison), 0};
    const size_t at = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(kRun);
    EXPECT_EQ(at, std::string_view::npos)
        << "unwritten memory in " << where << " of " << bytes.size() << " bytes, by " << g_Attempt.Text();
}

void HostileTest::InspectOutputs()
{
    for (auto* log : {&machine.provider.events, &machine.provider.qosEvents}) {
        for (const ProviderEvent& event : log->Take())
            ExpectNoPoison(Format("provider event %u", event.code).c_str(), event.data);
    }
    for (const Bytes& record : machine.provider.dot1xRecords.Take())
        ExpectNoPoison("an 802.1X record", record);
    for (const TraceRecord& record : machine.traces.Take())
        ExpectNoPoison(record.text.c_str(), Bytes(record.data).AddText(record.text));
    for (const Call& call : service.calls.Take())
        ExpectNoPoison("a call of the service", call.data);
    for (Adapter* adapter : adapters) {
        for (const OidRequest& request : adapter->driver.requests.Take())
            ExpectNoPoison(Format("OID %08X", request.oid).c_str(), request.raw);
    }
    for (const auto& [id, plugin] : plugins) {
        for (const PluginCall& call : plugin->calls.Take())
            ExpectNoPoison(Format("slot %u of plug-in %u", call.slot, id).c_str(), call.data);
    }
}

void HostileTest::ExpectStillServing()
{
    for (const Adapter* adapter : adapters) {
        EXPECT_EQ(m_Client->Send(adapter->mac, kGetAdapterType).data,
                  Bytes::Words({static_cast<uint32_t>(adapter->generation)}))
            << "after " << g_Attempt.Text();
    }
    InspectOutputs();
}

Reply HostileTest::Ask(const Adapter& adapter, uint32_t code, const Bytes& data)
{
    Trying("request", code, data);
    m_Client->Post(m_Client->Block(adapter.mac, code, data));
    // Requests are served in order, so the answer to a later one shows that this one is done.
    if (std::ranges::count(kMayGoUnanswered, code) && Client(1).Send(adapter.mac, kGetAdapterType).Answered())
        return m_Client->Receive(0);

    const Reply reply = m_Client->Receive();
    if (!reply.Answered())
        Abort("No reply");
    EXPECT_LE(reply.length, Client::kMaxData) << g_Attempt.Text();
    ExpectNoPoison("the reply", reply.data);
    return reply;
}

Bytes HostileTest::HostileRequest(const Adapter& adapter, uint32_t code)
{
    const std::vector<Bytes> valid = ValidRequests(code, adapter.mac);
    if (valid.empty() || random.OneIn(4))
        return random.NoiseUpTo(Client::kMaxData);
    return random.Mutate(random.Pick(valid));
}

std::vector<uint32_t> HostileTest::ServedCodes(const Adapter& adapter)
{
    std::vector<uint32_t> codes;
    for (uint32_t code = 1; code <= kHighestRequestCode; ++code) {
        if (Ask(adapter, code, random.NoiseUpTo(Client::kMaxData)).status != kUnknownRequest)
            codes.push_back(code);
    }
    return codes;
}

void HostileTest::Indicate(Adapter& adapter, uint32_t type, const Bytes& record)
{
    const Fenced fenced(record);
    Trying("indication of type", type, record);
    service.Handlers().Dot11ExtIhvReceiveIndication(adapter.ihvHandle, DOT11EXT_IHV_INDICATION_TYPE(type),
                                                    fenced.Size(), fenced.Get());
}

void HostileTest::IndicateHostile(Adapter& adapter, uint16_t code)
{
    const std::vector<Bytes> valid = ValidEvents(code, adapter.mac);
    const Bytes data = valid.empty() || random.OneIn(4) ? random.NoiseUpTo(random.OneIn(20) ? UINT16_MAX : 2000)
                                                        : random.Mutate(random.Pick(valid));
    const size_t claimed = random.OneIn(10) ? random.Number(data.size()) : data.size();
    Indicate(adapter, IndicationTypeNicSpecificNotification, Bytes().AddU16(code).AddU16(claimed).Add(data));
}

void HostileTest::Stir(Adapter& adapter)
{
    constexpr uint32_t kEnableExclusionList = 841;
    constexpr uint32_t kSetP2pState = 1159;

    Ask(adapter, kEnableExclusionList, {1});
    if (adapter.physical) {
        Ask(adapter, p2p::kAddNetwork, random.Pick(ValidRequests(p2p::kAddNetwork, adapter.mac)));
        Ask(adapter, p2p::kStartDevice);
        Ask(adapter, kSetP2pState, Bytes::Words({random.Below(10)}));
    }

    Trying("a valid connection", 0, {});
    Disconnect(machine, adapter);
    if (random.OneIn(4))
        return;
    const Network networks[] = {OpenNetwork(service, adapter), WepNetwork(service, adapter),
                                EnterpriseNetwork(service, adapter), pan::AccessPointNetwork(service, adapter, false)};
    if (Associate(machine, adapter, random.Pick(networks)) && !random.OneIn(4))
        service.PerformPostAssociate(adapter);
    service.Settle();

    Ask(adapter, voice::kAddStream, voice::Stream{}.AddRequest());
    if (random.OneIn(2))
        adapter.driver.Indicate(voice::kAddTsIndication, voice::AddTsAnswer(1));
}

} // namespace sim
