#include "tests/support/machine_fixture.h"

#include <setupapi.h>

#include <cfgmgr32.h>

namespace sim {
namespace {

constexpr uint32_t kGetHardwareStatus = 896;
constexpr const char* kDovrinClass = Info(Generation::Dovrin).classGuid;

struct Device {
    ULONG problem = 0;
    bool present = true;
    const char* netType = "WLAN";
    const char* classGuid = kDovrinClass;
};

// Wine has no network devices, so the set-up and configuration functions serve this list.
class HardwareStatus : public MachineTest {
protected:
    HardwareStatus()
    {
        Module& module = machine.module;
        module.Hook("SetupDiGetClassDevsA", [this](const GUID* deviceClass, const char*, HWND, DWORD flags) {
            m_Listed.clear();
            for (DEVINST index = 0; index < devices.size() && deviceClass->Data1 == 0x4D36E972; ++index) {
                if (devices[index].present || !(flags & DIGCF_PRESENT))
                    m_Listed.push_back(index);
            }
            ++openHandles;
            return HDEVINFO{this};
        });
        module.Hook("SetupDiEnumDeviceInfo", [this](HDEVINFO, DWORD index, SP_DEVINFO_DATA* device) -> BOOL {
            if (index >= m_Listed.size())
                return FALSE;
            device->DevInst = m_Listed[index];
            return TRUE;
        });
        module.Hook("SetupDiOpenDevRegKey",
                    [this](HDEVINFO, SP_DEVINFO_DATA* info, DWORD, DWORD, DWORD, REGSAM access) {
                        const Device& device = devices[info->DevInst];
                        const Key key = kNetworkClassKey / "0000";
                        key.SetText("NetType", device.netType).SetText("CLSGUID", device.classGuid);
                        HKEY opened = nullptr;
                        RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.Path().c_str(), 0, access, &opened);
                        return opened;
                    });
        module.Hook("SetupDiDestroyDeviceInfoList", [this](HDEVINFO) -> BOOL { return --openHandles, TRUE; });
        module.Hook("CM_Connect_MachineA", [this](const char* name, HMACHINE* connection) -> CONFIGRET {
            if (failing == "connect" || !std::string_view(name).starts_with("\\\\"))
                return CR_FAILURE;
            *connection = this;
            return ++openHandles, CR_SUCCESS;
        });
        module.Hook("CM_Get_DevNode_Status_Ex",
                    [this](ULONG*, ULONG* problem, DEVINST device, ULONG, HMACHINE) -> CONFIGRET {
                        *problem = devices[device].problem;
                        return failing == "status" ? CR_FAILURE : CR_SUCCESS;
                    });
        module.Hook("CM_Disconnect_Machine", [this](HMACHINE) -> CONFIGRET { return --openHandles, CR_SUCCESS; });
    }

    std::vector<Device> devices;
    std::string_view failing;
    int openHandles = 0;

private:
    std::vector<DEVINST> m_Listed;
};

TEST_F(HardwareStatus, IsThatOfTheFirstSupportedWirelessDevice)
{
    const Device disabled = {.problem = 22};
    const Device absent = {.present = false};
    const Device wired = {.netType = "LAN"};
    const Device foreign = {.classGuid = "{00000000-0000-0000-0000-000000000001}"};
    std::vector<Device> crowded(128, foreign);
    crowded.push_back(Device{});

    const struct {
        const char* story;
        std::vector<Device> devices;
        uint8_t status;
        std::string_view failing = {};
    } cases[] = {
        {"working", {Device{}}, 0},
        {"another problem", {{.problem = 10}}, 0},
        {"not there", {{.problem = 24}}, 1},
        {"disabled", {wired, foreign, absent, disabled, Device{}}, 2},
        {"no driver", {{.problem = 39, .netType = "wwan"}}, 3},
        {"unplugged", {foreign, absent}, 1},
        {"no connection", {Device{}}, 5, "connect"},
        {"no status", {Device{}}, 5, "status"},
        {"none of ours", {wired, foreign, {.netType = ""}, {.classGuid = ""}}, 6},
        {"beyond the search's limit", crowded, 6},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.story);
        devices = test.devices;
        failing = test.failing;

        const Reply reply = machine.Request(kGetHardwareStatus, {0xEE, 1, 2, 3, 4});

        EXPECT_TRUE(reply.Succeeded());
        EXPECT_EQ(reply.data, (Bytes{test.status, 1, 2, 3}));
        EXPECT_EQ(openHandles, 0);
    }
}

} // namespace
} // namespace sim
