#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
DWORD CBasicAdapter::IhvControl(ByteSpan, MutableByteSpan, DWORD&)
{
    return ERROR_NOT_SUPPORTED;
}

} // namespace tavrix
