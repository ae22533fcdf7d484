#include "tests/robustness/mutator.h"

#include "tests/robustness/fenced_heap.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kEdges[] = {0,      8,       9,         16,         17,         32,         33,         64,
                               0x7F,   0x80,    0xFF,      0x100,      0x7FFF,     0x8000,     0xFFFC,     0xFFFF,
                               0x1000, 0x10000, 0x1000000, 0x40000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};
constexpr std::string_view kFormatText = "%n%s%9999d";

} // namespace

uint8_t Mutator::Byte()
{
    const auto byte = static_cast<uint8_t>(m_Random());
    return byte == kPoison ? 0 : byte;
}

uint32_t Mutator::Number(size_t near)
{
    switch (Below(4)) {
    case 0:
        return Below(12);
    case 1:
        return static_cast<uint32_t>(near + 4 - Below(9));
    case 2:
        return Below(near + 1);
    default:
        return Pick(kEdges);
    }
}

size_t Mutator::Size(size_t limit)
{
    const size_t limits[] = {16, 64, 400, limit};
    return OneIn(6) ? limit : Below(std::min(Pick(limits), limit) + 1);
}

Bytes Mutator::Noise(size_t size)
{
    Bytes bytes(size);
    switch (const uint32_t kind = Below(7)) {
    case 0:
        std::ranges::generate(bytes, [this] { return Byte(); });
        return bytes;
    case 1:
        std::ranges::fill(bytes, 0xFF);
        break;
    case 2:
        for (size_t at = 0; at < size; ++at)
            bytes[at] = kFormatText[at % kFormatText.size()];
        break;
    case 3:
        break;
    default:
        // Small bytes or words pass most checks of a code or a count.
        for (size_t at = 0, limit = 2 + Below(8); at < size; at += kind == 4 ? 1 : 4)
            bytes[at] = static_cast<uint8_t>(Below(limit));
    }
    if (OneIn(2))
        Corrupt(bytes);
    return bytes;
}

void Mutator::Corrupt(std::span<uint8_t> bytes)
{
    for (uint32_t edits = 1 + Below(3); edits > 0 && !bytes.empty(); --edits) {
        const size_t width = size_t{1} << Below(3);
        // Heads hold most of the lengths.
        size_t at = Below(OneIn(2) ? std::min<size_t>(bytes.size(), 64) : bytes.size());
        if (!OneIn(4))
            at -= at % width;
        const auto rest = bytes.subspan(at);
        if (OneIn(8)) {
            std::fill_n(rest.begin(), Size(rest.size()), OneIn(2) ? '%' : 0xFF);
        } else {
            const uint32_t value = Number(OneIn(2) ? rest.size() : rest[0]);
            std::memcpy(rest.data(), &value, std::min(width, rest.size()));
        }
    }
}

Bytes Mutator::Mutate(Bytes valid)
{
    const size_t at = Below(valid.size());
    switch (Below(8)) {
    case 0:
        return valid.Slice(0, at);
    case 1:
        return valid.Slice(0, valid.size() - Below(std::min<size_t>(valid.size(), 5)));
    case 2:
        valid.Add(NoiseUpTo(3000));
        break;
    case 3: {
        const Bytes piece = valid.Slice(at, Size(valid.size() - at));
        for (uint32_t copies = 1 + Below(4); copies > 0; --copies)
            valid.insert(valid.begin() + at, piece.begin(), piece.end());
        break;
    }
    }
    Corrupt(valid);
    return valid;
}

} // namespace sim
