#include "pan/p2p/discovery_list.h"

#include <set>

#include "base/trace.h"
#include "pan/p2p/parser.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

using Parser = CPelnoP2PParser;

constexpr ULong kNoSuchFrame = 2;
constexpr size_t kGroupCapabilityOffset = 1;
constexpr uint8_t kGroupOwnerCapability = 0x01;
constexpr size_t kTracedCapacity = 21416;
// What the list's allocation is reported as, whatever room the records take.
constexpr size_t kListAllocationSize = 21760;
// Clients expect three more bytes than the head and the piece.
constexpr size_t kReplyPadding = 3;

// The body of the device's beacon or probe response follows.
struct PAN_DISCOVERY_ITEM {
    uint32_t Length;
    MacAddress Address;
    uint16_t Reserved1;
    uint32_t SsidLength;
    uint8_t Ssid[kMaxGroupSsidLength];
    uint32_t Reserved2;
    uint32_t DriverWord;
    uint8_t Reserved3[56];
    uint32_t FrameLength;
};
static_assert(sizeof(PAN_DISCOVERY_ITEM) == 116 && offsetof(PAN_DISCOVERY_ITEM, DriverWord) == 52);

struct PAN_DISCOVERY_REPLY {
    uint32_t TotalSize;
    uint32_t PieceSize;
    uint32_t MoreFollows;
};
static_assert(sizeof(PAN_DISCOVERY_REPLY) == 12);

// The driver's frame of a device is source 1, its cached probe response source 2.
ElementList TraceIfEmpty(ElementList elements, int source)
{
    if (elements.empty())
        TRACE_FAILURE("CPelnoAdapter::GetP2pDiscoveryList - ProcessP2PFrameAndFindP2PIEs(%d) failed\r\n", source);
    return elements;
}

ElementList P2pElementsOf(ByteSpan frame, int source)
{
    return TraceIfEmpty(Parser::ProcessP2PFrameAndFindP2PIEs(frame, FrameKind::Beacon), source);
}

ElementList WpsElementsOf(ByteSpan frame, int source)
{
    return TraceIfEmpty(Parser::ProcessP2PFrameAndFindWPSIEs(frame, FrameKind::Beacon), source);
}

bool Matches(const PAN_P2P_DEVICE_RECORD& record, const MacAddress& address, DiscoveryList::Match match)
{
    // Most records have no interface address, and those zeros name nobody.
    const bool sameInterface = record.InterfaceAddress == address && !IsAllZero(address);
    return (match != DiscoveryList::Match::InterfaceAddress && record.DeviceAddress == address) ||
           (match != DiscoveryList::Match::DeviceAddress && sameInterface);
}

} // namespace

// All that is known of one discovered device.
struct DiscoveryList::Sighting {
    Sighting(ByteSpan bytes, const CFrameCache& responses)
        : item(ReadPadded<PAN_DISCOVERY_ITEM>(bytes)), frame(Clip(bytes, sizeof(item), item.FrameLength)),
          response(responses.GetByMac(item.Address))
    {
        TRACE_INFO("CPelnoAdapter::GetP2pDiscoveryList - Processing client %02x-%02x-%02x-%02x-%02x-%02x...\r\n",
                   MAC_OCTETS(item.Address));
        if (!response) {
            TRACE_INFO("CPelnoAdapter::GetP2pDiscoveryList - GetFrame returned %lu. Using discovery data.\r\n",
                       kNoSuchFrame);
        }
        attributes = Parser::ExtractAttributesFromIes(P2pElementsOf(frame, 1));
        const ElementList responseElements = response ? P2pElementsOf(*response, 2) : ElementList();
        responseAttributes = Parser::ExtractAttributesFromIes(responseElements);
        if (responseElements.empty())
            response.reset();
    }

    // Those of the driver's frame first.
    std::vector<Attribute> Find(AttributeType type) const
    {
        std::vector<Attribute> found;
        for (ByteReader reader : {ByteReader(attributes), ByteReader(responseAttributes)}) {
            while (const auto attribute = ReadAttribute(reader, ElementKind::P2p)) {
                if (attribute->type == type)
                    found.push_back(*attribute);
            }
        }
        return found;
    }

    std::optional<PAN_P2P_DEVICE_RECORD> DeviceInfo() const
    {
        const auto found = Find(AttributeType::P2pDeviceInfo);
        if (found.empty()) {
            TRACE_FAILURE("CPelnoAdapter::GetP2pDiscoveryList - WARNING - P2P_ATTR_TYPE_DEVICE_INFO not found.\r\n");
            return std::nullopt;
        }
        const auto record = Parser::ProcessP2PDeviceInfoSubElement(found.front().whole);
        if (!record)
            TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - ERROR - ProcessP2PDeviceInfoSubElement failed.\r\n");
        return record;
    }

    bool IsGroupOwner() const
    {
        const auto found = Find(AttributeType::P2pCapability);
        if (found.empty()) {
            TRACE_FAILURE("CPelnoAdapter::GetP2pDiscoveryList - WARNING - P2P_ATTR_TYPE_P2P_CAPABILITY not found.\r\n");
            return false;
        }
        return (ReadPadded<uint8_t>(found.front().body, kGroupCapabilityOffset) & kGroupOwnerCapability) != 0;
    }

    ElementList WpsElements() const
    {
        const ElementList elements = WpsElementsOf(frame, 1);
        const ElementList responseElements = response ? WpsElementsOf(*response, 2) : ElementList();
        return elements.empty() ? responseElements : elements;
    }

    PAN_DISCOVERY_ITEM item;
    ByteSpan frame;
    std::optional<ByteSpan> response;
    Bytes attributes;
    Bytes responseAttributes;
};

std::vector<ByteSpan> SplitDiscoveryItems(ByteSpan driverList)
{
    return SplitDriverList(driverList, sizeof(PAN_DISCOVERY_ITEM));
}

bool DiscoveryList::StartOver()
try {
    Clear();
    m_Records.reserve(kMaxRecords);
    return true;
} catch (const std::bad_alloc&) {
    TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - Failed to allocate %lu bytes for m_pbyDiscoveryListData\r\n",
                 ULong(kListAllocationSize));
    return false;
}

DiscoveryList::Outcome DiscoveryList::AddDiscoveredDevices(ByteSpan driverList, const CFrameCache& responses,
                                                           const WpsElementVisitor& visit)
{
    Outcome outcome = Outcome::Complete;
    for (const ByteSpan item : SplitDiscoveryItems(driverList)) {
        const Sighting sighting(item, responses);
        if (sighting.attributes.empty() && sighting.responseAttributes.empty()) {
            TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - No P2P IE data found, failing\r\n");
            continue; // Anyone in range can be such a device, so it must not cost the others their place.
        }
        AddAnnouncedClients(sighting, AddSightedDevice(sighting));

        const ElementList elements = sighting.WpsElements();
        if (elements.empty()) {
            TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - No WPS IE data found, moving to next device\r\n");
            outcome = Outcome::DeviceWithoutWps;
        }
        for (const ByteSpan element : elements) {
            if (visit(sighting.item.Address, element))
                break;
        }
    }
    return outcome;
}

// Returns the device's record, whether or not the list had room for it.
PAN_P2P_DEVICE_RECORD DiscoveryList::AddSightedDevice(const Sighting& sighting)
{
    const PAN_DISCOVERY_ITEM& item = sighting.item;
    const auto described = sighting.DeviceInfo();
    PAN_P2P_DEVICE_RECORD record = described.value_or(PAN_P2P_DEVICE_RECORD{});
    CopyText(record.GroupSsid, Clip(item.Ssid, 0, item.SsidLength));
    record.DriverWord = item.DriverWord;

    if (!described) {
        TRACE_FAILURE(
            "CPelnoAdapter::GetP2pDiscoveryList - WARNING - No device info subelement found. Using default data.\r\n");
        if (const auto* known = FindDevice(item.Address, Match::Either))
            record = *known;
        record.DeviceAddress = item.Address;
        record.Category = kComputerCategory;
        record.SubCategory = kPcSubCategory;
        CopyText(record.DeviceName, "(unknown)");
    }
    if (sighting.IsGroupOwner()) {
        record.Role = P2pRole::GroupOwner;
        record.GroupOwnerAddress = record.DeviceAddress;
    }
    Add(record);
    return record;
}

void DiscoveryList::AddAnnouncedClients(const Sighting& sighting, const PAN_P2P_DEVICE_RECORD& announcer)
{
    // The driver's frame and the cached one mostly announce the same clients.
    std::set<MacAddress> counted;
    for (const Attribute& attribute : sighting.Find(AttributeType::P2pGroupInfo)) {
        const auto clients = Parser::ProcessP2PGroupInfoSubElement(attribute.whole);
        if (!clients) {
            TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - ERROR - ProcessP2PGroupInfoSubElement failed.\r\n");
            TraceHexDump("CPelnoAdapter::GetP2pDiscoveryList - SubElement data:", attribute.whole);
            continue;
        }
        for (const PAN_P2P_DEVICE_RECORD& client : *clients)
            AddClient(client, announcer, counted.insert(client.DeviceAddress).second);
    }
    TRACE_FAILURE("CPelnoAdapter::GetP2pDiscoveryList - WARNING - P2P_ATTR_TYPE_GROUP_INFO not found.\r\n");
}

void DiscoveryList::AddClient(PAN_P2P_DEVICE_RECORD client, const PAN_P2P_DEVICE_RECORD& announcer, bool count)
{
    const bool hasOwner = announcer.Role == P2pRole::GroupOwner;
    if (hasOwner) {
        client.GroupOwnerAddress = announcer.DeviceAddress;
        CopyText(client.GroupSsid, TextOf(announcer.GroupSsid));
        client.DriverWord = announcer.DriverWord;
    }
    Add(client);

    PAN_P2P_DEVICE_RECORD* owner = hasOwner ? FindDevice(announcer.DeviceAddress, Match::Either) : nullptr;
    if (!owner)
        TRACE_FAILURE("CPelnoAdapter::GetP2pDiscoveryList - can't find GO this STA belongs to.\r\n");
    else if (count)
        ++owner->ClientCount;
}

void DiscoveryList::Add(const PAN_P2P_DEVICE_RECORD& record)
{
    if (auto* known = FindDevice(record.DeviceAddress, Match::Either)) {
        *known = record;
    } else if (m_Records.size() < kMaxRecords) {
        m_Records.push_back(record);
        const size_t slots = (kTracedCapacity - std::min(TotalSize(), kTracedCapacity)) / sizeof(record);
        TRACE_INFO("IncrementDiscovery - DeviceCount: %04lu DataSize: %04lu SlotsRemaining: %03lu.\r\n",
                   ULong(m_Records.size()), ULong(TotalSize()), ULong(slots));
    }
}

PAN_P2P_DEVICE_RECORD* DiscoveryList::FindDevice(const MacAddress& address, Match match)
{
    constexpr const char* kMatchNames[] = {"Device Address", "Interface Address", "either Device or Interface Address"};
    const auto found = std::ranges::find_if(m_Records, [&](auto& record) { return Matches(record, address, match); });
    if (found == m_Records.end())
        return nullptr;
    TRACE_INFO("CPelnoAdapter::FindDevice - Found %02x:%02x:%02x:%02x:%02x:%02x in %s\r\n", MAC_OCTETS(address),
               kMatchNames[ToNumber(match)]);
    TRACE_INFO("CPelnoAdapter::FindDevice - Found match at %lu\r\n", ULong(found - m_Records.begin()));
    return &*found;
}

size_t DiscoveryList::TotalSize() const
{
    return sizeof(uint32_t) + Records().size_bytes();
}

Bytes DiscoveryList::NextPiece()
{
    if (!m_Copy.InProgress()) {
        ByteWriter list;
        list.WriteU32Le(static_cast<uint32_t>(m_Records.size()));
        m_Copy.Begin(list.WriteBytes(SpanOf(m_Records.data(), Records().size_bytes())).Written());
    }
    const SecretBytes piece = m_Copy.TakePiece();

    const PAN_DISCOVERY_REPLY head{uint32_t(TotalSize()), uint32_t(piece.size()), m_Copy.InProgress()};
    TRACE_INFO("CPelnoAdapter::GetP2pDiscoveryList - Going to copy %lu bytes on this pass...\r\n", ULong(piece.size()));
    TRACE_INFO("CPelnoAdapter::GetP2pDiscoveryList - %lu bytes of %lu remaining.\r\n", ULong(m_Copy.Remaining()),
               ULong(TotalSize()));
    return ByteWriter().Write(head).WriteBytes(piece).WriteZeros(kReplyPadding).ToBytes();
}

} // namespace tavrix
