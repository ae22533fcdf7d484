#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The voice codecs and traffic types that clients name by number.

namespace tavrix {

struct CodecParameters {
    uint16_t msduSize;
    uint32_t bitsPerSecond;
};

// Nothing for an unknown codec or an interval that it cannot have. A codec without figures for an interval gives zeros.
std::optional<CodecParameters> QosGetCodecParameters(uint32_t codec, uint32_t intervalMs);

bool QosIsCodec(uint32_t codec);
bool QosIsVariableCodec(uint32_t codec);
bool QosCodecSupportsInterval(uint32_t codec, uint32_t intervalMs);
bool QosIsTrafficType(uint32_t type);

// An unknown name gives 0.
uint32_t QosCodecByName(std::string_view name);
uint32_t QosTrafficTypeByName(std::string_view name);
std::optional<std::string_view> QosCodecName(uint32_t codec);
std::optional<std::string_view> QosTrafficTypeName(uint32_t type);

} // namespace tavrix
