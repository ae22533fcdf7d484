#pragma once

// The parts of the WLAN API that MinGW's wlanapi.h lacks.

#include "base/win32.h"

#include <wlanapi.h>

#include <cstddef>

// wlanapi.h defines WLAN_NOTIFICATION_SOURCE_ALL as this name, and leaves it undeclared.
inline constexpr DWORD L2_NOTIFICATION_SOURCE_ALL = 0xFFFF;

enum WLAN_NOTIFICATION_MSM : DWORD {
    wlan_notification_msm_associating = 1,
    wlan_notification_msm_associated,
    wlan_notification_msm_authenticating,
    wlan_notification_msm_connected,
    wlan_notification_msm_roaming_start,
    wlan_notification_msm_roaming_end,
    wlan_notification_msm_radio_state_change,
    wlan_notification_msm_signal_quality_change,
    wlan_notification_msm_disassociating,
    wlan_notification_msm_disconnected,
    wlan_notification_msm_peer_join,
    wlan_notification_msm_peer_leave,
};

enum WLAN_HOSTED_NETWORK_NOTIFICATION_CODE : DWORD {
    wlan_hosted_network_state_change = 0x1000,
    wlan_hosted_network_peer_state_change,
    wlan_hosted_network_radio_state_change,
};

enum WLAN_HOSTED_NETWORK_STATE : DWORD {
    wlan_hosted_network_unavailable,
    wlan_hosted_network_idle,
    wlan_hosted_network_active,
};

enum WLAN_HOSTED_NETWORK_OPCODE : DWORD {
    wlan_hosted_network_opcode_connection_settings,
    wlan_hosted_network_opcode_security_settings,
    wlan_hosted_network_opcode_station_profile,
    wlan_hosted_network_opcode_enable,
};

using WLAN_HOSTED_NETWORK_REASON = DWORD;

struct WLAN_HOSTED_NETWORK_STATE_CHANGE {
    WLAN_HOSTED_NETWORK_STATE OldState;
    WLAN_HOSTED_NETWORK_STATE NewState;
    WLAN_HOSTED_NETWORK_REASON StateChangeReason;
};
static_assert(sizeof(WLAN_HOSTED_NETWORK_STATE_CHANGE) == 12);

struct WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS {
    DOT11_SSID hostedNetworkSSID;
    DWORD dwMaxNumberOfPeers;
};
static_assert(sizeof(WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS) == 40);

struct WLAN_HOSTED_NETWORK_SECURITY_SETTINGS {
    DOT11_AUTH_ALGORITHM dot11AuthAlgo;
    DOT11_CIPHER_ALGORITHM dot11CipherAlgo;
};
static_assert(sizeof(WLAN_HOSTED_NETWORK_SECURITY_SETTINGS) == 8);

struct WLAN_HOSTED_NETWORK_PEER_STATE {
    DOT11_MAC_ADDRESS PeerMacAddress;
    DWORD PeerAuthState;
};
static_assert(sizeof(WLAN_HOSTED_NETWORK_PEER_STATE) == 12);

struct WLAN_HOSTED_NETWORK_STATUS {
    WLAN_HOSTED_NETWORK_STATE HostedNetworkState;
    GUID IPDeviceID;
    DOT11_MAC_ADDRESS wlanHostedNetworkBSSID;
    DOT11_PHY_TYPE dot11PhyType;
    ULONG ulChannelFrequency;
    DWORD dwNumberOfPeers;
    WLAN_HOSTED_NETWORK_PEER_STATE PeerList[1];
};
static_assert(offsetof(WLAN_HOSTED_NETWORK_STATUS, wlanHostedNetworkBSSID) == 20 &&
              offsetof(WLAN_HOSTED_NETWORK_STATUS, dwNumberOfPeers) == 36 &&
              offsetof(WLAN_HOSTED_NETWORK_STATUS, PeerList) == 40);

// Declared for their types, as in decltype(&WlanHostedNetworkForceStart): the library is bound at run time.
// Each `reason` is optional and each `reserved` is null.
extern "C" {
DWORD WINAPI WlanRegisterVirtualStationNotification(HANDLE client, BOOL enable, void* reserved);
DWORD WINAPI WlanHostedNetworkForceStart(HANDLE client, WLAN_HOSTED_NETWORK_REASON* reason, void* reserved);
DWORD WINAPI WlanHostedNetworkForceStop(HANDLE client, WLAN_HOSTED_NETWORK_REASON* reason, void* reserved);
DWORD WINAPI WlanHostedNetworkInitSettings(HANDLE client, WLAN_HOSTED_NETWORK_REASON* reason, void* reserved);
DWORD WINAPI WlanHostedNetworkQueryProperty(HANDLE client, WLAN_HOSTED_NETWORK_OPCODE opcode, DWORD* size, void** data,
                                            WLAN_OPCODE_VALUE_TYPE* valueType, void* reserved);
DWORD WINAPI WlanHostedNetworkSetProperty(HANDLE client, WLAN_HOSTED_NETWORK_OPCODE opcode, DWORD size, void* data,
                                          WLAN_HOSTED_NETWORK_REASON* reason, void* reserved);
DWORD WINAPI WlanHostedNetworkQuerySecondaryKey(HANDLE client, DWORD* length, UCHAR** key, BOOL* isPassPhrase,
                                                BOOL* persistent, WLAN_HOSTED_NETWORK_REASON* reason, void* reserved);
DWORD WINAPI WlanHostedNetworkSetSecondaryKey(HANDLE client, DWORD length, UCHAR* key, BOOL isPassPhrase,
                                              BOOL persistent, WLAN_HOSTED_NETWORK_REASON* reason, void* reserved);
DWORD WINAPI WlanHostedNetworkQueryStatus(HANDLE client, WLAN_HOSTED_NETWORK_STATUS** status, void* reserved);
}
