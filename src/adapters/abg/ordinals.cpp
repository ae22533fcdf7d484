#include "adapters/abg/ordinals.h"

namespace tavrix {
namespace {

constexpr size_t kListPayloadSize = 1500;
constexpr size_t kLinkQualityWords = 7;

// Only the counted entries are sent; the driver writes a word for each behind the last of them.
struct ORDINAL_LIST {
    uint16_t Count;
    struct Entry {
        uint16_t Id;
        uint16_t ValueSize;
    };
    std::array<Entry, 187> Entries;
};
static_assert(offsetof(ORDINAL_LIST, Entries) == 2 && sizeof(ORDINAL_LIST) == kListPayloadSize / 2);

constexpr size_t kFirstLinkCounterWord = 2;
constexpr uint16_t kLinkCounters[] = {0xF703, 0xF500, 0xF501, 0xF03D, 0xF03E, 0xF502, 0xF508, 0xF503, 0xF507,
                                      0xF505, 0xF506, 0xF504, 0xF042, 0xF038, 0xF701, 0xF03A, 0xF700};

// The rate counter table is the rate bit of each column, then two blocks of this shape.
struct CounterBlock {
    size_t scalars[4];
    size_t firstCounter;
    size_t secondCounter;
};

constexpr size_t kColumnCount = 16;
constexpr size_t kRateTableWords = 88;
constexpr CounterBlock kBlockA = {{16, 17, 18, 35}, 19, 36};
constexpr CounterBlock kBlockB = {{52, 53, 54, 71}, 55, 72};

constexpr uint8_t kInOrder[kColumnCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Block B numbers the four 802.11b rates first, and the last of them is the sixth column.
constexpr uint8_t kMixedRatesOrder[] = {0, 1, 2, 4, 5, 3, 6, 7, 8, 9, 10, 11};

struct Family {
    uint32_t rates;       // A column for each bit, the lowest first.
    uint16_t firstIds[4]; // Of the counters A1, A2, B1 and B2.
    std::span<const uint8_t> blockBOrder;
};

constexpr Family kFamilies[] = {
    {0x1ED8, {0xF00B, 0xF024, 0xF405, 0xF41E}, std::span(kInOrder).first(8)},
    {0x0027, {0xF007, 0xF020, 0xF401, 0xF41A}, std::span(kInOrder).first(4)},
    {0x1EFF, {0xF013, 0xF02C, 0xF40D, 0xF426}, kMixedRatesOrder},
};
constexpr uint32_t kHighThroughputRates = 0x1FFFE000;

void NameColumns(CBasicabgOrdinals& table, uint32_t rates)
{
    size_t column = 0;
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (rates & bit)
            table[column++] = bit;
    }
}

} // namespace

CBasicabgOrdinals CBasicabgOrdinals::Single(uint16_t id)
{
    CBasicabgOrdinals list(1);
    list.Add({{id, 0}});
    return list;
}

CBasicabgOrdinals CBasicabgOrdinals::Link()
{
    CBasicabgOrdinals list(kLinkQualityWords);
    list.Add({{0xF700, 4}, {0xF701, 5}, {0xF03A, 6}, {0xF703, 1}});
    return list;
}

CBasicabgOrdinals CBasicabgOrdinals::LinkCounters()
{
    CBasicabgOrdinals list(kFirstLinkCounterWord + std::size(kLinkCounters));
    for (size_t word = kFirstLinkCounterWord; const uint16_t id : kLinkCounters)
        list.Add({{id, word++}});
    return list;
}

std::optional<CBasicabgOrdinals> CBasicabgOrdinals::RateFamily(uint32_t family)
{
    if (family < 1 || family > std::size(kFamilies))
        return std::nullopt;
    const Family& row = kFamilies[family - 1];
    const auto blockAOrder = std::span(kInOrder).first(row.blockBOrder.size());
    const auto& a = kBlockA.scalars;
    const auto& b = kBlockB.scalars;

    CBasicabgOrdinals table(kRateTableWords);
    NameColumns(table, row.rates);
    table.Add({{0xF302, a[0]}, {0xF040, a[1]}, {0xF006, a[2]}, {0xF01F, a[3]}});
    table.AddColumns(row.firstIds[0], kBlockA.firstCounter, blockAOrder);
    table.AddColumns(row.firstIds[1], kBlockA.secondCounter, blockAOrder);
    table.Add({{0xF433, b[0]}, {0xF435, b[1]}, {0xF400, b[2]}, {0xF419, b[3]}});
    table.AddColumns(row.firstIds[2], kBlockB.firstCounter, row.blockBOrder);
    table.AddColumns(row.firstIds[3], kBlockB.secondCounter, row.blockBOrder);
    return table;
}

CBasicabgOrdinals CBasicabgOrdinals::HighThroughputRates()
{
    const auto& a = kBlockA.scalars;
    const auto& b = kBlockB.scalars;

    CBasicabgOrdinals table(kRateTableWords);
    NameColumns(table, kHighThroughputRates);
    table.AddColumns(0xFC01, kBlockA.firstCounter, kInOrder);
    table.AddColumns(0xFC12, kBlockA.secondCounter, kInOrder);
    table.AddColumns(0xFD01, kBlockB.firstCounter, kInOrder);
    table.AddColumns(0xFD12, kBlockB.secondCounter, kInOrder);
    table.Add({{0xFC00, a[2]}, {0xFD00, b[2]}, {0xFC34, a[1]}, {0xFD22, b[1]}, {0xFC11, a[3]}, {0xFD11, b[3]}});
    return table;
}

void CBasicabgOrdinals::AddColumns(uint16_t firstId, size_t firstWord, std::span<const uint8_t> idSteps)
{
    for (size_t word = firstWord; const uint8_t step : idSteps)
        Add({{static_cast<uint16_t>(firstId + step), word++}});
}

OidResult CBasicabgOrdinals::Query(const DriverChannel& driver)
{
    ORDINAL_LIST list{};
    for (const Entry& entry : m_Entries)
        list.Entries.at(list.Count++) = {entry.id, sizeof(uint32_t)};
    const ByteSpan sent = AsBytes(list).first(sizeof(list.Count) + list.Count * sizeof(ORDINAL_LIST::Entry));

    OidResult result = driver.DeviceIoCtrlQ17NDIS({.oid = Oid::Ordinals,
                                                   .type = OidType::Query,
                                                   .payload = sent,
                                                   .payloadSize = kListPayloadSize,
                                                   .ordinalList = true});
    // The values follow the list as it was sent, whatever count comes back.
    for (size_t index = 0; result && index < m_Entries.size(); ++index)
        m_Words[m_Entries[index].word] = result.As<uint32_t>(sent.size() + index * sizeof(uint32_t));
    return result;
}

} // namespace tavrix
