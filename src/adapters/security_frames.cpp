#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
DWORD CBasicAdapter::ReceiveSecurityPacket(ByteSpan)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CBasicAdapter::SendDot1xSecurityPacket(ByteSpan)
{
    return ERROR_NOT_SUPPORTED;
}

} // namespace tavrix
