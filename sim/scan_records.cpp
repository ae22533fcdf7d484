#include "sim/scan_records.h"

namespace sim {
namespace {

constexpr size_t kSsidFieldSize = 32;
constexpr size_t kFixedFieldsSize = 12;

enum ElementId : uint8_t { kSsid = 0, kRates = 1, kHighThroughput = 45, kRsn = 48, kVendor = 221 };

// The version, the group cipher, and the two lists.
Bytes Suites(const char* oui, uint8_t group, std::initializer_list<uint8_t> pairwise,
             std::initializer_list<uint8_t> keyManagement)
{
    Bytes suites = Bytes().AddU16(1).Add(Bytes::FromHex(oui).AddU8(group));
    for (const auto& list : {pairwise, keyManagement}) {
        suites.AddU16(static_cast<uint16_t>(list.size()));
        for (const uint8_t type : list)
            suites.Add(Bytes::FromHex(oui).AddU8(type));
    }
    return suites;
}

} // namespace

Bytes InformationElement(uint8_t id, const Bytes& body)
{
    return Bytes().AddU8(id).AddU8(static_cast<uint8_t>(body.size())).Add(body);
}

Bytes WpaElement(uint8_t cipher, uint8_t keyManagement)
{
    return InformationElement(kVendor,
                              Bytes::FromHex("0050F2 01").Add(Suites("0050F2", cipher, {cipher}, {keyManagement})));
}

Bytes RsnElement(uint8_t cipher, uint8_t keyManagement)
{
    return RsnElement(cipher, {cipher}, {keyManagement});
}

Bytes RsnElement(uint8_t group, std::initializer_list<uint8_t> pairwise, std::initializer_list<uint8_t> keyManagement)
{
    return InformationElement(kRsn, Suites("000FAC", group, pairwise, keyManagement).AddU16(0));
}

Bytes VisibleNetwork::Record() const
{
    Bytes record;
    record.Put(4, bssid).PutU32(12, static_cast<uint32_t>(ssid.size())).PutText(16, ssid.substr(0, kSsidFieldSize));
    record.PutU32(48, privacy).PutU32(52, rssi).PutU32(56, networkType);
    record.PutU32(72, frequencyKhz).PutU32(92, infrastructureMode);
    record.PutU32(112, static_cast<uint32_t>(kFixedFieldsSize + elements.size()));
    record.Add(Bytes(kFixedFieldsSize, 0x30)).Add(elements);
    record.resize((record.size() + 3) / 4 * 4);
    return record.PutU32(0, static_cast<uint32_t>(record.size()));
}

std::vector<VisibleNetwork> CrowdOfNetworks(size_t count)
{
    const Bytes security[] = {
        {},
        WpaElement(kSuiteTkip, kSuitePsk),
        RsnElement(kSuiteCcmp, kSuitePsk),
        RsnElement(kSuiteCcmp, kSuiteDot1x),
        RsnElement(kSuiteCcmp, kSuitePsk).Add(WpaElement(kSuiteTkip, kSuitePsk)),
    };

    std::vector<VisibleNetwork> networks(count);
    for (uint32_t index = 0; index < count; ++index) {
        VisibleNetwork& network = networks[index];
        const Bytes& protection = security[index % std::size(security)];
        const bool is5Ghz = index % 3 == 2;
        network.ssid = Format("Network %u", index);
        network.bssid = Bytes(network.bssid).PutU16Be(4, static_cast<uint16_t>(index)).MacAt(0);
        network.frequencyKhz = is5Ghz ? 5180000 + index % 8 * 20000 : 2412000 + index % 11 * 5000;
        network.networkType = is5Ghz ? 2 : 3;
        network.rssi = -40 - static_cast<int32_t>(index % 50);
        network.privacy = !protection.empty();
        network.elements = InformationElement(kSsid, Bytes::FromText(network.ssid))
                               .Add(InformationElement(kRates, Bytes::FromHex("82 84 8B 96 0C 12 18 24")))
                               .Add(InformationElement(kHighThroughput, Bytes(26)))
                               .Add(protection);
    }
    return networks;
}

} // namespace sim
