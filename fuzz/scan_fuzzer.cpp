// The elements of beacons, from the driver's and the service's lists through to the scan entries.

#include "adapters/scan/network_lists.h"
#include "fuzz/harness.h"
#include "sim/p2p_frames.h"
#include "sim/scan_records.h"

namespace tavrix::fuzz {
namespace {

void ReadDriverList(ByteSpan list)
{
    for (const ScanDepth depth : {ScanDepth::Security, ScanDepth::Full}) {
        for (const auto& [entry, wps] : ReadDriverBssList(list, depth, kAdapter))
            Require(AreTerminated(entry.Ssid, wps.deviceName));
    }
}

void ReadServiceList(ByteSpan list)
{
    Require(AreTerminated(DescribeServiceBssList(list).Ssid));
}

// Inside a list, a read past an element's end would only meet the next one. Here it meets the end of the input.
void ReadElementBody(ByteSpan body)
{
    ScanEntry entry{};
    WpsDetails wps;
    std::vector<ListedNetwork> listed;
    ParseVendorSpecificIE(body, entry.Security);
    ParseRSNIE(body, entry.Security);
    ParseCcxIE(body, entry.Security);
    ParseSSIDIE(body, entry);
    ParseChannelIE(body, entry);
    CheckVendorAttribute(body, entry);
    ParseWPSIE(body, kAdapter, wps);
    BuildWPSProbeRequestIE(body, entry, listed);
    Require(AreTerminated(entry.Ssid, wps.deviceName));
    for (const ListedNetwork& network : listed)
        Require(network.ssid.size() < sizeof(entry.Ssid));
}

std::vector<sim::Bytes> Elements()
{
    using namespace sim::p2p;
    return {
        sim::InformationElement(ToNumber(ScanElementId::Ssid), sim::Bytes(32, 'S')),
        sim::InformationElement(ToNumber(ScanElementId::Channel), {6}),
        sim::InformationElement(ToNumber(ScanElementId::Ccx), sim::Bytes(28, 0x18)),
        sim::WpaElement(sim::kSuiteTkip, sim::kSuitePsk),
        sim::RsnElement(sim::kSuiteCcmp, sim::kSuiteDot1x),
        // With Cisco's cipher and key management.
        sim::Bytes::FromHex("30 12 0100 00409600 0100 00409601 0100 00409600"),
        sim::Bytes::FromHex("DD 16 0050F201 0100 00409600 0100 00409601 0100 00409600"),
        // The maker's own, and a list of two further networks.
        sim::Bytes::FromHex("DD 04 003C5A01"),
        sim::Bytes::FromHex("DD 15 0050F205 02 02 01 00000000 02 4142 01 00000000 01 43"),
        Element(kWpsType, WpsAttribute(kDeviceName, sim::Bytes(32, 'N')).Add(NamingAttribute(kAdapter))),
    };
}

} // namespace

std::vector<Target> Targets()
{
    Target driver{ReadDriverList, {}};
    Target service{ReadServiceList, {}};
    Target bodies{ReadElementBody, {}};
    for (const sim::Bytes& element : Elements()) {
        const sim::Bytes record = sim::VisibleNetwork{.privacy = 1, .elements = element}.Record();
        driver.seeds.push_back(sim::Bytes::Words({2}).Add(record).Add(record));
        service.seeds.push_back(sim::Bytes().PutU32(24, 1).PutU32(60, element.size()).Add(element));
        bodies.seeds.push_back(element.From(2));
    }
    return {driver, service, bodies};
}

} // namespace tavrix::fuzz
