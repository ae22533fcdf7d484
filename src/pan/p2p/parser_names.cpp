#include "pan/p2p/parser.h"

#include "base/win32.h"

#include "base/identity.h"
#include "base/registry.h"
#include "base/trace.h"
#include "platform/product.h"

namespace tavrix {

CPelnoP2PParser::CPelnoP2PParser()
{
    constexpr size_t kMaxValueSize = 256;
    const auto key = RegistryKey::Open(kPanKey);
    if (!key) {
        TRACE_FAILURE("CPelnoP2PParser::CPelnoP2PParser(): Failed to open P2P_REGISTRY_LOCATION subkey.\r\n");
        return;
    }
    if (const auto name = key.ReadText("P2pDeviceName", kMaxValueSize)) {
        TRACE_INFO("CPelnoP2PParser::CPelnoP2PParser(): Read P2P_DEVICE_NAME from registry %s.\r\n", name->c_str());
        if (name->size() <= kMaxDeviceNameLength)
            m_DeviceName = *name;
    }
}

std::optional<std::string> CPelnoP2PParser::ComputerName()
{
    const auto name = LocalComputerName();
    return name && name->size() < kMaxDeviceNameLength ? name : std::nullopt;
}

std::string CPelnoP2PParser::AdvertisedName()
{
    if (const auto name = ComputerName())
        return *name;
    TRACE_SEVERE("CPelnoAdapter::ConstructP2PDeviceInfoSubElement - failed");
    return kBrandDeviceName;
}

} // namespace tavrix
