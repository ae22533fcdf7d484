/*
 * Gives a simulated adapter its identity and writes the registry entries that describe it.
 * Address, GUID and key names all derive from the index, so two adapters need different ones.
 * Records from the driver are passed on to the service as indications of this adapter.
 */
#include "sim/adapter.h"

#include "sim/service.h"

namespace sim {
namespace {

// Windows' NCF_VIRTUAL and NCF_PHYSICAL flags, for the Characteristics value.
constexpr uint32_t kVirtualAdapter = 0x1;
constexpr uint32_t kPhysicalAdapter = 0x4;

std::string ToText(const GUID& guid)
{
    const BYTE* tail = guid.Data4;
    return Format("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3, tail[0],
                  tail[1], tail[2], tail[3], tail[4], tail[5], tail[6], tail[7]);
}

} // namespace

// Later members are built from earlier ones, such as connectionKey from guidText and guidText from
// guid, so their order in the struct matters. Index 0 gives an address ending in 01 and the class
// key 0000. The driver's callback keeps this and the service by reference, so the service must
// outlive its use.
Adapter::Adapter(Service& service, unsigned index, Generation kind, Adapter* physicalAdapter)
    : generation(kind), physical(physicalAdapter), mac{0x02, 0x54, 0x56, 0xA0, 0xB0, static_cast<uint8_t>(index + 1)},
      guid{0xADA97E00 + index, 0x51AB, 0x4C0D, {0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}},
      guidText(ToText(guid)), pnpId(Format("PCI\\VEN_7A71&DEV_%04X\\4&%u", static_cast<unsigned>(kind), index)),
      classKey(kNetworkClassKey / Format("%04u", index)), connectionKey(kConnectionsKey / guidText / "Connection"),
      description(physical ? "Tavrix Virtual Station" : Format("Tavrix %s Wireless Adapter", Info(kind).name)),
      driver(mac, [this, &service](const Bytes& record) {
          service.ReceiveIndication(*this, IndicationTypeNicSpecificNotification, record);
      })
{
    classKey.SetText("NetCfgInstanceId", guidText)
        .SetText("CLSGUID", Info(kind).classGuid)
        .SetText("DriverDesc", description)
        .SetText("NetType", "WLAN")
        .SetText("MatchingDeviceId", pnpId.substr(0, pnpId.rfind('\\')))
        .SetNumber("Characteristics", physical ? kVirtualAdapter : kPhysicalAdapter);
    (classKey / "Linkage").Set("RootDevice", REG_MULTI_SZ, Bytes::FromText(guidText).AddU16(0));

    (kConnectionsKey / guidText).Delete();
    // This key lies below the one just deleted. Written before the deletion, its values would be
    // lost.
    connectionKey.SetText("PnPInstanceID", pnpId).SetText("Name", Format("Wireless Network Connection %u", index + 1));
}

} // namespace sim
