#include "sim/programs/demo/scene.h"
#include "sim/visible_networks.h"

namespace sim {
namespace {

constexpr uint32_t kRequestScan = 804;
constexpr uint32_t kOidScanRequest = 0x0D01011A;
constexpr uint16_t kScanCompleteEvent = 18;
constexpr uint16_t kRadarDetectedEvent = 20;
constexpr uint32_t kRadarProviderEvent = 594;

constexpr size_t kBssidOffset = 33;
constexpr size_t kRssiOffset = 48;
constexpr size_t kChannelOffset = 72;
constexpr size_t kHiddenOffset = 76;

struct BitName {
    uint32_t bit;
    const char* name;
};

// The strongest comes first.
constexpr BitName kAuthentications[] = {{0x20, "WPA2-802.1X"}, {0x40, "WPA2-PSK"},   {0x02, "WPA-802.1X"},
                                        {0x04, "WPA-PSK"},     {0x10, "shared key"}, {0x08, "open"}};
constexpr BitName kCiphers[] = {{0x10, "CCMP"}, {0x04, "TKIP"}, {0x02, "WEP"}, {0x01, "none"}};

const char* Strongest(std::span<const BitName> names, uint32_t bits)
{
    const auto found = std::ranges::find_if(names, [bits](const BitName& name) { return bits & name.bit; });
    return found != names.end() ? found->name : "?";
}

std::string Row(const Bytes& entry)
{
    return Format("%-14s  %s  %7u  %4d dBm  %-11s  %s", entry.U32(kHiddenOffset) ? "(hidden)" : entry.Text(0).c_str(),
                  ToText(entry.MacAt(kBssidOffset)).c_str(), entry.U16(kChannelOffset),
                  static_cast<int16_t>(entry.U16(kRssiOffset)),
                  Strongest(kAuthentications, entry.U32(kScanEntryAuthenticationOffset)),
                  Strongest(kCiphers, entry.U32(kScanEntryPairwiseOffset)));
}

void ShowScan(Machine& machine, Adapter& adapter)
{
    const std::vector<VisibleNetwork> networks = {
        {"Harbour Office", {2, 0xA9, 0, 0, 0, 1}, 5180000, -47, 1, RsnElement(kSuiteCcmp, kSuiteDot1x), 2},
        {"Lighthouse", {2, 0xA9, 0, 0, 0, 2}, 2437000, -58, 1, RsnElement(kSuiteCcmp, kSuitePsk)},
        {"Ferry Lounge", {2, 0xA9, 0, 0, 0, 3}, 2412000, -66},
        {"", {2, 0xA9, 0, 0, 0, 4}, 2462000, -73, 1, WpaElement(kSuiteTkip, kSuitePsk)},
        {"Old Boathouse", {2, 0xA9, 0, 0, 0, 5}, 2484000, -85, 1},
    };
    Step(machine.Request(adapter, kRequestScan).Succeeded() && adapter.driver.Sets(kOidScanRequest).size() == 1,
         "A program asks for a scan, and the driver starts one");
    adapter.driver.Part<VisibleNetworks>().Set(networks);
    adapter.driver.Indicate(kScanCompleteEvent);

    const std::vector<Bytes> entries = FetchScanList(machine, adapter);
    Step(std::ranges::equal(
             entries, networks, {}, [](const Bytes& entry) { return entry.Text(0); }, &VisibleNetwork::ssid),
         "The scan ends, and the program fetches the networks");
    Detail("Network         Access point       Channel    Signal  Security     Cipher");
    for (const Bytes& entry : entries)
        Detail(Row(entry));
}

void ShowRadar(Machine& machine, Adapter& adapter)
{
    const std::string name = "Global\\OLVAST_TGH_RADAR_DETECTED_EVENT";
    const WaitingProcess program(name);
    adapter.driver.Indicate(kRadarDetectedEvent, Bytes().AddU16(52));
    Step(program.Woke(), "The driver detects radar, and a program in another process wakes on the named event");
    Detail(name);

    const auto logged = machine.traces.Find("Radar detected");
    Step(logged.size() == 1 && machine.provider.Events(kRadarProviderEvent).size() == 1,
         "The provider and the event log hear of it too");
    Detail(logged[0].text);
}

} // namespace

void ShowScanAndEvents(Machine& machine)
{
    Step(machine.Start() == ERROR_SUCCESS, "The service starts the DLL");
    Adapter& adapter = machine.AddAdapter();
    ShowScan(machine, adapter);
    ShowRadar(machine, adapter);
}

} // namespace sim
