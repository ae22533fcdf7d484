#include "pan/pan_trace.h"

#include "base/trace.h"

namespace tavrix {

bool TraceHexDump(const char* label, ByteSpan bytes)
{
    constexpr ULong kBytesPerLine = 16;
    if (bytes.empty())
        return false;
    if (label)
        TRACE_INFO("%s (%lu)\r\n", label, ULong(bytes.size()));
    for (ULong offset = 0; offset < bytes.size(); offset += kBytesPerLine)
        TRACE_INFO("\t%04lu - %s\r\n", offset, (ToHex(Clip(bytes, offset, kBytesPerLine), " ") + ' ').c_str());
    return true;
}

void TraceMacAddress(const MacAddress& address, const char* label)
{
    if (label)
        TRACE_INFO("TraceMacAddress - %s : %02x:%02x:%02x:%02x:%02x:%02x\r\n", label, MAC_OCTETS(address));
    else
        TRACE_INFO("TraceMacAddress - %02x:%02x:%02x:%02x:%02x:%02x\r\n", MAC_OCTETS(address));
}

} // namespace tavrix
