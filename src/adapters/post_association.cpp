#include "adapters/basic_adapter.h"

#include <wincrypt.h>

#include "base/byte_stream.h"
#include "base/scope_exit.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr StepOutcome kKeyExchangeFailed{1, L2_REASON_CODE_UNKNOWN};
constexpr DWORD kSupplicantFailed = 1;

// What the plug-ins get when the supplicant has authenticated; the two keys follow.
struct ONEX_KEY_RECORD {
    MacAddress PeerMac;
    uint16_t Reserved;
    uint32_t SendKeyLength;
    uint32_t ReceiveKeyLength;
};
static_assert(sizeof(ONEX_KEY_RECORD) == 16);

const char* TruthText(BOOL value)
{
    return value ? "TRUE" : "FALSE";
}

DWORD UnprotectKey(BYTE* key, DWORD size, SecretBytes& clearKey)
{
    DATA_BLOB input{size, key};
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        const DWORD error = GetLastError();
        return error != ERROR_SUCCESS ? error : ERROR_INVALID_DATA;
    }
    const LocalMemory<BYTE> memory(output.pbData);
    const MutableByteSpan bytes = WritableSpanOf(output.pbData, output.cbData);
    const ScopeExit wipe([&] { Wipe(bytes); });
    clearKey = ToSecretBytes(bytes);
    return ERROR_SUCCESS;
}

} // namespace

std::optional<MacAddress> CBasicAdapter::PeerOf(ByteSpan parameters)
{
    return ReadAt<MacAddress>(parameters, offsetof(DOT11_ASSOCIATION_COMPLETION_PARAMETERS, MacAddr));
}

AssociationContext CBasicAdapter::GetAssocContext() const
{
    CAutoLock lock(m_csPostAssoc);
    return m_AssocContext;
}

DWORD CBasicAdapter::PerformPostAssociate(HANDLE securitySession, const DOT11_PORT_STATE& port, ByteSpan parameters)
{
    const auto peer = PeerOf(parameters);
    if (!peer)
        return ERROR_INVALID_PARAMETER;
    TRACE_INFO("NelwaSvc: Post State - Controlled:%s Authorized:%s\n", TruthText(port.bPortControlled),
               TruthText(port.bPortAuthorized));
    TRACE_INFO("NelwaSvc: Mac in Association Completion Params - %02x:%02x:%02x:%02x:%02x:%02x\n", MAC_OCTETS(*peer));
    BeginPostAssociation(securitySession, *peer);

    if (port.bPortAuthorized) {
        TRACE_INFO("No authentication needed");
        return CompleteInHandler({});
    }
    return AwaitKeyExchange(SupplicantUse::StartIfIdle);
}

void CBasicAdapter::BeginPostAssociation(HANDLE securitySession, const MacAddress& peer)
{
    {
        CAutoLock lock(m_csPostAssoc);
        m_AssocContext.State = ConnectionStep::PostAssociation;
        m_AssocContext.hSecuritySession = securitySession;
        m_AssocContext.PeerMac = peer;
        m_AssocContext.PostAssocCompleted = false;
        m_PostAssocPending = false;
        m_PostAssocDecided = false;
        m_NewAssociationBegun = false;
        m_LastStepEnded = false;
    }
    PulseGlobalEvent("Global\\OLVAST_ASSOC_COMP_EVENT", EventBit::LinkUp);
    PulseProviderEvent(ProviderEvent::AssociationComplete);
}

DWORD CBasicAdapter::AwaitKeyExchange(SupplicantUse supplicant)
{
    std::optional<StepOutcome> early;
    {
        // A result or a reset may have come since the step began.
        CAutoLock lock(m_csPostAssoc);
        if (m_AssocContext.PostAssocCompleted)
            return ERROR_SUCCESS;
        if (m_AssocContext.State != ConnectionStep::PostAssociation)
            return ERROR_CANCELLED;
        early = std::exchange(m_DeferredKeyResult, std::nullopt);
        m_PostAssocDecided = true;
        if (!early && (supplicant == SupplicantUse::Never || m_OneXState != OneXState::NotStarted)) {
            m_PostAssocPending = true;
            TRACE_INFO("Deferring PostAssocComp until KeyExchangeResult from KMMDL");
            return ERROR_SUCCESS;
        }
    }
    if (!early)
        return StartOneX();
    TRACE_INFO("Invoking deferred PostAssocComp");
    return CompleteInHandler(*early);
}

DWORD CBasicAdapter::CompletePostAssociation(DWORD result, DWORD reason)
{
    const auto session = ClaimLiveSession();
    return session ? ReportPostAssociation(*session, {result, reason}) : ERROR_SUCCESS;
}

// A step that a reset has overtaken without completing it is refused, and so is owed no completion.
DWORD CBasicAdapter::CompleteInHandler(StepOutcome outcome)
{
    if (const auto session = ClaimLiveSession())
        return ReportPostAssociation(*session, outcome);
    return GetAssocContext().PostAssocCompleted ? ERROR_SUCCESS : ERROR_CANCELLED;
}

// Nothing before post-association, and after a stop or a reset: the service then has no session to complete.
std::optional<AssociationContext> CBasicAdapter::ClaimLiveSession()
{
    CAutoLock lock(m_csPostAssoc);
    if (m_AssocContext.State != ConnectionStep::PostAssociation)
        return std::nullopt;
    m_AssocContext.PostAssocCompleted = true;
    m_PostAssocPending = false;
    // A result that came while the step was deciding was this step's, and waits for no later one.
    m_DeferredKeyResult.reset();
    return m_AssocContext;
}

DWORD CBasicAdapter::ReportPostAssociation(AssociationContext session, StepOutcome outcome) const
{
    TRACE_INFO("Invoking Dot11ExtPostAssociateCompletion (Result = %lX, Reason = %lX)", outcome.result, outcome.reason);
    const DWORD error =
        CallService(g_Dot11ExtAPIs.Dot11ExtPostAssociateCompletion, session.hSecuritySession,
                    reinterpret_cast<DOT11_MAC_ADDRESS*>(session.PeerMac.data()), outcome.reason, outcome.result);
    if (error != ERROR_SUCCESS)
        TRACE_FAILURE("NelwaSvc: Dot11ExtPostAssociateCompletion Failed (ErrCode = 0x%08lX", error);
    return error;
}

DWORD CBasicAdapter::StartOneX()
{
    {
        // Started after a reset or once a new connection has begun, the supplicant would pass for the next one's.
        CAutoLock lock(m_csPostAssoc);
        if (m_AssocContext.State == ConnectionStep::Idle || m_LastStepEnded)
            return ERROR_CANCELLED;
        m_OneXState = OneXState::Started;
    }
    const DWORD error = CallService(g_Dot11ExtAPIs.Dot11ExtStartOneX, nullptr);
    if (error != ERROR_SUCCESS) {
        TRACE_FAILURE("NelwaSvc: Dot11ExtStartOneX Failed (0x%08lX)", error);
        m_OneXState = OneXState::NotStarted;
    }
    return error;
}

DWORD CBasicAdapter::OnexIndicateResult(DOT11_MSONEX_RESULT result, const DOT11_MSONEX_RESULT_PARAMS* parameters)
{
    if (!parameters)
        return ERROR_BAD_ARGUMENTS;

    switch (result) {
    case DOT11_MSONEX_SUCCESS:
        TRACE_INFO("Received DOT11_MSONEX_SUCCESS");
        return OnSupplicantSuccess(*parameters);
    case DOT11_MSONEX_FAILURE:
        TRACE_INFO("Received DOT11_MSONEX_FAILURE (Dot11OnexAuthStatus: %d, Dot11OneXReasonCode: %d)",
                   static_cast<int>(parameters->Dot11OnexAuthStatus),
                   static_cast<int>(parameters->Dot11OneXReasonCode));
        return OnSupplicantFailure(parameters->Dot11OneXReasonCode);
    case DOT11_MSONEX_IN_PROGRESS:
        TRACE_INFO("Received DOT11_MSONEX_IN_PROGRESS");
        return ERROR_SUCCESS;
    }
    TRACE_INFO("Received unknown DOT11_MSONEX_RESULT (%d) - IGNORED", static_cast<int>(result));
    return ERROR_SUCCESS;
}

// Under m_csPostAssoc. The supplicant of this connection has at most one result for each start: any other is stale or
// stray, and the step does not wait for it.
bool CBasicAdapter::TakeSupplicantResult(OneXState next)
{
    if (m_OneXState != OneXState::Started) {
        TRACE_INFO("Dropping the supplicant's result: no supplicant that this connection started waits for one");
        return false;
    }
    m_OneXState = next;
    return true;
}

DWORD CBasicAdapter::OnSupplicantFailure(DWORD reason)
{
    std::optional<AssociationContext> session;
    {
        // In one step: a reset in between would find no supplicant to cancel, and leave no session to fail.
        CAutoLock lock(m_csPostAssoc);
        if (!TakeSupplicantResult(OneXState::NotStarted))
            return ERROR_SUCCESS;
        session = ClaimLiveSession();
    }
    return session ? ReportPostAssociation(*session, {kSupplicantFailed, ReasonFor(kSupplicantFailed, reason)})
                   : ERROR_SUCCESS;
}

DWORD CBasicAdapter::OnSupplicantSuccess(const DOT11_MSONEX_RESULT_PARAMS& parameters)
{
    if (!parameters.pbMPPESendKey || !parameters.pbMPPERecvKey) {
        TRACE_FAILURE("NelwaSvc: Missing MPPE key(s) during DOT11_MSONEX_SUCCESS\n");
        return ERROR_BAD_ARGUMENTS;
    }
    SecretBytes sendKey;
    SecretBytes receiveKey;
    if (const DWORD error = UnprotectKey(parameters.pbMPPESendKey, parameters.dwMPPESendKeyLen, sendKey)) {
        TRACE_FAILURE("NelwaSvc: Error decrypting MPPE Send Key (0x%08lX)\n", error);
        return error;
    }
    if (const DWORD error = UnprotectKey(parameters.pbMPPERecvKey, parameters.dwMPPERecvKeyLen, receiveKey)) {
        TRACE_FAILURE("NelwaSvc: Error decrypting MPPE Receive Key (0x%08lX)\n", error);
        return error;
    }
    return HandOverKeys(sendKey, receiveKey);
}

DWORD CBasicAdapter::HandOverKeys(ByteSpan sendKey, ByteSpan receiveKey)
{
    ONEX_KEY_RECORD head{{}, 0, static_cast<uint32_t>(sendKey.size()), static_cast<uint32_t>(receiveKey.size())};

    // Frames wait meanwhile, so that none reaches the plug-in ahead of the keys.
    CAutoLock receiving(m_csReceive);
    {
        CAutoLock lock(m_csPostAssoc);
        // Keys that a reset or a new connection has overtaken belong to neither.
        if (!TakeSupplicantResult(OneXState::Authenticated))
            return ERROR_SUCCESS;
        m_PostAssocPending = true;
        head.PeerMac = m_AssocContext.PeerMac;
    }

    ByteWriter record;
    record.Write(head).WriteBytes(sendKey).WriteBytes(receiveKey);
    if (const HRESULT result = SendEventMsgToKmmdl(kMessageOneXAuthenticated, record.Written()))
        return result;

    const SecretBytes savedFrame = std::exchange(m_SavedKeyFrame, {});
    if (savedFrame.empty())
        return ERROR_SUCCESS;
    TRACE_INFO("Processing previously saved 802.1X Packet (EAPOL_TYPE_KEY)");
    return ReceiveSecurityPacket(savedFrame);
}

HRESULT CBasicAdapter::IndicateKeyExchangeResult(KeyExchangeResult result)
{
    switch (result) {
    case KeyExchangeResult::eKmmdlXchgIncomplete:
        TRACE_INFO("Handling eKmmdlXchgIncomplete");
        return StartOneX();
    case KeyExchangeResult::eKmmdlXchgSuccess:
        TRACE_INFO("Handling eKmmdlXchgSuccess");
        return FinishKeyExchange({});
    case KeyExchangeResult::eKmmdlXchgFailure:
        TRACE_FAILURE("Handling eKmmdlXchgFailure");
        return FinishKeyExchange(kKeyExchangeFailed);
    }
    TRACE_INFO("Invalid result %d", static_cast<int>(result));
    return E_INVALIDARG;
}

DWORD CBasicAdapter::FinishKeyExchange(StepOutcome outcome)
{
    AssociationContext session;
    {
        CAutoLock lock(m_csPostAssoc);
        if (m_LastStepEnded) {
            TRACE_INFO("Dropping the key-exchange result: its connection has ended");
            return ERROR_SUCCESS;
        }
        const bool live = m_AssocContext.State == ConnectionStep::PostAssociation;
        const bool awaited = std::exchange(m_PostAssocPending, false);
        // Once a roam or an association has begun, the result is the next access point's, even before the old step
        // has been stopped.
        if (live && !awaited && (m_AssocContext.PostAssocCompleted || m_PostAssocDecided) && !m_NewAssociationBegun) {
            // It belongs to this step's access point, which has no use for it, and must not decide the next one.
            TRACE_INFO("Dropping the key-exchange result: post-association does not wait for it");
            return ERROR_SUCCESS;
        }
        if (!live || !awaited) {
            TRACE_INFO("Deferring PostAssocComp until PerformPostAssoc");
            m_DeferredKeyResult = outcome;
            return ERROR_SUCCESS;
        }
        m_AssocContext.PostAssocCompleted = true;
        session = m_AssocContext;
    }
    if (outcome.result == ERROR_SUCCESS)
        TRACE_INFO("Notifying OS of successful post association.");
    return ReportPostAssociation(session, outcome);
}

DWORD CBasicAdapter::StopPostAssociate(const MacAddress&, uint32_t associationStatus)
{
    TRACE_INFO("NelwaSvc: CBasicAdapter::StopPostAssociate Reason Code - %d\n", static_cast<int>(associationStatus));
    DropSavedKeyFrame();
    // A waiting key result and the supplicant's state stay: a roam goes on with them.
    CAutoLock lock(m_csPostAssoc);
    m_PostAssocPending = false;
    m_AssocContext.State = ConnectionStep::Stopped;
    return ERROR_SUCCESS;
}

DWORD CBasicAdapter::AdapterReset()
{
    try {
        ResetConnection();
    } catch (...) {
        TRACE_FAILURE("NelwaSvc: Adapter reset - Exception\n");
    }
    TRACE_INFO("NelwaSvc: Adapter reset Done");
    return ERROR_SUCCESS;
}

void CBasicAdapter::ResetConnection()
{
    DropSavedKeyFrame();
    AssociationContext session;
    bool supplicantWasRunning = false;
    {
        CAutoLock lock(m_csPostAssoc);
        session = m_AssocContext;
        supplicantWasRunning = m_OneXState.exchange(OneXState::NotStarted) == OneXState::Started;
        m_DeferredKeyResult.reset();
        m_PostAssocPending = false;
        m_NewAssociationBegun = false;
        m_AssocContext.State = ConnectionStep::Idle;
        m_AssocContext.SetPreAssocOutcome(kPreAssociationCancelled);
        m_AssocContext.PostAssocCompleted |= supplicantWasRunning;
    }
    m_UIRequests.CancelAll();
    StopKeyExchangeSession();

    if (!supplicantWasRunning)
        return;
    CallService(g_Dot11ExtAPIs.Dot11ExtStopOneX);
    if (session.State == ConnectionStep::PostAssociation && !session.PostAssocCompleted)
        ReportPostAssociation(session, kPostAssociationCancelled);
}

void CBasicAdapter::NoteNewAssociation()
{
    CAutoLock lock(m_csPostAssoc);
    m_NewAssociationBegun = true;
}

// The frame came from the access point that the step was with; the next one must not be taken to have sent it.
void CBasicAdapter::DropSavedKeyFrame()
{
    CAutoLock receiving(m_csReceive);
    m_SavedKeyFrame = SecretBytes();
}

} // namespace tavrix
