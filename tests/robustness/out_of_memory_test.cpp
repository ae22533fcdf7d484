// The DLL shares the service's process: an exception that left it, or met a destructor, would end all of Wi-Fi.

#include "sim/access_point.h"
#include "sim/p2p_peers.h"
#include "tests/robustness/valid_inputs.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

constexpr uint32_t kGetAdapterType = 801;

class OutOfMemory : public UnstartedMachineTest {
protected:
    void SetUp() override
    {
        machine.module.Hook("malloc", [this](size_t size) { return --m_UntilRefusal == 0 ? nullptr : malloc(size); });
        machine.module.Hook("OutputDebugStringA", [](const char*) {});
        machine.clock.SpeedUpPauses(10000);
        machine.traces.StopRecording();
        PlayKeyExchange(service, session);
        ASSERT_EQ(machine.Start(), 0u);
        FurnishDriver(adapter);
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
    }

    // Repeats the work with its first allocation refused, then its second, and so on until it needs no more.
    void RefuseEachAllocationOf(const std::function<void()>& work)
    {
        for (int64_t nth = 1; !HasFailure(); ++nth) {
            SCOPED_TRACE(Format("allocation %lld", nth));
            m_UntilRefusal = nth;
            work();
            if (m_UntilRefusal.exchange(0) > 0)
                return;
        }
    }

    Adapter& AddStation()
    {
        Adapter& station = machine.InstallVirtualStation(adapter);
        FurnishDriver(station);
        EXPECT_EQ(service.InitAdapter(station), 0u);
        return station;
    }

    // Whether the step ends well. One that was accepted must be completed.
    bool Succeeds(const Outcome& step)
    {
        if (step.result != 0)
            return false;
        const auto completion = service.WaitForCompletion(step);
        EXPECT_TRUE(completion) << "the service is left waiting";
        return completion && completion->result == 0;
    }

    Plugin& session = InstallPlugin(machine, kSessionPlugin);
    Plugin& authenticator = InstallPlugin(machine, kAuthenticatorPlugin);
    Adapter& adapter = machine.InstallAdapter(Generation::Cyrrel);

private:
    std::atomic<int64_t> m_UntilRefusal = 0;
};

TEST_F(OutOfMemory, AcceptedStepsAreCompletedAndTheNextConnectionWorks)
{
    const Network network = WepNetwork(service, adapter);
    ASSERT_TRUE(Connect(machine, adapter, network, {.authorized = true}));
    RefuseEachAllocationOf([&] {
        Disconnect(machine, adapter);
        if (Succeeds(service.PerformPreAssociate(adapter, network)))
            Succeeds(service.PerformPostAssociate(adapter, {.authorized = true}));
    });
    Disconnect(machine, adapter);
    EXPECT_TRUE(Connect(machine, adapter, network, {.authorized = true}));
}

// A result or a frame may be lost, so post-association is ended by the reset, as Windows does after its time-out.
TEST_F(OutOfMemory, KeyExchangeIsSurvivedAndTheNextOneWorks)
{
    const Network network = EnterpriseNetwork(service, adapter);
    ASSERT_TRUE(Connect(machine, adapter, network));
    RefuseEachAllocationOf([&] {
        Disconnect(machine, adapter);
        if (!Succeeds(service.PerformPreAssociate(adapter, network)))
            return;
        ReportLink(machine, adapter, true);
        service.PerformPostAssociate(adapter);
        service.ReceivePacket(adapter, KeyFrame());
        service.Settle();
    });
    Disconnect(machine, adapter);
    EXPECT_TRUE(Connect(machine, adapter, network));
}

TEST_F(OutOfMemory, ProfileHandlersLeakNoBufferOfTheService)
{
    const Network network = EnterpriseNetwork(service, adapter);
    RefuseEachAllocationOf([&] {
        service.ValidateProfile(adapter, network);
        service.PerformCapabilityMatch(adapter, network);
        service.CreateDiscoveryProfiles(adapter, {.visible = {{.elements = RichElements()}}});
        service.QueryUIRequest(adapter);
        SendControl(service, adapter, kBuildConnectionSection, ConnectionFields().ToBytes());
        EXPECT_EQ(service.OutstandingBuffers(), 0u);
    });
    EXPECT_EQ(service.ValidateProfile(adapter, network).result, 0u);
}

TEST_F(OutOfMemory, AccessPointComesUpAfterABadStartOrStop)
{
    Adapter& station = AddStation();
    const Network network = pan::AccessPointNetwork(service, station, false);
    const Bytes groupOwner = p2p::NetworkRequest(p2p::kGroupOwnerMode, network.ssid, station.mac);
    ASSERT_TRUE(pan::StartAccessPoint(machine, station, network));
    RefuseEachAllocationOf([&] {
        Disconnect(machine, station);
        if (machine.Request(station, p2p::kAddNetwork, groupOwner).status == 0 &&
            Succeeds(service.PerformPreAssociate(station, network)))
            Succeeds(service.PerformPostAssociate(station));
    });
    Disconnect(machine, station);
    EXPECT_TRUE(pan::StartAccessPoint(machine, station, network));
}

TEST_F(OutOfMemory, EveryRequestIsAnswered)
{
    Adapter& station = AddStation();
    Client client;
    for (uint32_t code = 1; code <= kHighestRequestCode && !HasFailure(); ++code) {
        if (std::ranges::count(kMayGoUnanswered, code))
            continue;
        SCOPED_TRACE(code);
        const Mac& mac = code >= pan::kListDevices ? station.mac : adapter.mac;
        const std::vector<Bytes> valid = ValidRequests(code, mac);
        const Bytes data = valid.empty() ? Bytes(Client::kMaxData).PutU32(0, 1) : valid.front();
        RefuseEachAllocationOf([&] { EXPECT_TRUE(client.Send(mac, code, data).Answered()); });
    }
}

TEST_F(OutOfMemory, IndicationsAreSurvived)
{
    Adapter& station = AddStation();
    for (Adapter* receiver : {&adapter, &station}) {
        for (const uint16_t code : LiveEventCodes()) {
            for (const Bytes& data : ValidEvents(code, receiver->mac))
                RefuseEachAllocationOf([&] { receiver->driver.Indicate(code, data); });
        }
    }
    EXPECT_TRUE(machine.Request(adapter, kGetAdapterType).Succeeded());
}

TEST_F(OutOfMemory, AdapterThatCameOrWentBadlyWorksAfterItsNextArrival)
{
    constexpr uint32_t kListRecordSize = 1256;
    for (const auto& [each, listRequest] : {std::pair(&adapter, 800), {&AddStation(), 799}}) {
        RefuseEachAllocationOf([&] {
            machine.RemoveAdapter(*each);
            service.InitAdapter(*each);
        });
        EXPECT_TRUE(machine.Request(*each, kGetAdapterType).Succeeded());
        EXPECT_EQ(machine.Request(listRequest).length, kListRecordSize);
    }
}

TEST_F(OutOfMemory, ServiceStartsAgainAfterABadStartOrStop)
{
    RefuseEachAllocationOf([&] {
        machine.Stop();
        machine.Start();
    });
    EXPECT_TRUE(machine.Request(machine.AddAdapter(), kGetAdapterType).Succeeded());
}

} // namespace
} // namespace sim
