#include "base/byte_stream.h"
#include "platform/ether_types.h"
#include "security/plugins/adapter_entry.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr size_t kDumpLineSize = 16;

// A key frame is dumped up to its replay counter. What follows lets a reader of the trace guess at the passphrase.
ByteSpan TraceablePart(ByteSpan frame)
{
    constexpr uint8_t kKeyFrame = 3;
    constexpr size_t kEtherTypeToType = 3;
    constexpr size_t kEtherTypeToNonce = 19;

    // A station's frame begins with one address, the access point's with two.
    for (const size_t etherType : {sizeof(MacAddress), 2 * sizeof(MacAddress)}) {
        if (ByteReader(Clip(frame, etherType)).ReadU16Be() == kEtherTypeEapol &&
            ReadAt<uint8_t>(frame, etherType + kEtherTypeToType) == kKeyFrame)
            return Clip(frame, 0, etherType + kEtherTypeToNonce);
    }
    return frame;
}

template <typename Handler>
std::unique_ptr<KmmdlEvtMsgIf> Make(const char* name, KmmdlEvent event, EventPriority priority)
{
    return std::make_unique<Handler>(name, event, priority);
}

// Anyone in radio range can send what the copies and frames carry. A client's arrival starts its key exchange as its
// frames do.
constexpr struct {
    const char* name;
    KmmdlEvent event;
    EventPriority priority;
    decltype(&Make<KmmdlEvtMsgIf>) make = Make<KmmdlEvtMsgIf>;
} kEvents[] = {
    {kMessageUserInterface, KmmdlEvent::UserInterface, EventPriority::Kept, Make<KmmdlEvtLinkUsrIf>},
    {kMessageLinkUp, KmmdlEvent::LinkUp, EventPriority::Kept, Make<KmmdlEvtMsgLinkUP>},
    {kMessageLinkDown, KmmdlEvent::LinkDown, EventPriority::Kept},
    {kMessageProfileFailure, KmmdlEvent::ProfileFailure, EventPriority::Kept},
    {kMessageMicFailure, KmmdlEvent::MicFailure, EventPriority::Kept},
    {kMessageStartDhcpServer, KmmdlEvent::StartDhcpServer, EventPriority::Kept},
    {kMessagePacketReceived, KmmdlEvent::PacketReceived, EventPriority::Frame, Make<KmmdlEvtMsgReceivePacket>},
    {kMessagePmkidCandidates, KmmdlEvent::PmkidCandidates, EventPriority::Kept},
    {kMessageOneXAuthenticated, KmmdlEvent::OneXAuthenticated, EventPriority::Kept},
    {kMessageNicNotification, KmmdlEvent::NicNotification, EventPriority::Copy},
    {kMessageProbeRequestReceived, KmmdlEvent::ProbeRequestReceived, EventPriority::Copy},
    {kMessagePanClientJoined, KmmdlEvent::PanClientJoined, EventPriority::Frame},
};

} // namespace

void Kmmdl::InitKmmdlEventMessages()
{
    for (const auto& [name, event, priority, make] : kEvents) {
        if (auto handler = make(name, event, priority); handler->MessageId() != 0)
            m_EventMessages.push_back(std::move(handler));
    }
}

std::optional<UINT> Kmmdl::GetKmmdlMessageIdByName(std::string_view name) const
{
    const auto found = std::ranges::find(m_EventMessages, name, &KmmdlEvtMsgIf::Name);
    return found != m_EventMessages.end() ? std::optional((*found)->MessageId()) : std::nullopt;
}

const KmmdlEvtMsgIf* Kmmdl::FindKmmdlEventMessage(UINT message) const
{
    const auto found = std::ranges::find(m_EventMessages, message, &KmmdlEvtMsgIf::MessageId);
    return found != m_EventMessages.end() ? found->get() : nullptr;
}

HRESULT Kmmdl::PostEvent(const PluginAdapter& adapter, std::string_view name, ByteSpan data)
{
    return PostByName(adapter, name, data, {});
}

HRESULT Kmmdl::PostReceivedFrame(const PluginAdapter& adapter, ByteSpan frame)
{
    return PostByName(adapter, kMessagePacketReceived, {}, frame);
}

HRESULT Kmmdl::PostByName(const PluginAdapter& adapter, std::string_view name, ByteSpan data, ByteSpan frame)
{
    const auto message = GetKmmdlMessageIdByName(name);
    if (!message)
        return E_INVALIDARG;
    try {
        const auto entry = GetAdapterEntry(adapter);
        const uint32_t session = entry ? entry->Session() : 0;
        PostKmmdlEventMessage(*message, {entry, session, ToSecretBytes(data), ToSecretBytes(frame)});
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

bool Kmmdl::PostKmmdlEventMessage(UINT message, KmmdlEventRecord record)
{
    const auto run = CurrentRun();
    const KmmdlEvtMsgIf* const handler = FindKmmdlEventMessage(message);
    return run && handler && run->events.Post(message, handler->Priority(), std::move(record));
}

void Kmmdl::EndSession(const PluginAdapter& adapter)
{
    if (const auto entry = GetAdapterEntry(adapter))
        entry->EndSession();
}

void Kmmdl::DispatchKmmdlEventMessage(UINT message, KmmdlEventRecord record)
try {
    // Its session may have ended after the queue was last swept.
    if (const auto entry = record.adapter.lock(); entry && !entry->InSession(record.session)) {
        TRACE_INFO("DispatchKmmdlEventMessage- Dropping an event of an ended session\n");
        return;
    }
    FindKmmdlEventMessage(message)->Handle(*this, std::move(record));
} catch (...) {
    // Only this event is lost. Without the host thread no key exchange could ever end again.
    TRACE_FAILURE("DispatchKmmdlEventMessage- Unknown Exception\n");
}

std::shared_ptr<CKmmdlPluginIf> Kmmdl::CallOriginator(const CKmmdlPluginIf* originator) const
{
    for (const auto& entry : Adapters()) {
        for (const KmmdlPluginId id : entry->PluginIds()) {
            if (auto plugin = entry->CallPlugin(id); plugin && plugin.get() == originator)
                return plugin;
        }
    }
    return nullptr;
}

HRESULT Kmmdl::SavePendingPacket(AdapterEntry& entry, SecretBytes frame)
{
    TRACE_INFO("Kmmdl::SavePendingPacket entered...\r\n");
    if (frame.empty()) {
        TRACE_FAILURE("Kmmdl::SavePendingPacket - pPacket is NULL!\r\n");
        return E_INVALIDARG;
    }
    TRACE_INFO("Kmmdl::SavePendingPacket - packet size: %lu", static_cast<ULONG>(frame.size()));
    const ByteSpan dumped = TraceablePart(frame);
    for (unsigned offset = 0; m_TraceSwitch.IsEnabled() && offset < dumped.size(); offset += kDumpLineSize) {
        const std::string line = ToHex(Clip(dumped, offset, kDumpLineSize), " ");
        TRACE_INFO("[%s] %08X: %s ", m_TraceSwitch.Name().c_str(), offset, line.c_str());
    }
    entry.Packet().Offer(entry, std::move(frame));
    return S_OK;
}

} // namespace tavrix
