#include "adapters/basic_adapter.h"

#include "base/text.h"
#include "base/trace.h"

namespace tavrix {
namespace {

template <Record T>
HRESULT HandOut(const std::optional<T>& record, MutableByteSpan output, uint32_t& outputLength)
{
    if (!record || !WriteAt(output, 0, *record))
        return E_FAIL;
    outputLength = sizeof(T);
    return S_OK;
}

} // namespace

HRESULT CBasicAdapter::SendEventMsgToKmmdl(const char* name, ByteSpan data, std::optional<EventPriority> priority)
{
    const HRESULT result = PluginHost().PostEvent(*this, name, data, priority);
    if (result == E_OUTOFMEMORY)
        TRACE_FAILURE("Q17EvMon: SendEventMsgToKmmdl() - Unable to allocate memory for event [%s]\n", name);
    if (result == E_INVALIDARG)
        TRACE_FAILURE("Q17EvMon: SendEventMsgToKmmdl() - Unable to get Message ID from Kmmdl [%s]\n", name);
    return result;
}

void CBasicAdapter::ForwardNicEventToKmmdl(EventCode tracedCode, const AdapterEvent& event,
                                           std::optional<EventPriority> priority)
{
    TRACE_INFO("NelwaSvc: Fowarding NIC-Specific Event 0x%04X to KMMDL\n", ToNumber(tracedCode));
    if (const auto record = WriteIndication(event))
        SendEventMsgToKmmdl(kMessageNicNotification, *record, priority);
}

bool CBasicAdapter::SetWSClugin()
{
    const auto plugin = PluginHost().KMMDL_GetPlugin<CKmmdlWscPluginIf>(*this, KmmdlPluginId::eKmmdlWsc);
    if (!plugin) {
        TRACE_FAILURE("SetWSClugin:: ERROR !! Unable to get Simpel Config Plugin");
        return false;
    }
    m_WSCPlugin = plugin;
    return true;
}

std::shared_ptr<CKmmdlWscPluginIf> CBasicAdapter::WscPlugin() const
{
    return m_WSCPlugin.Get().Lock();
}

Reply CBasicAdapter::GetPluginState(const Request&)
{
    const auto plugin = PluginHost().KMMDL_GetPlugin<CKmmdlStatusPluginIf>(*this, KmmdlPluginId::eKmmdlStatus).Lock();
    uint32_t state = 0;
    if (!plugin || plugin->GetState(&state) != S_OK)
        return Reply::Failure(Status::GeneralFailure);
    return Reply::Value(state);
}

HRESULT CBasicAdapter::KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                                    uint32_t& outputLength)
{
    switch (code) {
    case KmmdlRequestCode::eKmmdlGetTcpipSettings:
        TRACE_INFO("CBasicAdapter::KmmdlRequest- eKmmdlGetTcpipSettings...\r\n");
        return HandOut(std::optional(GetTcpipSettings()), output, outputLength);
    case KmmdlRequestCode::eKmmdlGetTcpipV6Settings:
        TRACE_INFO("CBasicAdapter::KmmdlRequest- eKmmdlGetTcpipV6Settings...\r\n");
        return HandOut(GetTcpipV6Settings(), output, outputLength);
    case KmmdlRequestCode::eKmmdlSetTcpipSettings:
        TRACE_INFO("CBasicAdapter::KmmdlRequest- eKmmdlSetTcpipSettings...\r\n");
        return SetTcpipSettingsForPlugin(input);
    case KmmdlRequestCode::eKmmdlCheckIpInAdapters:
        TRACE_INFO("CBasicAdapter::KmmdlRequest- eKmmdlCheckIpInAdapters...\r\n");
        if (input.empty() || output.empty())
            return E_FAIL;
        output[0] = m_Host.CheckAdaptersIp(TextOf(input)).value_or(false);
        return S_OK;
    default:
        TRACE_INFO("CBasicAdapter::KmmdlRequest- Unsupported function...\r\n");
        return kKmmdlRequestNotServed;
    }
}

HRESULT CBasicAdapter::SetTcpipSettingsForPlugin(ByteSpan input)
{
    if (input.size() != sizeof(TCPIP_SETTINGS))
        return E_FAIL;
    auto settings = ReadPadded<TCPIP_SETTINGS>(input);
    return m_TcpIpMgr.UpdateSettings(settings) ? S_OK : ToNumber(Status::TcpipSettingsNotApplied);
}

} // namespace tavrix
