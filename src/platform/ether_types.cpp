#include "platform/ether_types.h"

#include "base/trace.h"
#include "platform/framework.h"

#undef TRACE_FILE
#define TRACE_FILE "MSMIHVInterface"

namespace tavrix {

DWORD SetEtherTypeHandling(HANDLE serviceHandle)
{
    constexpr ULONG kMaxBacklog = 1;

    const auto setHandling = g_Dot11ExtAPIs.Dot11ExtSetEtherTypeHandling;
    if (!setHandling) {
        TRACE_FAILURE("SetEtherTypeHandling() - NULL function pointer\n");
        return ERROR_SUCCESS;
    }
    USHORT types[] = {__builtin_bswap16(kEtherTypeEapol), __builtin_bswap16(kEtherTypePreAuthentication)};
    return setHandling(serviceHandle, kMaxBacklog, 0, nullptr, std::size(types), types);
}

} // namespace tavrix
