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

TEST_F(OutOfMemory, RequestsAreAnswered)
{
    Adapter& station = machine.InstallVirtualStation(adapter);
    FurnishDriver(station);
    ASSERT_EQ(service.InitAdapter(station), 0u);
    Client client;
    for (const uint32_t code : {799, 800, 812, 831, 832, 856, 896, 918, 1102, 1151, 1172}) {
        SCOPED_TRACE(code);
        const Mac& mac = code >= pan::kListDevices ? station.mac : adapter.mac;
        const std::vector<Bytes> valid = ValidRequests(code, mac);
        const auto ask = [&] { return client.Send(mac, code, valid.empty() ? Bytes() : valid.front()); };
        RefuseEachAllocationOf([&] { EXPECT_TRUE(ask().Answered()); });
    }
}

TEST_F(OutOfMemory, IndicationsAreSurvived)
{
    Adapter& station = machine.AddVirtualStation(adapter);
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
    RefuseEachAllocationOf([&] {
        machine.RemoveAdapter(adapter);
        service.InitAdapter(adapter);
    });
    EXPECT_TRUE(machine.Request(adapter, kGetAdapterType).Succeeded());
    EXPECT_EQ(machine.Request(800).length, 1256u);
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
