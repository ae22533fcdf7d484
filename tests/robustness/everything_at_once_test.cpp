// Every way into the DLL on threads of its own, and a shut-down in the middle. The order of events differs from run to
// run; what is checked must hold for any order.
#include <fstream>
#include <future>
#include <random>

#include "sim/access_point.h"
#include "sim/connection.h"
#include "sim/p2p_peers.h"
#include "sim/pan_clients.h"
#include "sim/plugins.h"
#include "sim/voice.h"
#include "sim/windows_service.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

constexpr unsigned kSlots = 10;
constexpr unsigned kRoundsBeforeShutdown = 3;
// An actor that finishes no round in this time is taken to be deadlocked.
constexpr DWORD kStallMs = 60000;

// Threads that each repeat a round until told to end.
class Actors {
public:
    using Dice = std::function<unsigned(size_t sides)>;

    void Add(std::string name, std::function<void(const Dice&)> round)
    {
        Actor& actor = m_Actors.emplace_back(std::move(name));
        actor.thread = std::async(std::launch::async, [this, &actor, round, seed = m_Actors.size()] {
            std::minstd_rand random(seed + GetTickCount());
            const Dice dice = [&](size_t sides) { return static_cast<unsigned>(random() % sides); };
            // The short sleep keeps the quick actors from starving the others of the main lock.
            for (; !m_Ending; ++actor.rounds, Sleep(1))
                round(dice);
        });
    }

    void WaitForRounds(unsigned count) const
    {
        for (const Actor& actor : m_Actors) {
            for (unsigned seen; (seen = actor.rounds) < count;)
                Await(actor.name, [&] { return actor.rounds != seen; });
        }
    }

    void End()
    {
        m_Ending = true;
        for (Actor& actor : m_Actors)
            Join(actor.name, actor.thread);
        m_Actors.clear();
    }

    static void Join(const std::string& name, std::future<void>& thread)
    {
        Await(name, [&] { return thread.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        thread.get();
    }

    // Nothing can be cleaned up after a deadlock.
    static void Await(const std::string& name, const std::function<bool()>& condition)
    {
        if (WaitUntil(condition, kStallMs))
            return;
        ADD_FAILURE() << name << " is stuck";
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }

private:
    struct Actor {
        std::string name;
        std::atomic<unsigned> rounds = 0;
        std::future<void> thread = {};
    };

    std::atomic<bool> m_Ending = false;
    std::list<Actor> m_Actors;
};

using Dice = Actors::Dice;

template <class Choices>
const auto& OneOf(const Dice& dice, const Choices& choices)
{
    return std::data(choices)[dice(std::size(choices))];
}

// Whether the service lets its calls return before it shuts the DLL down.
enum class Shutdown { AfterTheHandlers, DuringTheHandlers };

class EverythingAtOnce : public UnstartedMachineTest, public testing::WithParamInterface<Shutdown> {
protected:
    void SetUp() override
    {
        std::ofstream(kProductFolder + "PelnoApi.dll");
        for (Plugin* plugin : plugins) {
            plugin->calls.StopRecording();
            plugin->On(Plugin::kRelease, [&thread = m_PluginThreads[plugin]](const PluginCall&) {
                thread.ended = true;
                const std::lock_guard join(thread.busy);
                return S_OK;
            });
        }
        for (Adapter* adapter : adapters)
            adapter->driver.requests.StopRecording();
        service.calls.StopRecording();
        for (int api = 0; api <= static_cast<int>(Api::SetVirtualStationAPProperties); ++api)
            service.OnCall(Api{api}, [this](const Call& call) { Observe(call); });
        session.On(Plugin::kOnEvent, [this](const PluginCall& event) {
            return event.values[0] == kKeysEvent ? session.IndicateResult(event.adapter, kExchangeSucceeded) : S_OK;
        });

        ASSERT_EQ(machine.Start(), 0u);
        for (Adapter* adapter : adapters)
            Arrive(*adapter);
        open = OpenNetwork(service, steady);
        enterprise = EnterpriseNetwork(service, steady);
        accessPoint = pan::AccessPointNetwork(service, station);
    }

    // The service's books. It reports a second completion by itself.

    void Observe(const Call& call)
    {
        const std::lock_guard lock(m_Lock);
        // A removal waits for a pre-association's worker only so long.
        EXPECT_TRUE(!m_Gone.contains(call.adapter) || call.api == Api::PreAssociateCompletion)
            << "function " << static_cast<int>(call.api) << " after removal";
        if (call.api != Api::PreAssociateCompletion && call.api != Api::PostAssociateCompletion)
            return;
        m_Completed.insert(call.session);
        if (call.result != 0 && !(call.api == Api::PostAssociateCompletion && call.result == ERROR_CANCELLED)) {
            EXPECT_NE(call.reason, 0u) << "result " << call.result;
        }
    }

    bool IsCompleted(const Outcome& step)
    {
        const std::lock_guard lock(m_Lock);
        return m_Completed.contains(step.session);
    }

    void AwaitCompletion(const Outcome& step)
    {
        if (step.result == 0)
            Actors::Await("a step", [&] { return IsCompleted(step) || shuttingDown; });
    }

    void Arrive(Adapter& adapter)
    {
        {
            const std::lock_guard lock(m_Lock);
            m_Gone.erase(adapter.Handle());
        }
        const DWORD result = service.InitAdapter(adapter);
        EXPECT_TRUE(result == 0 || shuttingDown) << result;
    }

    void Leave(Adapter& adapter)
    {
        service.DeinitAdapter(adapter);
        const std::lock_guard lock(m_Lock);
        // Shut-down may have taken the removal over, and be busy with it still.
        if (!shuttingDown)
            m_Gone.insert(adapter.Handle());
    }

    // The service's rounds

    void ConnectAndDisconnect(Adapter& adapter, const Dice& dice)
    {
        const bool secured = dice(3) != 0;
        const Network& network = secured ? enterprise : open;
        if (dice(3) == 0) {
            owed.Add(service.PerformPreAssociate(adapter, network));
            service.AdapterReset(adapter);
        }
        AwaitCompletion(service.PerformPreAssociate(adapter, network));
        ReportLink(machine, adapter, true);

        const Outcome step = service.PerformPostAssociate(adapter, {.authorized = !secured});
        const bool waitsForSupplicant = step.result == 0 && secured && !IsCompleted(step);
        const unsigned ending = dice(4);
        if (waitsForSupplicant && ending == 0)
            service.OnexIndicateResult(adapter);
        if (waitsForSupplicant && ending == 1)
            service.OnexIndicateResult(adapter, {.result = DOT11_MSONEX_FAILURE});
        if (ending == 2)
            service.StopPostAssociate(adapter);
        // A stop, or a reset after the supplicant's success, ends the step without a completion.
        if (!secured || ending % 2 == 1)
            owed.Add(step);
        ReportLink(machine, adapter, false);
        service.AdapterReset(adapter);
    }

    void Visit(const Dice& dice)
    {
        ConnectAndDisconnect(visitor, dice);
        owed.Add(service.PerformPreAssociate(visitor, enterprise));
        Leave(visitor);
        Arrive(visitor);
    }

    void RunAccessPointAndLeave(Client& client, const Dice& dice)
    {
        Ask(client, station, p2p::kAddNetwork, p2p::NetworkRequest(p2p::kGroupOwnerMode, "Desk", station.mac));
        AwaitCompletion(service.PerformPreAssociate(station, accessPoint));
        ReportLink(machine, station, true);
        // Only a group owner or a client completes this step, and a link-down changes the mode.
        service.PerformPostAssociate(station);
        machine.network.SetSharing(station.guid, dice(2) ? Sharing::Private : Sharing::Off);
        // Coming and going holds the main lock for long; now the others have it to themselves.
        Sleep(300);
        if (dice(2))
            Disconnect(machine, station);

        // A station that leaves with the hosted network disabled asks for another in its physical adapter's name.
        machine.wlan.Change(
            [](Wlan::State& state) { state.hostedProperties[wlan_hosted_network_opcode_enable] = Bytes(4); });
        auto physicalLeaves = std::async(std::launch::async, [this] { Leave(physical); });
        Leave(station);
        physicalLeaves.get();
        Arrive(physical);
        Arrive(station);
    }

    void AskQuestions(const Dice& dice)
    {
        constexpr uint32_t kGetVirtualStation = 4101;
        Adapter& adapter = *OneOf(dice, adapters);
        service.ValidateProfile(adapter, enterprise);
        service.PerformCapabilityMatch(adapter, enterprise);
        service.CreateDiscoveryProfiles(adapter, enterprise);
        service.QueryUIRequest(adapter);
        service.IsUIRequestPending({});
        service.ReceivePacket(adapter, KeyFrame());
        SendControl(service, steady, kGetVirtualStation, {});
    }

    void Indicate(const Dice& dice)
    {
        constexpr uint16_t kRadioToggle = 9;
        constexpr uint16_t kCodes[] = {kRadioToggle,
                                       voice::kAddTsIndication,
                                       voice::kDelTsIndication,
                                       voice::kStatisticsIndication,
                                       p2p::kEventProbeRequest,
                                       p2p::kEventNegotiationRequest,
                                       p2p::kEventConnectionTimeout,
                                       p2p::kEventDiscoveryComplete};
        Adapter& adapter = *OneOf(dice, adapters);
        adapter.driver.Indicate(OneOf(dice, kCodes), voice::AddTsAnswer(static_cast<uint8_t>(dice(4))));
        service.ReceiveIndication(adapter, dice(2) ? IndicationTypePmkidCandidateList : IndicationTypeTkipMicFailure,
                                  Bytes(12));
        const Mac phone = {0x02, 0xAD, 0xA0, 0x00, 0x00, 0x01};
        phones.Join({phone});
        phones.Leave(phone);
    }

    // The rounds of those who know nothing of a shut-down

    void Notify(const Dice& dice)
    {
        constexpr std::pair<DWORD, DWORD> kNotifications[] = {
            {WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete},
            {WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_start},
            {WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete},
            {WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_attempt_fail},
            {WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_associated},
            {WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_roaming_start},
            {WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_disconnected},
            {WLAN_NOTIFICATION_SOURCE_HNWK, wlan_hosted_network_peer_state_change},
        };
        const auto [source, code] = OneOf(dice, kNotifications);
        machine.wlan.Notify(source, code, OneOf(dice, adapters)->guid, Bytes(16));
    }

    void CallFromPlugin(Plugin& plugin, const Dice& dice)
    {
        constexpr uint32_t kCheckIpInAdapters = 4;
        constexpr uint32_t kUpdateWpsElements = 7;
        constexpr uint32_t kOidKeyMappingKey = 0x0E01018C;
        PluginThread& thread = m_PluginThreads.at(&plugin);
        const std::lock_guard busy(thread.busy);
        if (thread.ended)
            return;
        const Mac& mac = OneOf(dice, adapters)->mac;
        plugin.Send(mac, KeyFrame());
        plugin.Fetch(mac);
        plugin.SetActive(mac, dice(2));
        plugin.Oid(mac, 1, kOidKeyMappingKey, Bytes(20).PutU16(18, 16).Add(Bytes(16)));
        plugin.Request(mac, kCheckIpInAdapters, Bytes::FromText("192.168.16.2"), 1);
        plugin.Request(mac, kUpdateWpsElements, Bytes(52));
        if (dice(8) == 0)
            plugin.IndicateResult(mac, dice(2) ? kExchangeSucceeded : kExchangeFailed);
    }

    void SendRequest(Client& client, const Dice& dice)
    {
        const auto& [adapter, code, data] = OneOf(dice, requests);
        Ask(client, adapter ? *adapter : *OneOf(dice, adapters), code, data);
    }

    // A reply repeats its request's header, so a number there shows one that is doubled or goes to the wrong slot.
    void Ask(Client& client, const Adapter& adapter, uint32_t code, const Bytes& data)
    {
        constexpr size_t kSpareOffset = 10;
        const uint32_t number = ++m_LastRequest;
        client.Post(client.Block(adapter.mac, code, data).PutU32(kSpareOffset, number));

        Reply reply;
        Actors::Await(Format("request %u", code), [&] { return (reply = client.Receive(20)).Answered() || shutDown; });
        if (reply.Answered())
            EXPECT_EQ(reply.block.U32(kSpareOffset), number) << "request " << code;
        else
            EXPECT_TRUE(shuttingDown);
    }

    Plugin& session = InstallPlugin(machine, kSessionPlugin);
    const std::vector<Plugin*> plugins = {&session, &InstallPlugin(machine, kAuthenticatorPlugin),
                                          &InstallPlugin(machine, kSimpleConfigPlugin),
                                          &InstallPlugin(machine, kP2pSupplicantPlugin)};
    DhcpService& dhcp = machine.Part<DhcpService>();

    Adapter& steady = machine.InstallAdapter(Generation::Dovrin);
    Adapter& visitor = machine.InstallAdapter(Generation::Harvo);
    Adapter& physical = machine.InstallAdapter(Generation::Cyrrel);
    Adapter& station = machine.InstallVirtualStation(physical);
    const std::vector<Adapter*> adapters = {&steady, &visitor, &physical, &station};
    pan::Clients& phones = station.driver.Part<pan::Clients>();
    Network open;
    Network enterprise;
    Network accessPoint;

    struct Request {
        Adapter* adapter; // Null for any.
        uint32_t code;
        Bytes data = {};
    };
    const std::vector<Request> requests = {
        {nullptr, 799},                    // The adapter list
        {nullptr, 801},                    // The adapter's type
        {nullptr, 805},                    // The scan list
        {nullptr, 812},                    // The current profile
        {nullptr, 817, Bytes::Words({3})}, // The power index
        {nullptr, 821},                    // The capabilities
        {nullptr, 826},                    // The IPv4 settings
        {nullptr, 951, Bytes::Words({1})}, // The coexistence mode
        {nullptr, 961},                    // Simple config's networks
        {nullptr, voice::kAddStream, voice::Stream().AddRequest()},
        {nullptr, voice::kDeleteStream, Bytes(40).PutText(0, "call")},
        {&station, p2p::kGetDiscoveryList},
        {&station, pan::kListDevices},
        {&station, pan::kGetDhcpSettings},
        {&station, pan::kGetSharingState},
    };

    // The steps that must be completed, whatever resets come between.
    Log<Outcome> owed;
    std::atomic<bool> shuttingDown = false;
    std::atomic<bool> shutDown = false;

private:
    // A plug-in ends its thread, and waits for that, when it is released.
    struct PluginThread {
        std::mutex busy;
        std::atomic<bool> ended = false;
    };

    std::map<const Plugin*, PluginThread> m_PluginThreads;
    std::atomic<uint32_t> m_LastRequest = 0;
    std::mutex m_Lock;
    std::set<HANDLE> m_Gone;
    std::set<HANDLE> m_Completed;
};

TEST_P(EverythingAtOnce, EachRequestIsAnsweredAndEachStepCompletedOnceUntilTheShutdown)
{
    Client accessPointProgram(0);
    Actors outsiders;
    for (unsigned slot = 1; slot < kSlots; ++slot) {
        outsiders.Add(Format("slot %u", slot), [this, client = std::make_shared<Client>(slot)](const Dice& dice) {
            SendRequest(*client, dice);
        });
    }
    for (Plugin* plugin : plugins)
        outsiders.Add(plugin->Path(), [this, plugin](const Dice& dice) { CallFromPlugin(*plugin, dice); });
    outsiders.Add("the WLAN API", [this](const Dice& dice) { Notify(dice); });
    outsiders.Add("the network list", [this](const Dice&) {
        constexpr uint32_t kCategoryChanged = 0x10;
        machine.network.RaiseNetworkPropertyChange(kCategoryChanged);
        Sleep(20);
    });

    Actors handlers;
    handlers.Add("connections", [this](const Dice& dice) { ConnectAndDisconnect(steady, dice); });
    handlers.Add("resets", [this](const Dice& dice) {
        Sleep(dice(100));
        service.AdapterReset(dice(2) ? steady : station);
    });
    handlers.Add("the visitor", [this](const Dice& dice) { Visit(dice); });
    handlers.Add("the access point", [&](const Dice& dice) { RunAccessPointAndLeave(accessPointProgram, dice); });
    handlers.Add("questions", [this](const Dice& dice) { AskQuestions(dice); });
    handlers.Add("indications", [this](const Dice& dice) { Indicate(dice); });

    handlers.WaitForRounds(kRoundsBeforeShutdown);
    outsiders.WaitForRounds(kRoundsBeforeShutdown);
    for (const Outcome& step : owed.All())
        AwaitCompletion(step);

    if (GetParam() == Shutdown::AfterTheHandlers)
        handlers.End();
    shuttingDown = true;
    auto shutdown = std::async(std::launch::async, service.Handlers().Dot11ExtIhvDeinitService);
    Actors::Join("the shut-down", shutdown);
    shutDown = true;
    handlers.End();
    service.DeinitService();
    outsiders.End();

    Actors::Await("a thread of the DLL", [this] { return machine.threads.Running() == 0; });
    machine.network.Settle();
    EXPECT_EQ(machine.network.openObjects, 0);
    for (const char* swallowed : {"Unknown Exception", "Exception - default", "aborted due to"})
        EXPECT_FALSE(machine.traces.Has(swallowed)) << swallowed;
}

INSTANTIATE_TEST_SUITE_P(, EverythingAtOnce, testing::Values(Shutdown::AfterTheHandlers, Shutdown::DuringTheHandlers),
                         [](const auto& test) {
                             return test.param == Shutdown::AfterTheHandlers ? "AfterTheHandlers" : "DuringTheHandlers";
                         });

} // namespace
} // namespace sim
