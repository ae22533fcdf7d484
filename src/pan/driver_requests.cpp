// The access point's settings and state in the driver. Most of what passes here has meaning only to it and to clients.

#include "pan/pelno_adapter.h"

#include "adapters/route.h"
#include "base/trace.h"
#include "ip/address.h"
#include "pan/driver_kinds.h"

namespace tavrix {
namespace {

constexpr size_t kParametersSize = 36;
constexpr size_t kDeauthSize = 16;
constexpr size_t kVendorCommandSize = 109;

constexpr uint32_t kMaxExcludedDevices = 16;

struct PAN_EXCLUDE_LIST {
    uint32_t Count;
    uint32_t TotalCount;
    MacAddress Addresses[kMaxExcludedDevices];
};
static_assert(sizeof(PAN_EXCLUDE_LIST) == 104);

constexpr uint32_t kMaxFilterAddresses = 2;

// The addresses follow. A client counts them, the driver their bytes.
struct PAN_IP_FILTER {
    uint32_t Count;
    uint32_t Enable;
    uint32_t Flag;
};
static_assert(sizeof(PAN_IP_FILTER) == 12);

constexpr size_t kReportQuerySize = 1540;

// Each of the two is followed by a u16 count and that many entries.
struct PAN_OPERATIONAL_STATUS_REPLY {
    uint32_t State;
    uint16_t Value;
    uint16_t Reserved;
    uint8_t Details[16];
};

struct PAN_CAPABILITY_INFO_REPLY {
    uint32_t Mode;
    uint32_t Values[4];
};
static_assert(sizeof(PAN_OPERATIONAL_STATUS_REPLY) == 24 && sizeof(PAN_CAPABILITY_INFO_REPLY) == 20);

// The driver's records have room for one entry even when they hold none, and padding after the last.
Bytes WithEntries(ByteSpan head, ByteSpan entries, size_t entrySize, size_t padding)
{
    const size_t spare = padding + (entries.empty() ? entrySize : 0);
    return ByteWriter().WriteBytes(head).WriteBytes(entries).WriteZeros(spare).ToBytes();
}

OidResult QueryReport(const DriverChannel& driver, Oid oid, const char* name)
{
    TRACE_INFO("%s %lX psdCommand->ulLength %lu", name, DWORD{ToNumber(oid)},
               DWORD{sizeof(OID_DATA_HEADER) + kReportQuerySize});
    return driver.Query(oid, kReportQuerySize);
}

// The head as clients get it, then the count and the entries as the driver gave them.
Reply AnswerWithReport(ByteSpan head, ByteSpan countAndEntries)
{
    constexpr size_t kEntrySize = 4;
    constexpr size_t kPadding = 2;
    constexpr uint16_t kMaxEntries = 255;

    ByteReader reader(countAndEntries);
    const auto count = reader.ReadU16Le();
    const auto entries = count && *count <= kMaxEntries ? reader.ReadBytes(*count * kEntrySize) : std::nullopt;
    if (!entries)
        return Reply::Failure(Status::DriverDataOutOfRange);
    return Reply::Success(
        WithEntries(ByteWriter().WriteBytes(head).WriteU16Le(*count).Written(), *entries, kEntrySize, kPadding));
}

} // namespace

std::optional<Reply> CPelnoAdapter::ServeDriverRequest(const Request& request)
{
    using Code = RequestCode;
    using Self = CPelnoAdapter;
    static constexpr Route<Self> kRoutes[] = {
        {Code::SetPanParameters, &Self::SetPanParameters, kParametersSize},
        {Code::DeauthPanDevice, &Self::DeauthPanDevice, kDeauthSize},
        {Code::SendVendorCommand, &Self::SendVendorCommand, kVendorCommandSize},
        {Code::SetPanExcludeList, &Self::SetPanExcludeList, sizeof(uint32_t)},
        {Code::ResetPanExcludeList, &Self::SetExcludeList114},
        {Code::RemoveDeviceFromExcludeList, &Self::RemoveDeviceFromExcludeList, sizeof(MacAddress)},
        {Code::GetPanExcludeList, &Self::GetExcludeList},
        {Code::QueryOperationalStatus, &Self::QueryOperationalStatus},
        {Code::QueryCapabilityInfo, &Self::QueryCapabilityInfo},
        {Code::SetPanIPFilter, &Self::SetPanIPFilterRequest, sizeof(PAN_IP_FILTER)},

        // The other generations' codes reach the access point's exclusion list too.
        {Code::SetExcludeList114, &Self::SetExcludeList114},
        {Code::GetExcludeList, &Self::GetExcludeList},
    };
    return Serve(*this, kRoutes, request);
}

Reply CPelnoAdapter::SetPanParameters(const Request& request)
{
    return DriverOutcome(m_Driver.SetBytes(Oid::PanParameters, Clip(request.Data(), 0, kParametersSize)));
}

Reply CPelnoAdapter::DeauthPanDevice(const Request& request)
{
    return DriverOutcome(m_Driver.SetBytes(Oid::PanDeauthDevice, Clip(request.Data(), 0, kDeauthSize)));
}

Reply CPelnoAdapter::SendVendorCommand(const Request& request)
{
    return DriverOutcome(m_Driver.SetBytes(Oid::AddTrafficStream, Clip(request.Data(), 0, kVendorCommandSize)));
}

Reply CPelnoAdapter::SetPanExcludeList(const Request& request)
{
    constexpr size_t kPadding = 2;
    const uint32_t count = std::min(request.As<uint32_t>(), kMaxExcludedDevices);
    const auto addresses = Slice(request.Data(), sizeof(count), count * sizeof(MacAddress));
    if (!addresses)
        return Reply::Failure(Status::InvalidRequest);
    return DriverOutcome(m_Driver.SetBytes(Oid::PanSetExcludeList,
                                           WithEntries(AsBytes(count), *addresses, sizeof(MacAddress), kPadding)));
}

Reply CPelnoAdapter::SetExcludeList114(const Request&)
{
    return DriverOutcome(m_Driver.SetBytes(Oid::PanResetExcludeList, {}));
}

Reply CPelnoAdapter::RemoveDeviceFromExcludeList(const Request& request)
{
    return DriverOutcome(m_Driver.Set(Oid::PanRemoveExcludedDevice, request.As<MacAddress>()));
}

Reply CPelnoAdapter::GetExcludeList(const Request&)
{
    constexpr size_t kQuerySize = 112;
    const OidResult result = m_Driver.Query(Oid::PanExcludeList, kQuerySize);
    if (!result)
        return DriverFailure(result);
    auto list = result.As<PAN_EXCLUDE_LIST>();
    if (list.TotalCount > kMaxExcludedDevices)
        return Reply::Failure(Status::DriverDataOutOfRange);
    std::ranges::fill(std::span(list.Addresses).subspan(std::min(list.Count, kMaxExcludedDevices)), MacAddress{});
    return Reply::Value(list);
}

Reply CPelnoAdapter::QueryOperationalStatus(const Request&)
{
    constexpr size_t kHeadOffset = sizeof(uint32_t);
    const OidResult result = QueryReport(m_Driver, Oid::PanOperationalStatus, "OID_WIFI_PAN_QUERY_OPERATIONAL_STATUS");
    if (!result)
        return DriverFailure(result);
    auto head = result.As<PAN_OPERATIONAL_STATUS_REPLY>(kHeadOffset);
    head.State = ToClientKind(head.State);
    head.Reserved = 0;
    return AnswerWithReport(AsBytes(head), Clip(result.Received(), kHeadOffset + sizeof(head)));
}

Reply CPelnoAdapter::QueryCapabilityInfo(const Request&)
{
    const OidResult result = QueryReport(m_Driver, Oid::PanCapabilityInfo, "OID_WIFI_QUERY_CAPABILITY_INFO");
    if (!result)
        return DriverFailure(result);
    auto head = result.As<PAN_CAPABILITY_INFO_REPLY>();
    head.Mode = ToClientKind(head.Mode);
    return AnswerWithReport(AsBytes(head), Clip(result.Received(), sizeof(head)));
}

Reply CPelnoAdapter::SetPanIPFilterRequest(const Request& request)
{
    TRACE_INFO("CPelnoAdapter::SetPanIPFilter- entered...\r\n");
    const auto filter = request.As<PAN_IP_FILTER>();
    const auto addresses =
        Slice(request.Data(), sizeof(filter), std::min(filter.Count, kMaxFilterAddresses) * sizeof(uint32_t));
    if (!addresses)
        return Reply::Failure(Status::InvalidRequest);
    const OidResult result = SetPanIPFilter(filter.Enable != 0, filter.Flag != 0, *addresses);
    return result ? Reply::Unchanged(request).WithFlag(1) : DriverFailure(result);
}

OidResult CPelnoAdapter::SetPanIPFilter(bool enable, bool flag, ByteSpan addresses) const
{
    constexpr size_t kPadding = 3;
    const PAN_IP_FILTER filter{static_cast<uint32_t>(addresses.size()), enable, flag};
    TRACE_INFO(enable ? "CPelnoAdapter::SetPanIPFilter- Filter is being enabled...\r\n"
                      : "CPelnoAdapter::SetPanIPFilter- Filter is being disabled...\r\n");
    OidResult result =
        m_Driver.SetBytes(Oid::PanIpFilter, WithEntries(AsBytes(filter), addresses, sizeof(uint8_t), kPadding));
    TRACE_INFO(result ? "CPelnoAdapter::SetPanIPFilter- OID returned success...\r\n"
                      : "CPelnoAdapter::SetPanIPFilter- OID returned error...\r\n");
    return result;
}

// The profile says whether the devices are to be kept to the adapter's own subnet.
void CPelnoAdapter::ApplyLinkIpFilter()
{
    const TCPIP_SETTINGS settings = GetTcpipSettings();
    const auto address = ParseIpv4(TextOf(settings.IpAddress));
    const auto mask = ParseIpv4(TextOf(settings.SubnetMask));
    if (!address || !mask)
        return;
    TRACE_INFO("WifPelnoSetIpFilter - Got two IP entries\n");
    const bool enable = CWifiIHVProfileCrypt(*this)->ConnParam3656 != 0;
    SetPanIPFilter(enable, false, AsBytes(std::array{*address & *mask, *mask}));
}

} // namespace tavrix
