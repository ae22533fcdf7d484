#include "tests/support/machine_fixture.h"

#include <future>

namespace sim {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

constexpr uint32_t kListPanAdapters = 799;
constexpr uint32_t kListAdapters = 800;
constexpr uint32_t kBindEvent = 0x103;
constexpr uint32_t kUnbindEvent = 0x104;
constexpr DWORD kInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr size_t kListRecordSize = 1256;
constexpr char kNoIdUnderNetworkKey[] = "Failed to retrieve the PnP ID from the registry under network key";
constexpr char kNoIdUnderPciKey[] = "Failed to retrieve the PnP ID from the registry under PCI key";

// An adapter's record as clients see it.
struct Listed {
    explicit Listed(const Bytes& record)
        : mac(record.MacAt(4)), deviceName(record.Text(10, 64)), description(record.Text(74, 64)),
          classGuid(record.Text(138, 64)), classKey(record.Text(202, 512)), pnpId(record.Text(714, 512))
    {
    }

    Mac mac;
    std::string deviceName, description, classGuid, classKey, pnpId;
};

class AdapterArrival : public UnstartedMachineTest {
protected:
    // Starts the machine if need be, and lets the adapter come and go.
    Listed RecordOf(Adapter& adapter, uint32_t list = kListAdapters)
    {
        if (!service.IsRunning()) {
            EXPECT_EQ(machine.Start(), 0u);
        }
        EXPECT_EQ(service.InitAdapter(adapter), 0u);
        const Listed listed(machine.Request(list).data);
        service.DeinitAdapter(adapter);
        return listed;
    }

    Adapter& m_Adapter = machine.InstallAdapter(Generation::Dovrin);
};

TEST_F(AdapterArrival, RecordComesFromTheServiceTheDriverAndTheRegistry)
{
    Adapter& second = machine.InstallAdapter(Generation::Harvo);
    const Listed listed = RecordOf(second);

    EXPECT_EQ(listed.mac, second.mac);
    EXPECT_EQ(listed.deviceName, "\\Device\\Q17Trans_" + second.guidText);
    EXPECT_EQ(listed.description, second.description);
    EXPECT_EQ(listed.classGuid, Info(Generation::Harvo).classGuid);
    EXPECT_EQ(listed.classKey, second.classKey.Path());
    EXPECT_EQ(listed.pnpId, second.pnpId);

    EXPECT_EQ(second.ihvHandle, second.Handle());
    const Call etherTypes = service.Calls(Api::SetEtherTypeHandling).at(0);
    EXPECT_EQ(etherTypes.data, Bytes::FromHex("888E 88C7"));
    EXPECT_EQ(etherTypes.value, 1u);
    EXPECT_EQ(machine.provider.Events(kBindEvent).at(0).mac, second.mac);
    EXPECT_EQ(machine.provider.Events(kUnbindEvent).at(0).mac, second.mac);
    EXPECT_EQ(machine.Request(kListAdapters).length, 0u);
}

TEST_F(AdapterArrival, ClassKeyIsFoundByEitherOfItsTwoNames)
{
    m_Adapter.classKey.DeleteValue("NetCfgInstanceId");
    EXPECT_EQ(RecordOf(m_Adapter).classKey, m_Adapter.classKey.Path());

    (m_Adapter.classKey / "Linkage").Delete();
    m_Adapter.classKey.Set("NetCfgInstanceId", REG_SZ, Bytes::FromText(m_Adapter.guidText));
    EXPECT_EQ(RecordOf(m_Adapter).classKey, m_Adapter.classKey.Path());
}

TEST_F(AdapterArrival, DescriptionIsCutToItsFieldAndTheRegistrysIsUsedOnlyWhenItFits)
{
    m_Adapter.description = std::string(200, 'd');
    EXPECT_EQ(RecordOf(m_Adapter).description, std::string(63, 'd'));

    m_Adapter.description.clear();
    m_Adapter.classKey.SetText("DriverDesc", std::string(63, 'r'));
    EXPECT_EQ(RecordOf(m_Adapter).description, std::string(63, 'r'));
    m_Adapter.classKey.SetText("DriverDesc", std::string(64, 'r'));
    EXPECT_EQ(RecordOf(m_Adapter).description, "");
}

TEST_F(AdapterArrival, BlankPnpIdIsDerivedFromTheBus)
{
    const Key bus("SYSTEM\\CurrentControlSet\\Enum\\TVX");
    bus.Delete();
    (bus / "VEN_7A71&DEV_0001" / "A").SetText("Driver", "{4d36e972-e325-11ce-bfc1-08002be10318}\\0000");
    const Key device = bus / "VEN_7A71&DEV_0008&REV_02";
    (device / "A").SetText("Driver", "");
    (device / "B").SetText("Driver", "{4d36e972-e325-11ce-bfc1-08002be10318}\\0005");
    (device / "C").SetText("Driver", "{4d36e972-e325-11ce-bfc1-08002be10318}\\0000");
    m_Adapter.connectionKey.SetText("PnPInstanceID", "  ");

    m_Adapter.classKey.SetText("MatchingDeviceId", "tvx\\ven_7a71&dev_0008");
    EXPECT_EQ(RecordOf(m_Adapter).pnpId, "TVX\\VEN_7A71&DEV_0008&REV_02\\C");
    EXPECT_THAT(machine.traces.Find(kNoIdUnderNetworkKey), SizeIs(1));
    EXPECT_FALSE(machine.traces.Has(kNoIdUnderPciKey));

    for (const char* deviceId : {"tvx\\ven_0000", "tvx\\", "tvx", "\\tvx", "averylongbusname\\ven_7a71"}) {
        machine.traces.Clear();
        m_Adapter.classKey.SetText("MatchingDeviceId", deviceId);
        EXPECT_EQ(RecordOf(m_Adapter).pnpId, "") << deviceId;
        EXPECT_TRUE(machine.traces.Has(kNoIdUnderPciKey)) << deviceId;
    }
}

TEST_F(AdapterArrival, BeforeWindows7AVirtualAdapterTakesTheKeyOfThePhysicalOne)
{
    Adapter& layered = machine.InstallAdapter(Generation::Dovrin);
    layered.classKey.SetNumber("Characteristics", 0x1);
    const Key linkage("SYSTEM\\CurrentControlSet\\Services\\ORBEK\\Linkage");
    linkage.SetText("Export", "\\Device\\ORBEK" + m_Adapter.guidText);
    EXPECT_EQ(RecordOf(layered).classKey, layered.classKey.Path());

    machine.Unload();
    machine.SetWindowsVersion(kWindowsVista);
    EXPECT_EQ(RecordOf(layered).classKey, m_Adapter.classKey.Path());
    linkage.SetText("Export", "\\Device");
    EXPECT_EQ(RecordOf(layered).classKey, layered.classKey.Path());
}

TEST_F(AdapterArrival, TokenRingMediumHasItsOwnAddressQuery)
{
    const Mac address = {2, 1, 2, 3, 4, 5};
    m_Adapter.driver.Store(kOidMediaInUse, Bytes::Words({1}));
    m_Adapter.driver.Store(kOidTokenRingAddress, address);
    EXPECT_EQ(RecordOf(m_Adapter).mac, address);
}

TEST_F(AdapterArrival, AdapterWithoutMediumOrAddressDisturbsNoOther)
{
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& unbound = machine.InstallAdapter(Generation::Dovrin);
    unbound.driver.FailTransport(kOidMediaInUse);
    Adapter& nameless = machine.InstallAdapter(Generation::Dovrin);
    nameless.driver.FailTransport(kOidEthernetAddress);
    ASSERT_EQ(service.InitAdapter(m_Adapter), 0u);
    machine.provider.events.Clear();

    EXPECT_EQ(service.InitAdapter(unbound), kInvalidParameter);
    EXPECT_EQ(service.AdapterReset(unbound), kInvalidParameter);
    service.DeinitAdapter(unbound);
    EXPECT_EQ(service.InitAdapter(nameless), 0u);
    EXPECT_TRUE(machine.traces.Has("OpenAdapterNT() failed to obtain MAC address"));
    constexpr DWORD kMsmSource = 0x10;
    constexpr DWORD kDisconnected = 10;
    machine.wlan.Notify(kMsmSource, kDisconnected, nameless.guid);
    service.DeinitAdapter(nameless);

    EXPECT_THAT(machine.provider.events.All(), IsEmpty());
    EXPECT_EQ(Listed(machine.Request(kListAdapters).data).mac, m_Adapter.mac);
}

TEST_F(AdapterArrival, TwentyFirstAdapterIsIgnoredUntilAPlaceIsFree)
{
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& first = machine.AddAdapter();
    for (int count = 1; count < 20; ++count)
        machine.AddAdapter();

    EXPECT_EQ(service.InitAdapter(m_Adapter), 0u);
    EXPECT_THAT(m_Adapter.driver.requests.All(), IsEmpty());
    EXPECT_EQ(service.AdapterReset(m_Adapter), kInvalidParameter);

    machine.RemoveAdapter(first);
    EXPECT_EQ(service.InitAdapter(m_Adapter), 0u);
    EXPECT_EQ(service.AdapterReset(m_Adapter), 0u);
}

TEST_F(AdapterArrival, OnlyAVirtualStationIsThePanAdapterAndIsReleased)
{
    Adapter& station = machine.InstallVirtualStation(m_Adapter);
    station.classKey.SetText("CLSGUID", Info(Generation::Dovrin).classGuid);
    station.connectionKey.DeleteValue("PnPInstanceID");

    RecordOf(m_Adapter);
    EXPECT_THAT(service.Calls(Api::ReleaseVirtualStation), IsEmpty());
    EXPECT_EQ(RecordOf(station, kListPanAdapters).classGuid, Info(Generation::Pelno).classGuid);
    EXPECT_FALSE(machine.traces.Has(kNoIdUnderPciKey));
    EXPECT_EQ(service.Calls(Api::ReleaseVirtualStation).at(0).adapter, station.Handle());

    // The same handle, for what the service now does not call a station.
    service.Fail(Api::QueryVirtualStationProperties, ERROR_GEN_FAILURE);
    EXPECT_EQ(RecordOf(station).classGuid, Info(Generation::Dovrin).classGuid);
    EXPECT_THAT(service.Calls(Api::ReleaseVirtualStation), SizeIs(1));
}

// The service announces an adapter once until it removes it; what else it sends must leave one object per handle.
enum class Step {
    Arrive,
    ArriveAgain,         // while it is listed: refused
    ArriveDuringItsBind, // one arrival while the first is still being bound: refused, the first one stands
    ArriveUnbound,       // its driver does not answer: refused, and not listed
    LeaveDuringItsBind,  // the removal comes while the arrival is still being bound: the arrival is refused
    Leave,
    RestartService, // without removing the adapter first
};

struct Order {
    const char* name;
    // Each with the number of adapters listed after it.
    std::vector<std::pair<Step, size_t>> steps;
};

void PrintTo(const Order& order, std::ostream* out)
{
    *out << order.name;
}

class RepeatedArrival : public AdapterArrival, public testing::WithParamInterface<Order> {
protected:
    void Take(Step step)
    {
        switch (step) {
        case Step::Arrive:
            EXPECT_EQ(service.InitAdapter(m_Adapter), 0u);
            break;
        case Step::ArriveAgain:
            EXPECT_EQ(service.InitAdapter(m_Adapter), kInvalidParameter);
            break;
        case Step::ArriveDuringItsBind:
            m_Adapter.driver.On(kOidEthernetAddress, [this](const OidRequest& request) {
                m_Adapter.driver.On(kOidEthernetAddress, {});
                EXPECT_EQ(std::async(std::launch::async, [this] { return service.InitAdapter(m_Adapter); }).get(),
                          kInvalidParameter);
                return m_Adapter.driver.ServeFromState(request);
            });
            EXPECT_EQ(service.InitAdapter(m_Adapter), 0u);
            break;
        case Step::ArriveUnbound:
            m_Adapter.driver.FailTransport(kOidMediaInUse);
            EXPECT_EQ(service.InitAdapter(m_Adapter), kInvalidParameter);
            m_Adapter.driver.Heal(kOidMediaInUse);
            break;
        case Step::LeaveDuringItsBind:
            m_Adapter.driver.On(kOidEthernetAddress, [this](const OidRequest& request) {
                m_Adapter.driver.On(kOidEthernetAddress, {});
                m_Adapter.ihvHandle = m_Adapter.Handle();
                std::async(std::launch::async, [this] { service.DeinitAdapter(m_Adapter); }).get();
                return m_Adapter.driver.ServeFromState(request);
            });
            EXPECT_EQ(service.InitAdapter(m_Adapter), kInvalidParameter);
            break;
        case Step::Leave:
            service.DeinitAdapter(m_Adapter);
            break;
        case Step::RestartService:
            service.DeinitService();
            ASSERT_EQ(machine.Start(), 0u);
            break;
        }
    }

    size_t ListedCount() { return machine.Request(kListAdapters).length / kListRecordSize; }
};

TEST_P(RepeatedArrival, ListsTheAdapterOnceAndOneRemovalEndsIt)
{
    ASSERT_EQ(machine.Start(), 0u);
    size_t bound = 0, registered = 0;
    for (const auto& [step, listed] : GetParam().steps) {
        Take(step);
        EXPECT_EQ(ListedCount(), listed) << "after step " << static_cast<int>(step);
        bound += step == Step::Arrive || step == Step::ArriveDuringItsBind;
        registered += step == Step::Arrive || step == Step::ArriveDuringItsBind || step == Step::ArriveUnbound ||
                      step == Step::LeaveDuringItsBind;
    }
    // Only an arrival that the table took registers and asks anything, and only one that stands announces itself.
    EXPECT_EQ(service.Calls(Api::SetEtherTypeHandling).size(), registered);
    EXPECT_EQ(service.Calls(Api::QueryVirtualStationProperties).size(), registered);
    EXPECT_EQ(machine.provider.Events(kBindEvent).size(), bound);

    service.DeinitAdapter(m_Adapter);
    EXPECT_EQ(ListedCount(), 0u);
    EXPECT_EQ(service.AdapterReset(m_Adapter), kInvalidParameter);
    EXPECT_EQ(service.InitAdapter(m_Adapter), 0u);
    EXPECT_EQ(ListedCount(), 1u);
}

const Order kOrders[] = {
    {"ArriveTwiceThenLeave", {{Step::Arrive, 1}, {Step::ArriveAgain, 1}, {Step::Leave, 0}}},
    {"ArriveLeaveArrive", {{Step::Arrive, 1}, {Step::Leave, 0}, {Step::Arrive, 1}}},
    {"ArriveTwiceThenTheServiceStops", {{Step::Arrive, 1}, {Step::ArriveAgain, 1}, {Step::RestartService, 0}}},
    {"ArriveTwiceLeaveAndArrive", {{Step::Arrive, 1}, {Step::ArriveAgain, 1}, {Step::Leave, 0}, {Step::Arrive, 1}}},
    {"ArriveDuringItsOwnBind", {{Step::ArriveDuringItsBind, 1}, {Step::ArriveAgain, 1}}},
    {"ArriveUnboundThenBound", {{Step::ArriveUnbound, 0}, {Step::Arrive, 1}, {Step::ArriveAgain, 1}}},
    {"LeaveDuringItsBindThenArrive", {{Step::LeaveDuringItsBind, 0}, {Step::Arrive, 1}, {Step::ArriveAgain, 1}}},
};

INSTANTIATE_TEST_SUITE_P(, RepeatedArrival, testing::ValuesIn(kOrders),
                         [](const auto& test) { return test.param.name; });

} // namespace
} // namespace sim
