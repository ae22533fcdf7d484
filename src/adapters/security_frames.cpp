#include "adapters/basic_adapter.h"

#include "adapters/eapol.h"
#include "base/thread.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr DWORD kSendTimeoutMs = 5000;
// A service that never completes its sends must not make them pile up without end.
constexpr size_t kMaxSendsInFlight = 64;

} // namespace

DWORD CBasicAdapter::ReceiveSecurityPacket(ByteSpan frame)
{
    const auto type = EapolTypeOf(frame);
    if (!type || frame.size() > kMaxFrameSize)
        return ERROR_INVALID_PARAMETER;

    CAutoLock lock(m_csReceive);
    DWORD error = ERROR_SUCCESS;
    if (*type < EapolType::Key) {
        error = ForwardToSupplicant(frame, *type);
    } else if (*type != EapolType::Key) {
        return ERROR_SUCCESS;
    } else if (m_OneXState != OneXState::Authenticated) {
        // A key frame can overtake the supplicant's result; keep the latest until the plug-in has the keys.
        m_SavedKeyFrame = ToSecretBytes(frame);
    } else if (m_ReceiveEnabled) {
        TRACE_INFO("Fowarding 802.1X Packet (EAPOL_TYPE_KEY) to KMMDL");
        error = PluginHost().PostReceivedFrame(*this, frame);
    } else {
        TRACE_INFO("Receiver is disabled. Cannot receive the packet");
        return ERROR_INVALID_STATE;
    }

    if (error != ERROR_SUCCESS)
        TRACE_FAILURE("NelwaSvc: Error processing received .1X packet (0x%08lX)\n", error);
    return error;
}

DWORD CBasicAdapter::ForwardToSupplicant(ByteSpan frame, EapolType type)
{
    if (m_OneXState == OneXState::Authenticated && IsEapIdentityRequest(frame)) {
        TRACE_INFO("Detected session timeout - re-starting 802.1X Supplicant");
        StartOneX();
    }
    TRACE_INFO("Fowarding 802.1X Packet (type = %d) to EAPHost", ToNumber(type));
    SecretBytes eapol = ToSecretBytes(Clip(frame, kFrameHeaderSize));
    return CallService(g_Dot11ExtAPIs.Dot11ExtProcessSecurityPacket, static_cast<DWORD>(eapol.size()), eapol.data());
}

void CBasicAdapter::EnableReceiver(bool enable)
{
    CAutoLock lock(m_csReceive);
    m_ReceiveEnabled = enable;
    if (!enable)
        m_PacketList.RemoveAllPackets();
}

DWORD CBasicAdapter::SendDot1xSecurityPacket(ByteSpan frame)
{
    if (frame.empty() || frame.size() > kMaxFrameSize)
        return ERROR_INVALID_PARAMETER;

    CAutoLock lock(m_csSend);
    if (GetAssocContext().State == ConnectionStep::Stopped) {
        TRACE_FAILURE("NelwaSvc: SendDot1xSecurityPacket() Port is down. Can not send the packet\n");
        return ERROR_INVALID_STATE;
    }
    const DWORD error = SendKeptCopy(frame);
    if (error != ERROR_SUCCESS)
        TRACE_FAILURE("NelwaSvc: Failed to send packet. Error Code - %d\n", static_cast<int>(error));
    return error;
}

// The copy stays until the service has completed the send, which it also does after a result of 0 or a wait given up.
DWORD CBasicAdapter::SendKeptCopy(ByteSpan frame)
{
    DropCompleted(m_SendsInFlight);
    if (m_SendsInFlight.size() == kMaxSendsInFlight)
        return ERROR_BUSY;
    FrameSend& send = m_SendsInFlight.emplace_back(FrameSend{ToSecretBytes(frame)});

    const DWORD result = CallService(g_Dot11ExtAPIs.Dot11ExtSendPacket, static_cast<ULONG>(frame.size()),
                                     send.frame.data(), send.hSendComplete.Get());
    if (result == ERROR_IO_PENDING)
        return WaitForSend(send);
    if (result != ERROR_SUCCESS)
        m_SendsInFlight.pop_back();
    return result;
}

DWORD CBasicAdapter::WaitForSend(const FrameSend& send) const
{
    const HANDLE events[] = {send.hSendComplete.Get(), m_Retired.Get(), ShutdownEvent()};
    switch (WaitForMultipleObjects(std::size(events), events, FALSE, kSendTimeoutMs)) {
    case WAIT_OBJECT_0:
        TRACE_INFO("NelwaSvc: SendDot1xSecurityPacket() success");
        return ERROR_SUCCESS;
    case WAIT_TIMEOUT:
        return WAIT_TIMEOUT;
    default:
        return ERROR_OPERATION_ABORTED;
    }
}

std::optional<SecretBytes> ReaddressFrame(ByteSpan addressedFrame)
{
    const ByteSpan body = Clip(addressedFrame, sizeof(MacAddress));
    if (body.size() < kFrameHeaderSize + kEapolHeaderSize || body.size() > kMaxFrameSize)
        return std::nullopt;

    SecretBytes frame = ToSecretBytes(body);
    CopyBytes(frame, addressedFrame.first(sizeof(MacAddress)));
    // An EAPOL-Start has no code, and an EAP result no type.
    TRACE_INFO("NelwaSvc: Packet Code: %d, Packet Type: %d", ReadPadded<uint8_t>(frame, kEapCodeOffset),
               ReadPadded<uint8_t>(frame, kEapTypeOffset));
    return frame;
}

StepOutcome GetMSStatusFrom1XEvent(int status, int state)
{
    constexpr int kFailureStatuses[] = {101, 210, 211, 212, 213, 220, 300, 403};
    constexpr int kFailureStates[] = {1, 9, 10};
    constexpr int kAuthenticatedState = 7;

    TRACE_INFO("GetMSStatusFrom1XEvent Status - %d State - %d\n", status, state);
    if (state == kAuthenticatedState)
        return {};
    if (std::ranges::count(kFailureStatuses, status) != 0 || std::ranges::count(kFailureStates, state) != 0)
        return {ERROR_SUCCESS, L2_REASON_CODE_UNKNOWN};
    return {ERROR_NOT_FOUND, L2_REASON_CODE_SUCCESS};
}

} // namespace tavrix
