#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
CBasicAdapter::CWifiIHVProfileCrypt::CWifiIHVProfileCrypt(CBasicAdapter& adapter, ProfileAccess) : m_Adapter(adapter) {}

CBasicAdapter::CWifiIHVProfileCrypt::~CWifiIHVProfileCrypt() = default;

} // namespace tavrix
