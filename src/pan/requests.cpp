// Where a client's request enters: the few that belong to no topic, then each topic's table.

#include "pan/pelno_adapter.h"

#include "adapters/route.h"

namespace tavrix {
namespace {

constexpr size_t kPlaceholderRequestSize = 108;

} // namespace

Reply CPelnoAdapter::HandleRequest(const Request& request)
{
    EndGroupThatAResetEnded();
    using Code = RequestCode;
    using Self = CPelnoAdapter;
    static constexpr Route<Self> kRoutes[] = {
        {Code::GetPanDeviceList, &Self::GetPanDeviceList},
        {Code::GetPelnoConnectedDeviceList, &Self::GetPelnoConnectedDeviceList},
        {Code::GetCurrentEnrollee, &Self::GetCurrentEnrollee},
        {Code::CancelWSCRegistration, &Self::CancelWSCRegistration},
        {Code::SetWscPluginFlagOn, &Self::SetWscPluginFlag},
        {Code::SetWscPluginFlagOff, &Self::SetWscPluginFlag},
        {Code::GetCurrentProfile, &Self::GetCurrentProfile},
        {Code::GetPlaceholderData, &Self::GetPlaceholderData, kPlaceholderRequestSize},
        {Code::CompleteRequestOnly, &Self::CompleteRequestOnly},
    };

    auto reply = Serve(*this, kRoutes, request);
    if (!reply)
        reply = ServeDriverRequest(request);
    if (!reply)
        reply = ServeP2pRequest(request);
    if (!reply)
        reply = ServeIpRequest(request);
    return reply ? std::move(*reply) : CCyrrelAdapter::HandleRequest(request);
}

// With its keys: the maker's programs show the access point's passphrase.
Reply CPelnoAdapter::GetCurrentProfile(const Request&)
{
    return Reply::Value(*CWifiIHVProfileCrypt(*this));
}

Reply CPelnoAdapter::GetPlaceholderData(const Request&)
{
    constexpr uint8_t kPlaceholder[] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
    return Reply::Success(kPlaceholder);
}

Reply CPelnoAdapter::CompleteRequestOnly(const Request& request)
{
    return Reply::Success(request.Data()).WithFlag(request.Flag()).WithStatus(request.StatusWord());
}

} // namespace tavrix
