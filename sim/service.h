#pragma once

#include "platform/framework.h"
#include "sim/adapter.h"
#include "sim/module.h"

#include <future>
#include <list>
#include <set>

namespace sim {

// The framework's functions, in the order of its two tables.
enum class Api {
    AllocateBuffer,
    FreeBuffer,
    SetProfileCustomUserData,
    GetProfileCustomUserData,
    SetCurrentProfile,
    SendUIRequest,
    PreAssociateCompletion,
    PostAssociateCompletion,
    SendNotification,
    SendPacket,
    SetEtherTypeHandling,
    SetAuthAlgorithm,
    SetUnicastCipherAlgorithm,
    SetMulticastCipherAlgorithm,
    SetDefaultKey,
    SetKeyMappingKey,
    SetDefaultKeyId,
    NicSpecificExtension,
    SetExcludeUnencrypted,
    StartOneX,
    StopOneX,
    ProcessSecurityPacket,
    RequestVirtualStation,
    ReleaseVirtualStation,
    QueryVirtualStationProperties,
    SetVirtualStationAPProperties,
};

// A profile's two vendor fragments; an absent one is a null pointer to the DLL.
struct Fragments {
    std::optional<std::wstring> connectivity = {};
    std::optional<std::wstring> security = {};
    bool useWindowsOneX = false;
};

// One call of the DLL into the framework. Fields the function does not have stay zero.
struct Call {
    Api api;
    HANDLE adapter = nullptr;
    // The connection or security session, or SendPacket's token.
    HANDLE session = nullptr;
    // The one plain number: size, algorithm, key id, direction, flag, backlog, count, notification code or OID.
    uint32_t value = 0;
    DWORD reason = 0;
    DWORD result = 0;
    Mac peer = {};
    // The frame, the whole key structure, the EtherTypes, the access-point properties or the user data.
    Bytes data = {};
    Fragments profile = {};
};

struct Bss {
    Mac bssid = {0x02, 0xA9, 0x00, 0x00, 0x00, 0x01};
    Bytes elements = {};
    uint16_t capabilities = 0x0001;
    int32_t rssi = -50;
    DOT11_BSS_TYPE type = dot11_BSS_type_infrastructure;
};

// What the profile handlers are given.
struct Network {
    std::string ssid = "Harbour";
    DOT11_BSS_TYPE type = dot11_BSS_type_infrastructure;
    Fragments profile = {};
    std::vector<Bss> visible = {Bss{}};
    // Windows' own security settings of the profile.
    std::optional<DOT11_MSSECURITY_SETTINGS> windowsSecurity = {};
};

// What post-association is given. Frames are without their MAC header.
struct Association {
    Mac peer = Bss{}.bssid;
    bool authorized = false;
    bool controlled = true;
    uint32_t authentication = 0;
    uint32_t unicastCipher = 0;
    uint32_t multicastCipher = 0;
    Bytes request = {};
    Bytes response = {};
    Bytes beacon = {};
};

// A handler's answer. `session` names an association step to WaitForCompletion.
struct Outcome {
    DWORD result = 0;
    DWORD reason = 0;
    HANDLE session = nullptr;
};

struct Discovery {
    DWORD result = 0;
    DWORD reason = 0;
    std::vector<Fragments> profiles;
};

struct UiRequest {
    DWORD result = 0;
    DWORD sessionId = 0;
    GUID id = {};
    GUID page = {};
    Bytes data;
};

struct ControlReply {
    DWORD result = 0;
    DWORD bytesReturned = 0;
    // The whole output buffer; what the DLL did not write is kUnwritten.
    Bytes output;
};

inline constexpr uint8_t kUnwritten = 0xCD;
inline constexpr uint16_t kEtherTypeEapol = 0x888E;

// How Windows' 802.1X supplicant ends. An empty key is a null pointer to the DLL.
struct OneXResult {
    DOT11_MSONEX_RESULT result = DOT11_MSONEX_SUCCESS;
    DWORD reason = 0;
    Bytes sendKey = Bytes(32, 0x5E);
    Bytes receiveKey = Bytes(32, 0x7C);
};

// The WLAN AutoConfig service. Handlers run on the thread that calls them here; what the service does of its own
// accord runs on other threads. A second completion of a step, a buffer leaked or freed twice, a handle it never gave
// out and a call after shut-down are violations.
class Service {
public:
    explicit Service(Log<std::string>& violations);
    ~Service();

    // Calls the DLL's three exports in Windows' order and returns InitService's result.
    DWORD InitService(const Module& module, bool offerVirtualStations);
    void DeinitService();
    bool IsRunning() const { return m_Running; }
    // Waits until the service has nothing left to do of its own accord.
    void Settle();

    Adapter& Install(Generation generation, Adapter* physical);
    std::vector<Adapter*> Adapters();
    std::function<void(const Adapter&)> onInstall;

    DWORD InitAdapter(Adapter& adapter);
    void DeinitAdapter(Adapter& adapter);
    Outcome PerformPreAssociate(Adapter& adapter, const Network& network = {});
    Outcome PerformPostAssociate(Adapter& adapter, const Association& association = {});
    DWORD StopPostAssociate(Adapter& adapter, Mac peer = Bss{}.bssid, DOT11_ASSOC_STATUS status = 0);
    DWORD AdapterReset(Adapter& adapter);
    Outcome ValidateProfile(Adapter& adapter, const Network& network);
    Outcome PerformCapabilityMatch(Adapter& adapter, const Network& network);
    Discovery CreateDiscoveryProfiles(Adapter& adapter, const Network& network, bool insecure = false);
    DWORD ProcessSessionChange(ULONG event, DWORD sessionId);
    DWORD ReceiveIndication(Adapter& adapter, DOT11EXT_IHV_INDICATION_TYPE type, const Bytes& data);
    DWORD ReceivePacket(Adapter& adapter, const Bytes& frame);
    // Empty when the handler fails.
    std::optional<bool> IsUIRequestPending(const GUID& request);
    DWORD ProcessUIResponse(const GUID& request, const Bytes& response);
    UiRequest QueryUIRequest(Adapter& adapter, DOT11EXT_IHV_CONNECTION_PHASE phase = connection_phase_any);
    DWORD OnexIndicateResult(Adapter& adapter, const OneXResult& result = {});
    ControlReply Control(Adapter& adapter, const Bytes& input, DWORD outputSize);

    // For arguments the forms above cannot give; a step that is to be completed takes its handle from OpenSession.
    const DOT11EXT_IHV_HANDLERS& Handlers() const { return m_Handlers; }
    HANDLE OpenSession();

    // The tables as the DLL gets them at the next start; clear an entry to withhold the function.
    DOT11EXT_APIS apis;
    DOT11EXT_VIRTUAL_STATION_APIS virtualStationApis;

    // The function returns this and does nothing else until it is given 0. SendPacket takes ERROR_IO_PENDING for a
    // success, and completes.
    void Fail(Api api, DWORD error);
    // Runs inside each call of the function, on the DLL's thread, after the call was logged.
    void OnCall(Api api, std::function<void(const Call&)> observer);
    // The supplicant reports this after each start, once it has been forwarded so many packets. Unscripted, it is
    // silent.
    void ScriptSupplicant(std::optional<OneXResult> result, size_t afterPackets = 0);
    // Held sends complete when they are let go.
    void HoldSendCompletions(bool hold);
    // SetDefaultKey refuses a WEP key whose length does not fit its algorithm. Off at first.
    void CheckKeyLengths(bool check) { m_ChecksKeyLengths = check; }
    // Whether a requested virtual station arrives. Off at first.
    void GrantVirtualStations(bool grant) { m_GrantVirtualStations = grant; }
    bool GrantsVirtualStations() const { return m_GrantVirtualStations; }

    std::vector<Call> Calls(Api api) const;
    std::optional<Call> WaitForCall(Api api, size_t nth = 1) const;
    std::vector<Call> Completions(const Outcome& step) const;
    std::optional<Call> WaitForCompletion(const Outcome& step, size_t nth = 1) const;
    // Null when none arrives.
    Adapter* WaitForVirtualStation(const Adapter& physical);
    size_t OutstandingBuffers();

    Log<Call> calls;

private:
    struct Connection {
        HANDLE securitySession = nullptr;
        std::optional<size_t> packetsUntilResult;
    };

    void FillTables();
    void FillAssociationEntries();
    void FillSecurityEntries();
    void FillVirtualStationEntries();
    // Checks and logs a call; unless it is to fail, `serve` gives its result.
    DWORD Enter(const Call& call, const std::function<DWORD()>& serve = {});
    static Fragments CopyFragments(const DOT11EXT_IHV_CONNECTIVITY_PROFILE*, const DOT11EXT_IHV_SECURITY_PROFILE*);
    Adapter* Find(HANDLE handle);
    Adapter* VirtualStationOf(const Adapter& physical);
    Outcome Conclude(Outcome step);
    void Later(std::function<void()> work);

    void* Allocate(size_t size);
    void Free(void* buffer);
    DWORD Complete(const Call& completion);
    DWORD StartOneX(Adapter& adapter);
    DWORD AdvanceSupplicant(Adapter& adapter, size_t packets);
    DWORD StopOneX(Adapter& adapter);
    void CompleteSend(HANDLE token);
    DWORD BringUpVirtualStation(Adapter& physical);

    Log<std::string>& m_Violations;
    DOT11EXT_IHV_HANDLERS m_Handlers = {};
    std::atomic<bool> m_Running = false;
    std::atomic<bool> m_ShutDown = false;
    std::atomic<bool> m_GrantVirtualStations = false;
    std::atomic<bool> m_ChecksKeyLengths = false;

    // Guards what follows; never held during a call into the DLL.
    std::recursive_mutex m_Lock;
    std::list<Adapter> m_Adapters;
    std::map<const Adapter*, Connection> m_Connections;
    std::map<void*, Bytes> m_Buffers;
    std::set<HANDLE> m_OpenSessions;
    uintptr_t m_LastSession = 0x5E550000;
    std::map<Api, DWORD> m_Failures;
    std::map<Api, std::function<void(const Call&)>> m_Observers;
    std::optional<OneXResult> m_SupplicantResult;
    size_t m_SupplicantPackets = 0;
    bool m_HoldSends = false;
    std::vector<HANDLE> m_HeldSends;
    Bytes m_UserData;
    bool m_Stopping = false;
    std::list<std::future<void>> m_Work;
};

// A frame as ReceivePacket takes it.
Bytes Frame(const Bytes& payload, uint16_t etherType = kEtherTypeEapol, const Mac& peer = Bss{}.bssid);

} // namespace sim
