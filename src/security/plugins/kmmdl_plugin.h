#pragma once

// All that the author of a key-management plug-in needs. A plug-in is a signed 64-bit library in the product's folder
// "KmmdlPlugins" that defines the five functions at the end of this file.
//
// Each interface is an object whose first field points to a table of functions in the order declared here, each taking
// the object first. There are no virtual destructors, overloads or records returned by value, so every compiler lays
// the tables out alike and plain C can use them. Never reorder or insert slots.

#include <cstddef>
#include <cstdint>

namespace tavrix {

// An HRESULT unless stated otherwise; 0 is success.
using KmmdlResult = long;

enum class KmmdlPluginId : uint32_t {
    None = 0,
    eKmmdlStatus = 1,
    eKmmdlWpaAp = 4,
    eKmmdlSession = 16,
    eKmmdlWsc = 32,
    eKmmdlP2PDot1x = 128,
};

enum class KmmdlEvent : uint32_t {
    UserInterface = 1,
    LinkUp = 2,
    LinkDown = 3,
    ProfileFailure = 4,
    MicFailure = 5,
    PacketReceived = 6, // To the active plug-in only, without data: fetch the frame with RxPacket within 150 ms.
    PmkidCandidates = 7,
    OneXAuthenticated = 8, // Peer address[6], 2 spare bytes, u32 send and receive key lengths, then the two keys.
    NicNotification = 9,   // u16 type, u16 length, data.
    StartDhcpServer = 18,
    ProbeRequestReceived = 19,
    PanClientJoined = 20,
};

enum class KeyExchangeResult : uint32_t {
    eKmmdlXchgSuccess = 0,
    eKmmdlXchgFailure = 1,
    eKmmdlXchgIncomplete = 2, // The system's 802.1X supplicant is to take over.
};

enum class KmmdlOidRequest : uint32_t {
    Query = 0,
    Set = 1,
    Method = 2,
};

enum class KmmdlRequestCode : uint32_t {
    eKmmdlGetTcpipSettings = 0,   // Out: 296 bytes.
    eKmmdlGetTcpipV6Settings = 1, // Out: 1484 bytes.
    eKmmdlSetTcpipSettings = 2,   // In: exactly 296 bytes.
    NoOperation = 3,
    eKmmdlCheckIpInAdapters = 4, // In: an address as text. Out: one byte, 1 when some adapter holds it.
    // The personal-area-network adapter only.
    eKmmdlGetConnectedDevices = 6,
    eKmmdlUpdateWPSIEs = 7,
    eKmmdlSetPanCipherPairwiseKey = 8,
    eKmmdlSetPanCipherGroupKey = 9,
    eKmmdlPanDeauthDevice = 10,
    eKmmdlPanInterface = 11,
};

inline constexpr uint32_t kKmmdlInterfaceVersion = 1;
inline constexpr KmmdlResult kKmmdlRequestNotServed = static_cast<KmmdlResult>(0x80090302);

// Identifies an adapter. It is the host's: read it, hand it back unchanged, and forget it in KmmdlReleaseContext.
struct _KMMDL_ADAPTER_CONTEXT {
    uint8_t MacAddress[6];
    uint8_t Reserved1[10];
    const void* Adapter;
    KmmdlPluginId ActivePluginId;
    uint32_t Reserved2;
    void* IhvAdapterHandle;
    uint8_t InterfaceGuid[16];
    uint32_t LinkUp;
    char AdapterName[512];
    uint32_t AdapterType;
};
static_assert(sizeof(_KMMDL_ADAPTER_CONTEXT) == 576);
static_assert(offsetof(_KMMDL_ADAPTER_CONTEXT, Adapter) == 16);
static_assert(offsetof(_KMMDL_ADAPTER_CONTEXT, IhvAdapterHandle) == 32);
static_assert(offsetof(_KMMDL_ADAPTER_CONTEXT, LinkUp) == 56);
static_assert(offsetof(_KMMDL_ADAPTER_CONTEXT, AdapterType) == 572);

class CWtsApi;

// The host as a plug-in sees it. Safe from any thread.
class CKmmdlIf {
public:
    // Slot 0.
    virtual uint32_t GetInterfaceVersion() = 0;
    virtual CWtsApi* GetWtsApi() = 0;
    // Once the context is accepted, TxPacket and OidCtrl return the adapter's Win32 code.
    virtual KmmdlResult TxPacket(_KMMDL_ADAPTER_CONTEXT* context, const void* frame, uint32_t length) = 0;
    // The length is the buffer's on the way in and the frame's on the way out.
    virtual KmmdlResult RxPacket(_KMMDL_ADAPTER_CONTEXT* context, void* buffer, uint64_t* length) = 0;
    // The buffer holds the larger of the two lengths.
    virtual KmmdlResult OidCtrl(_KMMDL_ADAPTER_CONTEXT* context, KmmdlOidRequest request, uint32_t oid, void* buffer,
                                uint32_t inputLength, uint32_t outputLength, uint32_t* count) = 0;
    // Slot 5. Chooses who gets received frames; it neither starts nor stops a plug-in.
    virtual KmmdlResult SetActivePlugin(_KMMDL_ADAPTER_CONTEXT* context, KmmdlPluginId id, uint32_t on) = 0;
    virtual KmmdlResult AdapterCtrl(_KMMDL_ADAPTER_CONTEXT* context, KmmdlRequestCode code, const void* input,
                                    uint32_t inputLength, void* output, uint32_t* outputLength) = 0;
    // One store for all plug-ins. An entry's name is the two texts and the id in decimal, joined; none is overwritten.
    virtual KmmdlResult StoreData(uint32_t id, const char* key1, const char* key2, const void* data,
                                  uint32_t length) = 0;
    virtual KmmdlResult RemoveData(uint32_t id, const char* key1, const char* key2) = 0;
    // Sets the length to the entry's, also when it fails for want of a large enough buffer.
    virtual KmmdlResult RetrieveData(uint32_t id, const char* key1, const char* key2, void* buffer,
                                     uint32_t* length) = 0;
    // Slot 10.
    virtual KmmdlResult IndicateKeyExchangeResult(_KMMDL_ADAPTER_CONTEXT* context, KeyExchangeResult result) = 0;
    // The second pointer only has to be there.
    virtual KmmdlResult IsValidAdapterContext(_KMMDL_ADAPTER_CONTEXT* context, const void* caller) = 0;

protected:
    ~CKmmdlIf() = default;
};

// What a plug-in hands out for one adapter. Data is lent for the call only. Reserved slots are never called.
class CKmmdlPluginIf {
public:
    // Slot 0.
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Slot 3. The session and peer-to-peer plug-ins get the 3660-byte profile record; the authenticator 88 bytes: a
    // pointer to that record and the secondary key; simple config 56 bytes with the adapter's address at offset 24.
    virtual KmmdlResult Start(const void* data, uint32_t length) = 0;
    virtual KmmdlResult Stop() = 0;
    // Slot 5. On the host's thread, one event at a time.
    virtual KmmdlResult OnEvent(KmmdlEvent event, const void* data, uint32_t length) = 0;
    virtual void Reserved6() {}
    virtual void Reserved7() {}

protected:
    ~CKmmdlPluginIf() = default;
};

// The further slot of eKmmdlStatus.
class CKmmdlStatusPluginIf : public CKmmdlPluginIf {
public:
    // Slot 8.
    virtual KmmdlResult GetState(uint32_t* state) = 0;

protected:
    ~CKmmdlStatusPluginIf() = default;
};

// The further slots of eKmmdlWsc (Wi-Fi Protected Setup). Its records pass through the module unread; only their sizes
// are fixed. An element builder writes at most kMaxElementsSize bytes and sets the length to what it wrote.
class CKmmdlWscPluginIf : public CKmmdlPluginIf {
public:
    static constexpr uint32_t kSessionRecordSize = 56;
    static constexpr uint32_t kStartContextSize = 856;
    static constexpr uint32_t kNetworkListSize = 3288;
    static constexpr uint32_t kRegistrarListSize = 2968;
    static constexpr uint32_t kEnrolleeListSize = 2488;
    static constexpr uint32_t kConfigDataSize = 22404;
    static constexpr uint32_t kDiscoveryRecordSize = 164;
    static constexpr uint32_t kProfileSize = 3660;
    static constexpr uint32_t kStatusRecordSize = 30;
    static constexpr uint32_t kEnrolleeSize = 124;
    static constexpr uint32_t kDeviceTypeSize = 16;
    static constexpr uint32_t kMaxElementsSize = 258;

    static constexpr uint32_t kEnrolleeModule = 0;
    static constexpr uint32_t kRegistrarModule = 1;

    // Slot 8.
    virtual KmmdlResult StartRegistration(const void* startContext) = 0;
    virtual KmmdlResult StartRegistrar(uint32_t flag) = 0;
    // Slot 10.
    virtual KmmdlResult StopRegistration() = 0;
    virtual KmmdlResult EnableModule(uint32_t module, uint32_t on) = 0;
    virtual KmmdlResult SetFlag(uint32_t flag) = 0;
    virtual KmmdlResult GetNetworkList(void* networkList) = 0;
    virtual KmmdlResult GetRegistrars(void* registrarList) = 0;
    // Slot 15.
    virtual KmmdlResult GetEnrollees(void* enrolleeList) = 0;
    virtual KmmdlResult GetConfigData(void* configData) = 0;
    virtual KmmdlResult StartRegistrarDiscovery(const void* discoveryRecord) = 0;
    virtual KmmdlResult SetRegistrarConfigData(const void* profile) = 0;
    // The selector is always 8.
    virtual KmmdlResult GetStatusRecord(void* statusRecord, uint32_t selector) = 0;
    // Slot 20.
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    virtual void Reserved23() {}
    virtual KmmdlResult GetProbeResponseElements(void* elements, uint32_t* length) = 0;
    // Slot 25.
    virtual KmmdlResult GetBeaconElements(void* elements, uint32_t* length) = 0;
    virtual KmmdlResult GetCurrentEnrollee(void* enrollee) = 0;
    virtual KmmdlResult CancelRegistration() = 0;
    // Here and below, the request is a client's data as it came.
    virtual KmmdlResult UpdateProbeResponseElements(void* elements, uint32_t* length, const void* request,
                                                    uint32_t on) = 0;
    virtual KmmdlResult UpdateBeaconElements(void* elements, uint32_t* length, const void* request, uint32_t on) = 0;
    // Slot 30.
    virtual KmmdlResult SetRequestFlag(const void* request, uint32_t on) = 0;
    virtual KmmdlResult GetProbeRequestElements(void* elements, uint32_t* length) = 0;
    virtual KmmdlResult SetWpsMethod(uint32_t method, uint32_t on) = 0;
    virtual KmmdlResult UpdateProbeRequestElements(void* elements, uint32_t* length, const void* request,
                                                   uint32_t on) = 0;
    virtual KmmdlResult SetSecondaryDeviceType(const void* deviceType, uint32_t on) = 0;

protected:
    ~CKmmdlWscPluginIf() = default;
};

// The exports, in the order of their first call.
extern "C" {
KmmdlResult KmmdlGetPluginInfo(uint32_t* version, KmmdlPluginId* id, char* name, uint32_t nameSize);
// A failure has the library unloaded without KmmdlRelease.
KmmdlResult KmmdlInitialize(CKmmdlIf* host);
// A failure also leaves the plug-ins with higher ids without a context for this adapter.
KmmdlResult KmmdlInitializeContext(_KMMDL_ADAPTER_CONTEXT* context, CKmmdlPluginIf** plugin);
KmmdlResult KmmdlReleaseContext(_KMMDL_ADAPTER_CONTEXT* context, CKmmdlPluginIf* plugin);
// At shut-down, in place of KmmdlReleaseContext for the contexts that remain. The plug-in's threads end before it
// returns.
KmmdlResult KmmdlRelease();
}

} // namespace tavrix
