#include "adapters/generations.h"

#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kScanHadNoRadio = 1;

Status StatusOfScan(const OidResult& answer)
{
    if (!answer) {
        TRACE_INFO("Enter GetLastScanStatus - OID_WIFI_COEX_SDK_SCAN_ERROR_CODE returned failure");
        return Status::GeneralFailure;
    }
    if (answer.As<uint32_t>() == kScanHadNoRadio) {
        TRACE_INFO("Enter GetLastScanStatus - No RF");
        return Status::ScanWithoutRadio;
    }
    TRACE_INFO("Enter GetLastScanStatus - Success");
    return Status::Success;
}

} // namespace

Status CCyrrelAdapter::GetLastScanStatus() const
{
    TRACE_INFO("Enter CCyrrelAdapter::GetLastScanStatus");
    const Status status = StatusOfScan(m_Driver.Query(Oid::CoexScanErrorCode, sizeof(uint32_t)));
    TRACE_INFO("Exit CCyrrelAdapter::GetLastScanStatus");
    return status;
}

Reply CCyrrelAdapter::GetScanResults(const Request& request)
{
    GetScanList();
    m_LastScanStatus = GetLastScanStatus();
    return GetScanListData(request);
}

Reply CCyrrelAdapter::GetScanListData(const Request& request)
{
    // A driver that cannot tell how its scan went has still delivered the list.
    const Status status = m_LastScanStatus == Status::GeneralFailure ? Status::Success : m_LastScanStatus;
    return CHarvoAdapter::GetScanListData(request).WithStatus(status);
}

} // namespace tavrix
