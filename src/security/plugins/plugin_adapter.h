#pragma once

#include "base/win32.h"

#include "base/bytes.h"
#include "platform/adapter_record.h"
#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

// An adapter as the plug-in host sees it. The requests come on the host's thread or a plug-in's, with no lock held;
// their codes and bytes are the plug-in's, unchecked. A buffer that the plug-in left out is an empty span.
class PluginAdapter {
public:
    virtual const ADAPTER_RECORD& GetAdapterRecord() const = 0;
    virtual AdapterType GetAdapterType() const = 0;
    virtual bool IsLinkUp() const = 0;

    virtual DWORD SendDot1xSecurityPacket(ByteSpan frame) = 0;
    // The buffer is as long as the larger of the two lengths.
    virtual DWORD QueryOidAutoSize(KmmdlOidRequest request, uint32_t oid, MutableByteSpan buffer, uint32_t inputLength,
                                   uint32_t outputLength, uint32_t& count) = 0;
    // outputLength comes as the output's size and goes back to the plug-in.
    virtual HRESULT KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                                 uint32_t& outputLength) = 0;
    virtual HRESULT IndicateKeyExchangeResult(KeyExchangeResult result) = 0;

protected:
    ~PluginAdapter() = default;
};

} // namespace tavrix
