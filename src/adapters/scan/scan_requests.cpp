#include "adapters/basic_adapter.h"

#include "adapters/scan/network_lists.h"

namespace tavrix {
namespace {

constexpr size_t kBssListAnswerSize = 65000;

} // namespace

OidResult CBasicAdapter::QueryBssList() const
{
    return m_Driver.SendOidToDriver(Oid::BssList, OidType::Query, kBssListAnswerSize);
}

void CBasicAdapter::StoreScanList(std::span<const ScannedNetwork> networks)
{
    CAutoLock lock(m_csScan);
    m_ScanList.resize(networks.size());
    std::ranges::transform(networks, m_ScanList.begin(), &ScannedNetwork::entry);
}

bool CBasicAdapter::IsScanListInUse() const
{
    CAutoLock lock(m_csScan);
    return m_ScanCopy.InProgress();
}

Reply CBasicAdapter::GetScanResults(const Request& request)
{
    if (!IsScanListInUse()) {
        const OidResult answer = QueryBssList();
        if (!answer) {
            const uint32_t status = answer.As<OID_DATA_HEADER>().DriverStatus;
            return status != 0 ? Reply::Failure(static_cast<Status>(status)) : DriverFailure(answer);
        }
        StoreScanList(ReadDriverBssList(answer.Received(), ScanDepth::Security, m_Record.mac));
    }
    return GetScanListData(request);
}

Reply CBasicAdapter::GetScanListData(const Request&)
{
    CAutoLock lock(m_csScan);
    if (!m_ScanCopy.InProgress())
        m_ScanCopy.Begin(SpanOf(m_ScanList.data(), m_ScanList.size() * sizeof(ScanEntry)));
    return m_ScanCopy.NextPiece();
}

Reply CBasicAdapter::GetScanListCount(const Request&)
{
    CAutoLock lock(m_csScan);
    return Reply::Value(static_cast<uint32_t>(m_ScanList.size()));
}

Reply CBasicAdapter::GetScanListInUse(const Request&)
{
    return Reply::Success().WithFlag(IsScanListInUse());
}

ScanEntry CBasicAdapter::GetNetworkDetails(const DOT11_BSS_LIST& networks)
{
    return DescribeServiceBssList(SpanOf(networks.pucBuffer, networks.uNumOfBytes));
}

} // namespace tavrix
