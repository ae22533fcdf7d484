/*
 * Checks the station's settings through its request interface: timeout, advertised name, mode and
 * state, and where each is kept or passed on. Tests that depend on the registry or the computer
 * name change those first and then restart the machine, so that the station starts with the new
 * values. Replies are compared with what the registry, the named events and the simulated driver
 * hold.
 */
#include "tests/pan/p2p/p2p_fixture.h"

namespace sim::p2p {
namespace {

constexpr uint32_t kGetMode = 1152;
constexpr uint32_t kGetListenChannel = 1156;
constexpr uint32_t kSetState = 1159;
constexpr uint32_t kAbort = 1164;
constexpr uint32_t kSetGoTimeout = 1166;
constexpr uint32_t kGetGoTimeout = 1167;

const Key kPanKey = kProductKey / "PAN";
const std::string kGroupOwnerEvent = "Global\\{451276E4-403A-4579-B5DB-3AFA549180FD}";
const std::string kDeviceModeEvent = "Global\\{460BB726-39BC-4d53-9142-E0C57FDB667A}";

using P2pSettings = StationTest;

TEST_F(P2pSettings, NewStationIsIdleAndDescribesItselfByTheBrand)
{
    EXPECT_EQ(State(), 9u);
    EXPECT_EQ(Ask(kGetListenChannel).data, Bytes::Words({1}));
    EXPECT_EQ(Ask(kGetGoTimeout).data, (Bytes{255, 0}));
    EXPECT_TRUE(IsEventSet(kDeviceModeEvent));
    EXPECT_FALSE(IsEventSet(kGroupOwnerEvent));
    // Only the address, primary type, methods and name are set; the role at offset 20 is still 0
    // because no mode has been chosen.
    Bytes record = Bytes(340).Put(0, station.mac).PutU16(58, 1).PutU16(60, 1).PutU16(160, 0x18C);
    EXPECT_EQ(Ask(kGetOwnRecord).data, record.PutText(62, "Tavrix(R) Brevanto(R)"));
}

TEST_F(P2pSettings, TimeoutAndNameFollowTheRegistry)
{
    EXPECT_EQ(Ask(kSetGoTimeout, {30, 0}).status, 285583u) << "without the key";
    EXPECT_EQ(Ask(kGetGoTimeout).data.U16(0), 255);

    // With the key present, the station advertises the computer's name instead of the brand, and
    // setting the timeout succeeds.
    kPanKey.SetNumber("P2pGoTimeout", 300);
    ASSERT_EQ(machine.Restart(), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(Ask(kGetGoTimeout).data.U16(0), 300);
    Ask(kAddNetwork, NetworkRequest(kGroupOwnerMode, "x", station.mac));
    // The driver's field is one byte, so the 300 that the station reports reaches it as 255.
    EXPECT_EQ(driver.Stored(kOidNetworkConfig).U8(48), 255);
    EXPECT_EQ(Ask(kGetOwnRecord).data.Text(62), "PC");

    // A timeout set by request is limited before it is stored: 256 is kept as 255, both in the
    // reply and in the registry, while 30 is unchanged.
    for (const auto& [sent, kept] : {std::pair(256, 255u), {30, 30}}) {
        EXPECT_TRUE(Ask(kSetGoTimeout, Bytes().AddU16(sent)).Succeeded());
        EXPECT_EQ(Ask(kGetGoTimeout).data.U16(0), kept);
        EXPECT_EQ(kPanKey.Number("P2pGoTimeout"), kept);
    }
}

TEST_F(P2pSettings, BrandStandsInForAComputerNameThatCannotBeRead)
{
    const std::string brand = "Tavrix(R) Brevanto(R)";
    // This value isn't used as the name, even when the computer's name can't be read.
    kPanKey.SetText("P2pDeviceName", "Never advertised");
    machine.module.Hook("GetComputerNameA", [](char*, DWORD*) -> BOOL { return FALSE; });
    ASSERT_EQ(machine.Restart(), DWORD{ERROR_SUCCESS});

    EXPECT_EQ(Ask(kGetOwnRecord).data.Text(62), brand);
    Ask(kAddNetwork, NetworkRequest(kDeviceMode, "x", station.mac));
    EXPECT_THAT(driver.Stored(kOidModifyElements).Hex(),
                testing::HasSubstr(WpsAttribute(kDeviceName, Bytes::FromText(brand)).Hex()));
}

TEST_F(P2pSettings, ComputerNameMustLeaveRoomForItsEnd)
{
    // Makes the key exist; without it the brand would be advertised for both lengths and the test
    // would show nothing.
    kPanKey.SetNumber("P2pGoTimeout", 255);
    for (const auto& [length, advertised] : {std::pair(31u, std::string(31, 'c')), {32, "Tavrix(R) Brevanto(R)"}}) {
        machine.module.Hook("GetComputerNameA", [length](char* name, DWORD* size) -> BOOL {
            // The size passed in must also cover the closing zero, so 31 characters need a buffer
            // of at least 32.
            if (*size <= length)
                return FALSE;
            std::memset(name, 'c', length);
            name[length] = 0;
            *size = length;
            return TRUE;
        });
        ASSERT_EQ(machine.Restart(), DWORD{ERROR_SUCCESS});
        EXPECT_EQ(Ask(kGetOwnRecord).data.Text(62), advertised) << length;
    }
}

TEST_F(P2pSettings, ModeIsKeptOnlyWhenTheDriverTakesIt)
{
    // Each pass starts from state 6. Mode 1 moves the state to 9, while 7 and 2 leave it alone.
    // Mode 7 reaches the driver as 0, yet the station's own record keeps 7.
    for (const auto& [mode, driverMode, state] : {std::tuple(7u, 0u, 6u), {1, 1, 9}, {2, 2, 6}}) {
        Ask(kSetState, Bytes::Words({6}));
        EXPECT_TRUE(Ask(kSetMode, Bytes::Words({mode})).Succeeded());
        EXPECT_EQ(Ask(kGetMode).data, Bytes::Words({driverMode}));
        EXPECT_EQ(Ask(kGetOwnRecord).data.U32(20), mode);
        EXPECT_EQ(IsEventSet(kGroupOwnerEvent), mode == kGroupOwnerMode);
        EXPECT_EQ(State(), state);
    }
    // A driver mode of 4 is reported as 0.
    driver.Store(kOidOpMode, Bytes::Words({4}));
    EXPECT_EQ(Ask(kGetMode).data, Bytes::Words({0}));

    driver.FailWithStatus(kOidOpMode);
    EXPECT_EQ(Ask(kSetMode, Bytes::Words({kClientMode})).status, kDriverRejected);
    EXPECT_EQ(Ask(kGetMode).status, kDriverRejected);
    // The refused change leaves the 2 from the loop's last pass in the record.
    EXPECT_EQ(Ask(kGetOwnRecord).data.U32(20), kGroupOwnerMode);
}

TEST_F(P2pSettings, AbortReturnsToIdleEvenWhenItFails)
{
    // Leaves idle first, so the 9 at the end can only come from the abort.
    Ask(kSetState, Bytes::Words({3}));
    driver.FailWithStatus(kOidCredentialsReady);
    EXPECT_EQ(Ask(kAbort).status, kDriverRejected);
    EXPECT_EQ(State(), 9u);
}

} // namespace
} // namespace sim::p2p
