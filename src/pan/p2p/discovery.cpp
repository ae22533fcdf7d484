#include "pan/pelno_adapter.h"

#include "adapters/scan/elements.h"
#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

// True when the element names the adapter, which other programs are then told.
bool PublishIfNamed(const MacAddress& adapter, const MacAddress& device, ByteSpan element)
{
    WpsDetails details;
    ParseWPSIE(Clip(element, kElementHeaderSize), adapter, details);
    if (!details.namesAdapter)
        return false;

    PAN_NAMED_BY_PEER_RECORD record{};
    CopyText(record.DeviceName, TextOf(details.deviceName));
    record.Peer = device;
    // The item's bytes go out in the order they came in, as those of a probe request do.
    CopyBytes(record.ItemValue, ByteWriter().WriteU16Be(details.valueA).Written());
    CopyBytes(record.ItemTail, ByteWriter().WriteU16Be(details.valueB).Written());
    record.DetailKind = kWpsNamingEventKind;
    record.DetailSize = 1;
    PulseTavrixNelwaEvent(adapter, ProviderEvent::P2pPeerNamesAdapter, AsBytes(record));
    return true;
}

PAN_P2P_DEVICE_RECORD RecordOf(const PAN_CONNECTED_DEVICE_ENTRY& client)
{
    PAN_P2P_DEVICE_RECORD record{};
    record.DeviceAddress = client.DeviceAddress;
    record.InterfaceAddress = client.InterfaceAddress;
    record.Role = P2pRole(ToNumber(client.Information));
    record.Category = client.Category;
    record.SubCategory = client.SubCategory;
    CopyText(record.DeviceName, TextOf(client.DeviceName));
    record.ConfigMethods = client.ConfigMethods;
    record.SecondaryTypes = client.SecondaryTypes;
    record.Connected = true;
    record.DriverWord = client.WordA;
    return record;
}

} // namespace

Reply CPelnoAdapter::ActivateP2pRequest(const Request&)
{
    return Reply::Of(OidP2pStartDevice());
}

Reply CPelnoAdapter::GetP2pDiscoveryList(const Request&)
{
    if (m_DiscoveryList.IsCopyInProgress()) {
        TRACE_INFO("CPelnoAdapter::GetP2pDiscoveryList - Currently processing, skipping to data copy...\r\n");
        return Reply::Success(m_DiscoveryList.NextPiece());
    }
    try {
        return BuildDiscoveryList();
    } catch (...) {
        TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - Caught an exception!!!\r\n");
        m_DiscoveryList.Clear();
        return Reply::Failure(Status::InvalidParameter);
    }
}

// Answers with the new list's first piece.
Reply CPelnoAdapter::BuildDiscoveryList()
{
    Bytes discovered;
    if (const Status status = OidP2pQueryDeviceList(discovered); status != Status::Success) {
        TRACE_SEVERE("GetP2pDiscoveryList before - OidP2pQueryDeviceList failed with error %lu\r\n", ULong(status));
        return Reply::Failure(status);
    }
    if (!m_DiscoveryList.StartOver())
        return Reply::Failure(Status::ListNotAllocated);
    const auto outcome =
        m_DiscoveryList.AddDiscoveredDevices(discovered, m_FrameCache, std::bind_front(PublishIfNamed, m_Record.mac));
    AddOwnClientsToDiscoveryList();

    Reply reply = Reply::Success(m_DiscoveryList.NextPiece());
    if (outcome == DiscoveryList::Outcome::DeviceWithoutWps)
        return std::move(reply).WithFlag(0).WithStatus(Status::DriverDataOutOfRange);
    return reply;
}

void CPelnoAdapter::AddOwnClientsToDiscoveryList()
{
    Bytes driverList;
    if (const Status status = OidQueryDeviceList(driverList); status != Status::Success) {
        TRACE_FAILURE("CPelnoAdapter::GetP2pDiscoveryList - OidQueryDeviceList failed with %lu\r\n", ULong(status));
        return;
    }
    if (m_LocalP2pMode != P2pRole::GroupOwner)
        return;
    const auto clients = GetConnectedDeviceList(driverList);
    if (!clients) {
        TRACE_SEVERE("CPelnoAdapter::GetP2pDiscoveryList - GetConnectedDeviceList failed\r\n");
        return;
    }
    for (const PAN_CONNECTED_DEVICE_ENTRY& client : clients->Used()) {
        PAN_P2P_DEVICE_RECORD record = RecordOf(client);
        record.GroupOwnerAddress = m_Record.mac;
        CopyText(record.GroupSsid, m_GroupSsid);
        m_DiscoveryList.Add(record);
    }
}

} // namespace tavrix
