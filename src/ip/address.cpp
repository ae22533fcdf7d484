#include "ip/address.h"

#include "base/win32.h"

#include <charconv>

#include "base/bytes.h"
#include "base/text.h"

namespace tavrix {
namespace {

using Octets = std::array<uint8_t, 4>;

std::optional<uint8_t> ParseOctet(std::string_view digits)
{
    uint8_t octet = 0;
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, octet);
    if (result.ec != std::errc() || result.ptr != end || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    return octet;
}

} // namespace

std::optional<uint32_t> ParseIpv4(std::string_view text)
{
    Octets octets{};
    for (uint8_t& octet : octets) {
        const size_t end = &octet == &octets.back() ? text.size() : text.find('.');
        const auto value = end == std::string_view::npos ? std::nullopt : ParseOctet(text.substr(0, end));
        if (!value)
            return std::nullopt;
        octet = *value;
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return ReadPadded<uint32_t>(octets);
}

std::optional<uint32_t> ParseIpv4Leniently(const std::string& text)
{
    const uint32_t address = text.empty() ? INADDR_NONE : inet_addr(text.c_str());
    return address == INADDR_NONE ? std::nullopt : std::optional(address);
}

std::string FormatIpv4(uint32_t address)
{
    const ByteSpan octets = AsBytes(address);
    return Format("%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
}

bool IsUsableAddress(std::string_view text)
{
    return !text.empty() && text != kNoIpv4Address && !text.starts_with("169.254");
}

bool IsUsableIPv6Address(std::string_view text)
{
    return !text.empty() && text != kNoIpv6Address && text != "0::0" && !text.starts_with("fe80");
}

} // namespace tavrix
