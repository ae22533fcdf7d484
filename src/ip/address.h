#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Address texts. An IPv4 number is in network byte order, as IP Helper and the driver hold it.

namespace tavrix {

inline constexpr char kNoIpv4Address[] = "0.0.0.0";
inline constexpr char kNoIpv6Address[] = "0:0:0:0:0:0:0:0";

// Exactly four decimal numbers up to 255 with dots between them. A leading zero is refused: Windows reads it as octal.
std::optional<uint32_t> ParseIpv4(std::string_view text);
// Any form that Windows takes for an address, such as one that another program has stored.
std::optional<uint32_t> ParseIpv4Leniently(const std::string& text);
std::string FormatIpv4(uint32_t address);

// Neither empty, nor the all-zero address, nor link-local.
bool IsUsableAddress(std::string_view text);
bool IsUsableIPv6Address(std::string_view text);

} // namespace tavrix
