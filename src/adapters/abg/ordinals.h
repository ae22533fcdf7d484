#pragma once

#include <optional>
#include <vector>

#include "platform/driver_channel.h"

namespace tavrix {

// The driver's counters and link values are numbered words, its ordinals, and it answers a whole list of them at once.
// This is such a list together with the reply, a row of words, that the values go into.
class CBasicabgOrdinals {
public:
    static CBasicabgOrdinals Single(uint16_t id);
    static CBasicabgOrdinals Link();
    static CBasicabgOrdinals LinkCounters();
    // Nothing for a family that does not exist.
    static std::optional<CBasicabgOrdinals> RateFamily(uint32_t family);
    static CBasicabgOrdinals HighThroughputRates();

    // Asks the driver, and on success puts each value in its place.
    OidResult Query(const DriverChannel& driver);

    uint32_t& operator[](size_t word) { return m_Words.at(word); }
    MutableByteSpan ReplyBytes() { return WritableSpanOf(m_Words.data(), m_Words.size() * sizeof(uint32_t)); }

private:
    struct Entry {
        uint16_t id;
        size_t word;
    };

    explicit CBasicabgOrdinals(size_t replyWords) : m_Words(replyWords) {}

    void Add(std::initializer_list<Entry> entries) { m_Entries.insert(m_Entries.end(), entries); }
    // A rate counter: one ordinal for each column, numbered from the first.
    void AddColumns(uint16_t firstId, size_t firstWord, std::span<const uint8_t> idSteps);

    std::vector<Entry> m_Entries;
    std::vector<uint32_t> m_Words;
};

} // namespace tavrix
