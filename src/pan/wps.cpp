// Wi-Fi Protected Setup: the simple-config plug-in as a group owner's registrar and as a client's enrollee.

#include "pan/pelno_adapter.h"

#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

using Wsc = CKmmdlWscPluginIf;

struct PAN_WPS_START_CONTEXT {
    uint32_t Size;
    uint32_t Version;
    uint8_t Reserved1[32];
    MacAddress bySrcMacAddr;
    MacAddress byDestMacAddr;
    uint32_t Reserved2;
    WpsPin Pin;
    uint8_t Reserved3[788]; // Ends the PIN as a text.
    PasswordId Method;
};
static_assert(sizeof(PAN_WPS_START_CONTEXT) == Wsc::kStartContextSize);
static_assert(offsetof(PAN_WPS_START_CONTEXT, bySrcMacAddr) == 40 && offsetof(PAN_WPS_START_CONTEXT, Pin) == 56);

// Without a peer, as a registrar takes it.
Wiped<PAN_WPS_START_CONTEXT> StartContextFor(const MacAddress& adapter, const PAN_WPS_METHOD& method)
{
    Wiped<PAN_WPS_START_CONTEXT> context;
    context->Size = sizeof(*context);
    context->Version = 1;
    context->bySrcMacAddr = adapter;
    if (method.Method == PasswordId::PushButton)
        context->Method = PasswordId::PushButton;
    else
        context->Pin = method.Pin;
    return context;
}

} // namespace

Reply CPelnoAdapter::GetCurrentEnrollee(const Request&)
{
    TRACE_INFO("CBasicAdapter::GetCurrentEnrollee");
    const auto wsc = WscPlugin();
    SecretBytes enrollee(Wsc::kEnrolleeSize);
    return wsc && wsc->GetCurrentEnrollee(enrollee.data()) == S_OK ? Reply::Success(enrollee)
                                                                   : Reply::Failure(Status::GeneralFailure);
}

Reply CPelnoAdapter::CancelWSCRegistration(const Request&)
{
    TRACE_INFO("CBasicAdapter::CancelWSCRegistration");
    const auto wsc = WscPlugin();
    return Reply::SuccessIf(wsc && wsc->CancelRegistration() == S_OK);
}

Reply CPelnoAdapter::SetWscPluginFlag(const Request& request)
{
    const auto wsc = WscPlugin();
    const bool on = request.Code() == RequestCode::SetWscPluginFlagOn;
    // The plug-in is told no length, so it gets all the bytes that a request can have.
    return Reply::SuccessIf(wsc && wsc->SetRequestFlag(ToSecretBytes(request.DataArea()).data(), on) == S_OK);
}

// Not bound to the negotiated peer's address: a peer may join from another interface address than its device's.
bool CPelnoAdapter::StartWPSRegistrarRegistration()
{
    TRACE_INFO("WIFI_EVENT_PAN_CLIENT_JOINED: We will need to start WPS Registrar Registration");
    // An empty PIN would let the plug-in give the key to whoever joined.
    if (m_wpsMethod->Method != PasswordId::PushButton && !HasPin(*m_wpsMethod)) {
        TRACE_FAILURE("WIFI_EVENT_PAN_CLIENT_JOINED: No PIN was given for the negotiation, no registrar is started");
        return false;
    }
    const auto wsc = WscPlugin();
    if (!wsc)
        return true;
    wsc->SetRegistrarConfigData(&*CopyCurrentProfile());
    TRACE_INFO("WIFI_EVENT_PAN_CLIENT_JOINED: SetRegistrarConfigData");

    if (OpenWscSession(*wsc)) {
        TRACE_INFO("WIFI_EVENT_PAN_CLIENT_JOINED: Successfully start session");
        if (wsc->StartRegistration(&*StartContextFor(m_Record.mac, *m_wpsMethod)) == S_OK) {
            TRACE_INFO("WIFI_EVENT_PAN_CLIENT_JOINED: Successfully start Registrar Registration");
            m_P2pState = P2pConnectionState::RegistrarRunning;
            return true;
        }
    }
    wsc->CancelRegistration();
    return true;
}

void CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded()
{
    TRACE_INFO("CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded - We need to start WPS Enrollee Registration");
    const auto wsc = WscPlugin();
    if (!wsc)
        return;
    TRACE_INFO("CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded - Enable correct module - enrollee");
    ActivatePlugin(KmmdlPluginId::eKmmdlWsc,
                   "CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded - Activating WPS plugin",
                   "CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded - NOT activating WPS plugin\r\n");
    wsc->EnableModule(Wsc::kEnrolleeModule, true);

    auto context = StartContextFor(m_Record.mac, *m_wpsMethod);
    context->byDestMacAddr = m_wpsMethod->DestMACAddress;
    TraceMacAddress(context->bySrcMacAddr,
                    "CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded - stStartContext.bySrcMacAddr");
    TraceMacAddress(context->byDestMacAddr,
                    "CPelnoAdapter::StartWPSEnrolleeRegistrationIfNeeded - stStartContext.byDestMacAddr");

    TRACE_INFO("StartWPSEnrolleeRegistrationIfNeeded - Start enrollee  session");
    if (!OpenWscSession(*wsc))
        wsc->StopRegistration();
    TRACE_INFO("StartWPSEnrolleeRegistrationIfNeeded - Start enrollee  Registration");
    if (wsc->StartRegistration(&*context) != S_OK)
        wsc->StopRegistration();
}

} // namespace tavrix
