#include "pan/hosted_network_profile.h"

#include "base/text.h"
#include "security/ciphers/hex_text.h"

namespace tavrix {

DWORD GetHostedNetworkProfile(const CHostedNetworkApi& hostedNetwork, ProfileRecord& profile)
{
    std::string ssid;
    uint32_t maxPeers = 0;
    WLAN_HOSTED_NETWORK_SECURITY_SETTINGS security{};
    Wiped<SECONDARY_KEY_RECORD> secondary;
    if (const DWORD error = hostedNetwork.GetConnectionSettings(ssid, maxPeers))
        return error;
    if (const DWORD error = hostedNetwork.GetSecuritySettings(security))
        return error;
    if (const DWORD error = hostedNetwork.QuerySecondaryKey(*secondary))
        return error;

    WipeRecord(profile);
    CopyText(profile.Ssid, ssid);
    profile.OpMode = ProfileOpMode::Infrastructure;
    profile.AuthMode = ProfileAuthMode{CHostedNetworkApi::MapAuthAlgorithm(security.dot11AuthAlgo)};
    profile.WepAlgorithm = ProfileCipher{CHostedNetworkApi::MapCipherAlgorithm(security.dot11CipherAlgo)};

    const ByteSpan key = Clip(secondary->Key, 0, secondary->Length);
    if (secondary->IsPassPhrase) {
        profile.PskUserAlgorithm = kKeyGivenAsText;
        CopyText(profile.PskPassphrase, key);
    } else {
        CopyText(profile.Psk, ToSecretHex(key));
    }
    return ERROR_SUCCESS;
}

} // namespace tavrix
