#pragma once

// The interface between the WLAN AutoConfig service and a vendor's extension, as far as MinGW's headers lack it.

#include "base/win32.h"

#include <wlanapi.h>
#include <wlanihvtypes.h>

#include <cstddef>

inline constexpr DWORD L2_REASON_CODE_SUCCESS = 0;
inline constexpr DWORD L2_REASON_CODE_UNKNOWN = 0x10001;

enum DOT11EXT_IHV_INDICATION_TYPE : DWORD {
    IndicationTypeNicSpecificNotification,
    IndicationTypePmkidCandidateList,
    IndicationTypeTkipMicFailure,
    IndicationTypePhyStateChange,
    IndicationTypeLinkQuality,
};

enum DOT11EXT_IHV_CONNECTION_PHASE : DWORD {
    connection_phase_any,
    connection_phase_initial_connection,
    connection_phase_post_l3_connection,
};

enum DOT11_MSONEX_RESULT : DWORD {
    DOT11_MSONEX_SUCCESS,
    DOT11_MSONEX_FAILURE,
    DOT11_MSONEX_IN_PROGRESS,
};

struct DOT11_IHV_VERSION_INFO {
    DWORD dwVerMin;
    DWORD dwVerMax;
};
static_assert(sizeof(DOT11_IHV_VERSION_INFO) == 8);

struct DOT11_ADAPTER {
    GUID gAdapterId;
    LPWSTR pszDescription;
    DOT11_CURRENT_OPERATION_MODE Dot11CurrentOpMode;
};
static_assert(sizeof(DOT11_ADAPTER) == 32);
static_assert(offsetof(DOT11_ADAPTER, pszDescription) == 16 && offsetof(DOT11_ADAPTER, Dot11CurrentOpMode) == 24);

struct DOT11EXT_IHV_CONNECTIVITY_PROFILE {
    LPWSTR pszXmlFragmentIhvConnectivity;
};
static_assert(sizeof(DOT11EXT_IHV_CONNECTIVITY_PROFILE) == 8);

struct DOT11EXT_IHV_SECURITY_PROFILE {
    LPWSTR pszXmlFragmentIhvSecurity;
    BOOL bUseMSOnex;
};
static_assert(sizeof(DOT11EXT_IHV_SECURITY_PROFILE) == 16 && offsetof(DOT11EXT_IHV_SECURITY_PROFILE, bUseMSOnex) == 8);

struct DOT11EXT_IHV_DISCOVERY_PROFILE {
    DOT11EXT_IHV_CONNECTIVITY_PROFILE IhvConnectivityProfile;
    DOT11EXT_IHV_SECURITY_PROFILE IhvSecurityProfile;
};
static_assert(sizeof(DOT11EXT_IHV_DISCOVERY_PROFILE) == 24);

struct DOT11EXT_IHV_DISCOVERY_PROFILE_LIST {
    DWORD dwCount;
    DOT11EXT_IHV_DISCOVERY_PROFILE* pIhvDiscoveryProfiles;
};
static_assert(sizeof(DOT11EXT_IHV_DISCOVERY_PROFILE_LIST) == 16);

struct DOT11EXT_IHV_UI_REQUEST {
    DWORD dwSessionId;
    GUID guidUIRequest;
    CLSID UIPageClsid;
    DWORD dwByteCount;
    BYTE* pvUIRequest;
};
static_assert(sizeof(DOT11EXT_IHV_UI_REQUEST) == 48);
static_assert(offsetof(DOT11EXT_IHV_UI_REQUEST, UIPageClsid) == 20 &&
              offsetof(DOT11EXT_IHV_UI_REQUEST, pvUIRequest) == 40);

// pucBuffer holds DOT11_BSS_ENTRY records back to back, each 64 bytes and its elements, unaligned.
struct DOT11_BSS_LIST {
    ULONG uNumOfBytes;
    UCHAR* pucBuffer;
};
static_assert(sizeof(DOT11_BSS_LIST) == 16);

struct DOT11_PORT_STATE {
    DOT11_MAC_ADDRESS PeerMacAddress;
    ULONG uSessionId;
    BOOL bPortControlled;
    BOOL bPortAuthorized;
};
static_assert(sizeof(DOT11_PORT_STATE) == 20 && offsetof(DOT11_PORT_STATE, uSessionId) == 8);

struct DOT11_EAP_RESULT;

// The two keys are protected with CryptProtectData.
struct DOT11_MSONEX_RESULT_PARAMS {
    DWORD Dot11OnexAuthStatus;
    DWORD Dot11OneXReasonCode;
    BYTE* pbMPPESendKey;
    DWORD dwMPPESendKeyLen;
    BYTE* pbMPPERecvKey;
    DWORD dwMPPERecvKeyLen;
    DOT11_EAP_RESULT* pDot11EapResult;
};
static_assert(sizeof(DOT11_MSONEX_RESULT_PARAMS) == 48);
static_assert(offsetof(DOT11_MSONEX_RESULT_PARAMS, pbMPPESendKey) == 8 &&
              offsetof(DOT11_MSONEX_RESULT_PARAMS, pbMPPERecvKey) == 24);

inline constexpr DWORD DOT11EXT_PSK_MAX_LENGTH = 64;

// dwKeyLength counts a pass phrase with its terminator; a key is 32 bytes, or 64 as hexadecimal text.
struct DOT11EXT_VIRTUAL_STATION_AP_PROPERTY {
    DOT11_SSID dot11SSID;
    DOT11_AUTH_ALGORITHM dot11AuthAlgo;
    DOT11_CIPHER_ALGORITHM dot11CipherAlgo;
    BOOL bIsPassPhrase;
    DWORD dwKeyLength;
    UCHAR ucKeyData[DOT11EXT_PSK_MAX_LENGTH];
};
static_assert(sizeof(DOT11EXT_VIRTUAL_STATION_AP_PROPERTY) == 116);
static_assert(offsetof(DOT11EXT_VIRTUAL_STATION_AP_PROPERTY, dot11AuthAlgo) == 36 &&
              offsetof(DOT11EXT_VIRTUAL_STATION_AP_PROPERTY, ucKeyData) == 52);

using L2_NOTIFICATION_DATA = WLAN_NOTIFICATION_DATA;
static_assert(sizeof(L2_NOTIFICATION_DATA) == 40);

// MinGW declares these; the service reads and writes them at the same offsets.
static_assert(sizeof(DOT11EXT_IHV_PROFILE_PARAMS) == 24 && sizeof(DOT11EXT_IHV_SSID_LIST) == 40);
static_assert(offsetof(DOT11_BSS_ENTRY, dot11BSSID) == 16 && offsetof(DOT11_BSS_ENTRY, ucBuffer) == 64);
static_assert(offsetof(DOT11_ASSOCIATION_COMPLETION_PARAMETERS, MacAddr) == 4 &&
              offsetof(DOT11_ASSOCIATION_COMPLETION_PARAMETERS, AuthAlgo) == 52);
static_assert(sizeof(DOT11_PRIVACY_EXEMPTION) == 6);
static_assert(offsetof(DOT11_CIPHER_DEFAULT_KEY_VALUE, ucKey) == 22);
static_assert(offsetof(DOT11_CIPHER_KEY_MAPPING_KEY_VALUE, ucKey) == 20);

// What the service offers. `service` is its handle of the adapter; results are Win32 codes.
struct DOT11EXT_APIS {
    DWORD(WINAPI* Dot11ExtAllocateBuffer)(DWORD size, void** buffer);
    void(WINAPI* Dot11ExtFreeBuffer)(void* buffer);
    DWORD(WINAPI* Dot11ExtSetProfileCustomUserData)
    (HANDLE service, HANDLE connection, DWORD sessionId, DWORD size, void* data);
    DWORD(WINAPI* Dot11ExtGetProfileCustomUserData)
    (HANDLE service, HANDLE connection, DWORD sessionId, DWORD* size, void** data);
    DWORD(WINAPI* Dot11ExtSetCurrentProfile)
    (HANDLE service, HANDLE connection, DOT11EXT_IHV_CONNECTIVITY_PROFILE*, DOT11EXT_IHV_SECURITY_PROFILE*);
    DWORD(WINAPI* Dot11ExtSendUIRequest)(HANDLE service, DOT11EXT_IHV_UI_REQUEST*);
    DWORD(WINAPI* Dot11ExtPreAssociateCompletion)(HANDLE service, HANDLE connection, DWORD reason, DWORD result);
    DWORD(WINAPI* Dot11ExtPostAssociateCompletion)
    (HANDLE service, HANDLE security, DOT11_MAC_ADDRESS* peer, DWORD reason, DWORD result);
    DWORD(WINAPI* Dot11ExtSendNotification)(HANDLE service, L2_NOTIFICATION_DATA*);
    DWORD(WINAPI* Dot11ExtSendPacket)(HANDLE service, ULONG size, void* frame, HANDLE token);
    DWORD(WINAPI* Dot11ExtSetEtherTypeHandling)
    (HANDLE service, ULONG backlog, ULONG exemptionCount, DOT11_PRIVACY_EXEMPTION*, ULONG typeCount,
     USHORT* bigEndianTypes);
    DWORD(WINAPI* Dot11ExtSetAuthAlgorithm)(HANDLE service, DWORD algorithm);
    DWORD(WINAPI* Dot11ExtSetUnicastCipherAlgorithm)(HANDLE service, DWORD algorithm);
    DWORD(WINAPI* Dot11ExtSetMulticastCipherAlgorithm)(HANDLE service, DWORD algorithm);
    DWORD(WINAPI* Dot11ExtSetDefaultKey)(HANDLE service, DOT11_CIPHER_DEFAULT_KEY_VALUE*, DOT11_DIRECTION);
    DWORD(WINAPI* Dot11ExtSetKeyMappingKey)(HANDLE service, DOT11_CIPHER_KEY_MAPPING_KEY_VALUE*);
    DWORD(WINAPI* Dot11ExtSetDefaultKeyId)(HANDLE service, ULONG keyId);
    DWORD(WINAPI* Dot11ExtNicSpecificExtension)
    (HANDLE service, DWORD inputSize, void* input, DWORD* outputSize, void* output);
    DWORD(WINAPI* Dot11ExtSetExcludeUnencrypted)(HANDLE service, BOOL exclude);
    DWORD(WINAPI* Dot11ExtStartOneX)(HANDLE service, EAP_ATTRIBUTES*);
    DWORD(WINAPI* Dot11ExtStopOneX)(HANDLE service);
    DWORD(WINAPI* Dot11ExtProcessSecurityPacket)(HANDLE service, DWORD size, void* packet);
};
static_assert(sizeof(DOT11EXT_APIS) == 176);
static_assert(offsetof(DOT11EXT_APIS, Dot11ExtPreAssociateCompletion) == 6 * 8 &&
              offsetof(DOT11EXT_APIS, Dot11ExtNicSpecificExtension) == 17 * 8);

// What the service offers from Windows 7 on. A station is requested and released through its physical adapter.
struct DOT11EXT_VIRTUAL_STATION_APIS {
    DWORD(WINAPI* Dot11ExtRequestVirtualStation)(HANDLE service, void* reserved);
    DWORD(WINAPI* Dot11ExtReleaseVirtualStation)(HANDLE service, void* reserved);
    DWORD(WINAPI* Dot11ExtQueryVirtualStationProperties)
    (HANDLE service, BOOL* isVirtual, GUID* physicalAdapter, void* reserved);
    DWORD(WINAPI* Dot11ExtSetVirtualStationAPProperties)
    (HANDLE service, HANDLE connection, DWORD count, DOT11EXT_VIRTUAL_STATION_AP_PROPERTY*, void* reserved);
};
static_assert(sizeof(DOT11EXT_VIRTUAL_STATION_APIS) == 32);

// What the extension offers; no slot may be null. `adapter` is the handle that InitAdapter gave back.
struct DOT11EXT_IHV_HANDLERS {
    void(WINAPI* Dot11ExtIhvDeinitService)();
    DWORD(WINAPI* Dot11ExtIhvInitAdapter)(DOT11_ADAPTER*, HANDLE service, HANDLE* adapter);
    void(WINAPI* Dot11ExtIhvDeinitAdapter)(HANDLE adapter);
    DWORD(WINAPI* Dot11ExtIhvPerformPreAssociate)
    (HANDLE adapter, HANDLE connection, DOT11EXT_IHV_PROFILE_PARAMS*, DOT11EXT_IHV_CONNECTIVITY_PROFILE*,
     DOT11EXT_IHV_SECURITY_PROFILE*, DOT11_BSS_LIST*, DWORD* reason);
    DWORD(WINAPI* Dot11ExtIhvAdapterReset)(HANDLE adapter);
    DWORD(WINAPI* Dot11ExtIhvPerformPostAssociate)
    (HANDLE adapter, HANDLE security, DOT11_PORT_STATE*, ULONG size, DOT11_ASSOCIATION_COMPLETION_PARAMETERS*);
    DWORD(WINAPI* Dot11ExtIhvStopPostAssociate)(HANDLE adapter, DOT11_MAC_ADDRESS* peer, DOT11_ASSOC_STATUS);
    DWORD(WINAPI* Dot11ExtIhvValidateProfile)
    (HANDLE adapter, DOT11EXT_IHV_PROFILE_PARAMS*, DOT11EXT_IHV_CONNECTIVITY_PROFILE*, DOT11EXT_IHV_SECURITY_PROFILE*,
     DWORD* reason);
    DWORD(WINAPI* Dot11ExtIhvPerformCapabilityMatch)
    (HANDLE adapter, DOT11EXT_IHV_PROFILE_PARAMS*, DOT11EXT_IHV_CONNECTIVITY_PROFILE*, DOT11EXT_IHV_SECURITY_PROFILE*,
     DOT11_BSS_LIST*, DWORD* reason);
    DWORD(WINAPI* Dot11ExtIhvCreateDiscoveryProfiles)
    (HANDLE adapter, BOOL insecure, DOT11EXT_IHV_PROFILE_PARAMS*, DOT11_BSS_LIST*, DOT11EXT_IHV_DISCOVERY_PROFILE_LIST*,
     DWORD* reason);
    DWORD(WINAPI* Dot11ExtIhvProcessSessionChange)(ULONG event, WTSSESSION_NOTIFICATION*);
    DWORD(WINAPI* Dot11ExtIhvReceiveIndication)(HANDLE adapter, DOT11EXT_IHV_INDICATION_TYPE, ULONG size, void* data);
    DWORD(WINAPI* Dot11ExtIhvReceivePacket)(HANDLE adapter, DWORD size, void* frame);
    DWORD(WINAPI* Dot11ExtIhvSendPacketCompletion)(HANDLE token);
    DWORD(WINAPI* Dot11ExtIhvIsUIRequestPending)(GUID request, BOOL* pending);
    DWORD(WINAPI* Dot11ExtIhvProcessUIResponse)(GUID request, DWORD size, void* response);
    DWORD(WINAPI* Dot11ExtIhvQueryUIRequest)(HANDLE adapter, DOT11EXT_IHV_CONNECTION_PHASE, DOT11EXT_IHV_UI_REQUEST**);
    DWORD(WINAPI* Dot11ExtIhvOnexIndicateResult)(HANDLE adapter, DOT11_MSONEX_RESULT, DOT11_MSONEX_RESULT_PARAMS*);
    DWORD(WINAPI* Dot11ExtIhvControl)
    (HANDLE adapter, DWORD inputSize, BYTE* input, DWORD outputSize, BYTE* output, DWORD* bytesReturned);
};
static_assert(sizeof(DOT11EXT_IHV_HANDLERS) == 152);
static_assert(offsetof(DOT11EXT_IHV_HANDLERS, Dot11ExtIhvAdapterReset) == 4 * 8 &&
              offsetof(DOT11EXT_IHV_HANDLERS, Dot11ExtIhvReceiveIndication) == 11 * 8);

namespace tavrix {

// The module's copies of the service's tables. Any entry may be null: test it before the call.
inline DOT11EXT_APIS g_Dot11ExtAPIs;
inline DOT11EXT_VIRTUAL_STATION_APIS g_Dot11VirtualStationAPIs;

} // namespace tavrix
