#pragma once

// Profiles as the maker's programs build them, and whole connections as Windows makes them.
//     Connect(machine, adapter, OpenNetwork(service, adapter), {.authorized = true})
//     PlayKeyExchange(service, session);    Connect(machine, adapter, EnterpriseNetwork(service, adapter))

#include "sim/machine.h"
#include "sim/plugins.h"

namespace sim {

inline constexpr uint32_t kBuildConnectionSection = 4096;
inline constexpr uint32_t kReadConnectionSection = 4097;
inline constexpr uint32_t kBuildSecuritySection = 4098;
inline constexpr uint32_t kReadSecuritySection = 4099;
inline constexpr size_t kControlHeadSize = 20;

// Either feature has the session plug-in started.
inline constexpr uint32_t kFeatureKeyCaching = 0x80;
inline constexpr uint32_t kFeatureRadioMeasurement = 0x100;

inline constexpr uint32_t kFrameEvent = 6;
inline constexpr uint32_t kKeysEvent = 8;
inline constexpr uint32_t kExchangeSucceeded = 0;
inline constexpr uint32_t kExchangeFailed = 1;
inline constexpr uint32_t kExchangeIncomplete = 2;

enum class Auth : uint32_t { Open = 1, SharedKey, Wpa, WpaPsk, Wpa2, Wpa2Psk, LegacyOnly };
enum class Cipher : uint32_t { None = 1, Wep40, Wep104, Vendor40, Vendor104, Tkip, Ccmp };

struct ConnectionFields {
    uint32_t options = 0;
    std::string mandatoryAp = {};
    std::wstring text = {};
    uint32_t features = 0;
    bool filtersAddresses = false;

    Bytes ToBytes() const;
};

struct SecurityFields {
    Auth auth = Auth::Open;
    Cipher cipher = Cipher::None;
    uint32_t features = 0;
    // Counted from 1. The keys are hex text.
    uint16_t defaultKey = 0;
    std::array<std::string, 4> wepKeys = {};
    std::string psk = {};
    std::string passPhrase = {};

    Bytes ToBytes() const;
};

ControlReply SendControl(Service& service, Adapter& adapter, uint32_t code, const Bytes& data, DWORD outputSize = 4096);
// As much of the output as its length field says.
Bytes DataOf(const ControlReply& reply);

// A whole XML fragment around the text that the control request gives. Both throw when it is refused.
std::wstring BuildSection(Service& service, Adapter& adapter, const ConnectionFields& fields);
std::wstring BuildSection(Service& service, Adapter& adapter, const SecurityFields& fields);

// Each has one access point that suits its profile.
Network OpenNetwork(Service& service, Adapter& adapter);
Network WepNetwork(Service& service, Adapter& adapter);
// WPA2 with 802.1X and key caching: it needs the session plug-in.
Network EnterpriseNetwork(Service& service, Adapter& adapter);

// EAPOL frames as ReceivePacket takes them.
Bytes KeyFrame(uint8_t mark = 1);
Bytes IdentityRequestFrame();

// Tells the DLL as the WLAN API would, on the calling thread.
void ReportLink(Machine& machine, const Adapter& adapter, bool up);

// From now on the supplicant succeeds whenever it is started, and the plug-in as soon as it has the keys.
void PlayKeyExchange(Service& service, Plugin& session);

// Pre-association up to its completion, then the link comes up. False when the step is refused or fails.
[[nodiscard]] bool Associate(Machine& machine, Adapter& adapter, const Network& network);
// Associate, then post-association up to its completion. True when that opens the port.
[[nodiscard]] bool Connect(Machine& machine, Adapter& adapter, const Network& network,
                           const Association& association = {});
// Stop, link down and reset.
void Disconnect(Machine& machine, Adapter& adapter);

} // namespace sim
