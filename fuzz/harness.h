#pragma once

#include "base/text.h"
#include "sim/bytes.h"

namespace tavrix::fuzz {

// One way into the parsers, with well-formed inputs to start from. An input's first byte picks the target.
struct Target {
    void (*parse)(ByteSpan input);
    std::vector<sim::Bytes> seeds;
};

// Each fuzzer defines its own.
std::vector<Target> Targets();

// For the faults that no sanitizer sees, because they stay inside a record.
void Require(bool holds);

template <size_t... Sizes>
bool AreTerminated(const char (&... texts)[Sizes])
{
    return (std::memchr(texts, 0, Sizes) && ...);
}

inline std::string_view AsText(ByteSpan bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline constexpr MacAddress kAdapter = {0x02, 0x54, 0x56, 0x00, 0x00, 0x01};

} // namespace tavrix::fuzz
