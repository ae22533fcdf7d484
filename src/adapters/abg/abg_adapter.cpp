#include "adapters/abg/abg_adapter.h"

namespace tavrix {

CBasicabgAdapter::CBasicabgAdapter(AdapterHost& host, const ADAPTER_RECORD& record) : CBasicAdapter(host, record) {}

} // namespace tavrix
