#pragma once

#include "security/profile/profile_record.h"

// The two blobs of a profile's vendor sections, in clear. Keep them in a Wiped<>. Their texts may lack a terminator.

namespace tavrix {

struct IHV_CONN_BLOB {
    uint32_t ConnParam0;
    uint32_t ProfileType;
    char Name[64];
    char Ssid[33];
    char MandatoryAp[20];
    uint8_t Reserved;
    uint16_t ConnParam148;
    uint32_t ProfileOptions;
    char ConnText[260];
    uint32_t CiscoFeatures;
    ProfileBand Band;
    uint32_t ConnParam3652;
    uint32_t ConnParam3656;
    uint32_t DhcpEnabled;
};
static_assert(sizeof(IHV_CONN_BLOB) == 412);
static_assert(offsetof(IHV_CONN_BLOB, ConnParam148) == 126 && offsetof(IHV_CONN_BLOB, CiscoFeatures) == 392);

struct IHV_SEC_BLOB {
    struct PskForm {
        uint32_t PskUserAlgorithm;
        char Psk[300];
        char PskPassphrase[300];
    };
    struct WepForm {
        uint16_t DefaultWep;
        char WepKeyText[27];
        uint8_t Reserved[3];
        uint32_t UserAlgorithm;
        char Wep[kWepKeyCount][27];
    };
    struct TunnelForm {
        uint32_t Dot1xTunAlgorithm;
        char Dot1xRoamingUsername[64];
    };
    struct Kind7Form {
        char Dot1xK7Text1[65];
        char Dot1xK7Text2[129];
        uint8_t Dot1xK7Data[16];
        uint16_t Reserved;
        uint32_t Dot1xK7Value1;
        uint32_t Dot1xK7Value2;
        uint32_t Dot1xK7Value3;
        uint32_t Dot1xTunAlgorithm;
        uint32_t Dot1xK7Value4;
        char Dot1xK7Text3[64];
        uint32_t Dot1xK7Value5;
        uint32_t Dot1xK7Value6;
        char Dot1xRoamingUsername[64];
    };
    struct KindTextForm {
        char Dot1xKindText[256];
        char Dot1xRoamingUsername[64];
    };
    struct ExtendedForm {
        uint8_t Dot1xExtSecret[32];
        char Dot1xExtText1[256];
        uint8_t Dot1xExtData[56];
        uint32_t Dot1xExtValue1;
        uint32_t Dot1xExtValue2;
        char Dot1xExtText2[256];
    };
    struct CertificateForm {
        uint8_t Dot1xClientCert[60];
        uint32_t Dot1xClientCertLength;
        uint8_t Dot1xCACert[60];
        uint32_t Dot1xCACertLength;
        uint32_t Dot1xIntermCertAllowed;
    };

    char Name[64];
    uint32_t ProfileType;
    uint32_t ProfileOptions;
    uint32_t Dot1xCredMode;
    uint32_t Dot1xParam208;
    uint32_t Dot1xCertSource;
    uint32_t Dot1xEnabled;
    EapKind Dot1xAlgorithm;
    char Dot1xUsername[60];
    char Dot1xPassword[100];
    char Dot1xServerName[64];
    uint32_t Dot1xSubDomainAllowed;
    char Domain[20];
    uint32_t CiscoFeatures;
    ProfileAuthMode AuthMode;
    ProfileCipher WepAlgorithm;
    // Where several forms apply, a later one is written over an earlier one. Stored profiles rely on that.
    union {
        PskForm Psk;
        WepForm Wep;
        TunnelForm Tunnel;
        Kind7Form Kind7;
        KindTextForm KindText;
    };
    union {
        ExtendedForm Extended;
        CertificateForm Certificate;
    };
};
static_assert(sizeof(IHV_SEC_BLOB) == 1564 && offsetof(IHV_SEC_BLOB, CiscoFeatures) == 340);
static_assert(offsetof(IHV_SEC_BLOB, Wep.Wep) == 388 && offsetof(IHV_SEC_BLOB, Kind7.Dot1xRoamingUsername) == 656);
static_assert(offsetof(IHV_SEC_BLOB, Certificate) == 956 && offsetof(IHV_SEC_BLOB, Extended.Dot1xExtText2) == 1308);

} // namespace tavrix
