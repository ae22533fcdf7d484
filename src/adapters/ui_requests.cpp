#include "adapters/ui_requests.h"

#include "adapters/basic_adapter.h"
#include "base/trace.h"
#include "platform/console_user.h"
#include "platform/framework_buffer.h"

namespace tavrix {
namespace {

// The product's page in the system's wireless user interface.
constexpr CLSID kUiPageClassId = {0x5D0B7A64, 0x3C1E, 0x4F92, {0x9B, 0x47, 0xE2, 0x6A, 0x81, 0xC3, 0x0F, 0x5B}};

} // namespace

std::shared_ptr<const _NELWA_UI_REQUEST> UiRequestList::Add(const GUID& id)
{
    auto request = std::make_shared<_NELWA_UI_REQUEST>();
    request->id = id;
    CAutoLock lock(m_Lock);
    return m_Requests.emplace_back(std::move(request));
}

_NELWA_UI_REQUEST* UiRequestList::Find(const GUID& id) const
{
    const auto request = std::ranges::find_if(m_Requests, [&](const auto& entry) { return entry->id == id; });
    return request != m_Requests.end() ? request->get() : nullptr;
}

bool UiRequestList::Contains(const GUID& id) const
{
    CAutoLock lock(m_Lock);
    return Find(id) != nullptr;
}

bool UiRequestList::Respond(const GUID& id, ByteSpan response)
{
    CAutoLock lock(m_Lock);
    _NELWA_UI_REQUEST* request = Find(id);
    if (!request)
        return false;

    if (response.empty()) {
        TRACE_FAILURE("NelwaSvc: Cancelling the UI request, received NULL buffer from MSM\n");
        request->cancelled.Set();
    } else {
        request->response = ToSecretBytes(response);
        request->responded.Set();
    }
    return true;
}

void UiRequestList::CancelAll()
{
    CAutoLock lock(m_Lock);
    for (const auto& request : std::exchange(m_Requests, {}))
        request->cancelled.Set();
}

bool CBasicAdapter::IsUIRequestPending(const GUID& requestId)
{
    const bool pending = m_UIRequests.Contains(requestId);
    if (pending)
        TRACE_INFO("NelwaSvc: UI Request is pending");
    else
        TRACE_FAILURE("NelwaSvc: UI Request is not pending");
    return pending;
}

DWORD CBasicAdapter::QueryUIRequest(DOT11EXT_IHV_UI_REQUEST*& request)
{
    FrameworkBuffer record;
    FrameworkBuffer profile;
    if (const DWORD error = record.Allocate(sizeof(DOT11EXT_IHV_UI_REQUEST)))
        return error;
    if (const DWORD error = profile.Allocate(sizeof(ProfileRecord)))
        return error;
    WriteAt(profile.Span(), 0, *CWifiIHVProfileCrypt(*this));

    GUID id{};
    if (FAILED(CoCreateGuid(&id)))
        TRACE_FAILURE("NelwaSvc: Failed to create GUID for UI request\n");
    request = record.Release<DOT11EXT_IHV_UI_REQUEST>();
    *request = {GetActiveConsoleSessionId(), id, kUiPageClassId, sizeof(ProfileRecord), profile.Release<BYTE>()};
    return ERROR_SUCCESS;
}

DWORD CBasicAdapter::ProcessUIResponse(const GUID& requestId, ByteSpan response)
{
    if (m_UIRequests.Respond(requestId, response))
        return ERROR_SUCCESS;
    TRACE_FAILURE("NelwaSvc: There is no pending UI request to handle the response\n");
    return ERROR_NOT_FOUND;
}

} // namespace tavrix
