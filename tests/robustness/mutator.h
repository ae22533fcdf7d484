#pragma once

#include "sim/bytes.h"

#include <random>

namespace sim {

// Hostile bytes, the same for the same seed. It writes no poison, so that poison in an output came from the DLL.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : m_Random(seed) {}

    uint32_t Below(size_t limit) { return limit == 0 ? 0 : m_Random() % limit; }
    bool OneIn(size_t count) { return Below(count) == 0; }

    template <class Range>
    const auto& Pick(const Range& choices)
    {
        return choices[Below(std::size(choices))];
    }

    // A small number, one near the given one, or one at the edge of a field's range.
    uint32_t Number(size_t near);
    // Mostly small, sometimes the limit.
    size_t Size(size_t limit);
    Bytes Noise(size_t size);
    Bytes NoiseUpTo(size_t limit) { return Noise(Size(limit)); }
    // A few fields overwritten; the size stays.
    void Corrupt(std::span<uint8_t> bytes);
    // Corrupted, cut, lengthened or with a piece repeated.
    Bytes Mutate(Bytes valid);

private:
    uint8_t Byte();

    std::mt19937 m_Random;
};

} // namespace sim
