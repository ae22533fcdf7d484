#pragma once

#include "base/byte_stream.h"
#include "base/bytes.h"

namespace tavrix {

// The one vocabulary of every event source. A driver's indication keeps its own code, and the class that serves it
// names that code as a constant of this type.
enum class EventCode : uint16_t {
    None = 0,
    ConnectionAttemptFailed = 0x0001,
    ProfileFailed2 = 0x0002,
    ProfileFailed4 = 0x0004,
    MicFailure = 9,
    PmkidCandidates = 10,
    ConnectionEventLog = 53,
    LinkUp = 0x0100,
    AssociationStart = 0x0101,
    RoamStart = 0x0102,
    RoamEnd = 0x0103,
    DisassociationStart = 0x0104,
    ConnectionStart = 0x0105,
    ConnectionEnd = 0x0106,
    ConnectionSuccess = 0x0107,
    HostedNetworkState = 0x0108,
    HostedNetworkPeerState = 0x0109,
    HostedNetworkRadioState = 0x010A,
    NetworkCategoryChanged = 0x010B,
    LinkDown = 0x0200,
    Bind = 0x0400,
    Unbind = 0x0800,
    Resume = 0x1000,
    Suspend = 0x2000,
    PowerSourceChanged = 0x3000,
    Logoff = 0x4000,
    RadioToggle = 0x5000,
    Registration = 0x6000,
    AdapterState = 0x7000,
    StartScan = 0x8000,
    EndScan = 0x9000,

    // The voice indications, which are never published to other processes.
    NmprStatistics = 25,
    NmprClockSync = 32,
    SnifferStatistics = 33,
    DlsConfirm = 34,
    DlsTeardownConfirm = 35,
    DlsDirect = 36,
    AddTs = 0xFA03,
    DelTs = 0xFA04,
    QosStatistics = 0xFA05,
};

// The head of an indication record, from the driver or to a plug-in; its data follows.
struct INDICATION_HEADER {
    EventCode Code;
    uint16_t Length;
};
static_assert(sizeof(INDICATION_HEADER) == 4);

// An event on its way to the adapters. The data is borrowed for the call, and is empty for most events that do not
// come from the driver.
struct AdapterEvent {
    EventCode code = EventCode::None;
    ByteSpan data = {};
    bool fromDriver = false; // Tells the driver's code from the service's where the two overlap.
};

// Nothing when the record is shorter than its header or than its own length field.
inline std::optional<AdapterEvent> ReadIndication(ByteSpan record)
{
    ByteReader reader(record);
    const auto header = reader.Read<INDICATION_HEADER>();
    const auto data = header ? reader.ReadBytes(header->Length) : std::nullopt;
    if (!data)
        return std::nullopt;
    return AdapterEvent{header->Code, *data, true};
}

// The event as an indication record; nothing when its data is too long for the length field.
inline std::optional<SecretBytes> WriteIndication(const AdapterEvent& event)
{
    if (event.data.size() > UINT16_MAX)
        return std::nullopt;
    const INDICATION_HEADER header{event.code, static_cast<uint16_t>(event.data.size())};
    return ToSecretBytes(ByteWriter().Write(header).WriteBytes(event.data).Written());
}

} // namespace tavrix
