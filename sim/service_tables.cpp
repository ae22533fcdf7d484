// The functions that the service offers the DLL.

#include "sim/service.h"

#include <cstring>

namespace sim {
namespace {

constexpr size_t kDefaultKeyLengthOffset = 20;
constexpr size_t kMappingKeyLengthOffset = 18;
constexpr size_t kAccessPointPropertySize = 116;

template <class Function, class Lambda>
void Bind(Function*& entry, Lambda lambda)
{
    static_assert(std::is_same_v<decltype(std::function(lambda)), std::function<Function>>);
    entry = reinterpret_cast<Function*>(AsFunction(lambda));
}

// Both key structures end in a 16-bit length and that many bytes.
Bytes CopyKey(const void* key, size_t lengthOffset)
{
    const size_t headSize = lengthOffset + sizeof(uint16_t);
    return Bytes::Copy(key, headSize + Bytes::Copy(key, headSize).U16(lengthOffset));
}

// A WEP key has the length of its algorithm; the others are not checked.
bool FitsItsAlgorithm(const Bytes& defaultKey)
{
    constexpr size_t kAlgorithmOffset = 8;
    const uint16_t length = defaultKey.U16(kDefaultKeyLengthOffset);
    switch (defaultKey.U32(kAlgorithmOffset)) {
    case DOT11_CIPHER_ALGO_WEP40:
        return length == 5;
    case DOT11_CIPHER_ALGO_WEP104:
        return length == 13;
    default:
        return true;
    }
}

} // namespace

void Service::FillTables()
{
    Bind(apis.Dot11ExtAllocateBuffer, [this](DWORD size, void** buffer) {
        return Enter({.api = Api::AllocateBuffer, .value = size}, [&] {
            *buffer = Allocate(size);
            return ERROR_SUCCESS;
        });
    });
    Bind(apis.Dot11ExtFreeBuffer, [this](void* buffer) {
        Enter({.api = Api::FreeBuffer});
        Free(buffer);
    });
    Bind(apis.Dot11ExtSendUIRequest, [this](HANDLE adapter, DOT11EXT_IHV_UI_REQUEST* request) {
        return Enter({.api = Api::SendUIRequest,
                      .adapter = adapter,
                      .value = request->dwSessionId,
                      .data = Bytes::Copy(request->pvUIRequest, request->dwByteCount)});
    });
    Bind(apis.Dot11ExtSendNotification, [this](HANDLE adapter, L2_NOTIFICATION_DATA* notification) {
        return Enter({.api = Api::SendNotification,
                      .adapter = adapter,
                      .value = notification->NotificationCode,
                      .data = Bytes::Copy(notification->pData, notification->dwDataSize)});
    });
    Bind(apis.Dot11ExtSendPacket, [this](HANDLE adapter, ULONG size, void* frame, HANDLE token) {
        const DWORD result =
            Enter({.api = Api::SendPacket, .adapter = adapter, .session = token, .data = Bytes::Copy(frame, size)});
        if (result == ERROR_SUCCESS || result == ERROR_IO_PENDING)
            CompleteSend(token);
        return result;
    });
    Bind(apis.Dot11ExtNicSpecificExtension,
         [this](HANDLE adapter, DWORD size, void* data, DWORD* outputSize, void* output) {
             const Bytes input = Bytes::Copy(data, size);
             const uint32_t oid = input.size() >= sizeof(uint32_t) ? input.U32(0) : 0;
             return Enter({.api = Api::NicSpecificExtension, .adapter = adapter, .value = oid},
                          [&] { return Find(adapter)->driver.Exchange(input, outputSize, output); });
         });
    FillAssociationEntries();
    FillSecurityEntries();
    FillVirtualStationEntries();
}

void Service::FillAssociationEntries()
{
    Bind(apis.Dot11ExtSetProfileCustomUserData, [this](HANDLE adapter, HANDLE session, DWORD, DWORD size, void* data) {
        const Call call{.api = Api::SetProfileCustomUserData,
                        .adapter = adapter,
                        .session = session,
                        .data = Bytes::Copy(data, size)};
        return Enter(call, [&] {
            const std::lock_guard lock(m_Lock);
            m_UserData = call.data;
            return ERROR_SUCCESS;
        });
    });
    Bind(apis.Dot11ExtGetProfileCustomUserData,
         [this](HANDLE adapter, HANDLE session, DWORD, DWORD* size, void** data) {
             return Enter({.api = Api::GetProfileCustomUserData, .adapter = adapter, .session = session}, [&] {
                 const std::lock_guard lock(m_Lock);
                 *size = static_cast<DWORD>(m_UserData.size());
                 *data = *size ? std::memcpy(Allocate(*size), m_UserData.data(), *size) : nullptr;
                 return ERROR_SUCCESS;
             });
         });
    Bind(apis.Dot11ExtSetCurrentProfile,
         [this](HANDLE adapter, HANDLE session, DOT11EXT_IHV_CONNECTIVITY_PROFILE* connectivity,
                DOT11EXT_IHV_SECURITY_PROFILE* security) {
             return Enter({.api = Api::SetCurrentProfile,
                           .adapter = adapter,
                           .session = session,
                           .profile = CopyFragments(connectivity, security)});
         });
    Bind(apis.Dot11ExtPreAssociateCompletion, [this](HANDLE adapter, HANDLE session, DWORD reason, DWORD result) {
        return Complete({.api = Api::PreAssociateCompletion,
                         .adapter = adapter,
                         .session = session,
                         .reason = reason,
                         .result = result});
    });
    Bind(apis.Dot11ExtPostAssociateCompletion,
         [this](HANDLE adapter, HANDLE session, DOT11_MAC_ADDRESS* peer, DWORD reason, DWORD result) {
             return Complete({.api = Api::PostAssociateCompletion,
                              .adapter = adapter,
                              .session = session,
                              .reason = reason,
                              .result = result,
                              .peer = peer ? std::to_array(*peer) : Mac{}});
         });
    Bind(apis.Dot11ExtSetEtherTypeHandling,
         [this](HANDLE adapter, ULONG backlog, ULONG, DOT11_PRIVACY_EXEMPTION*, ULONG count, USHORT* types) {
             return Enter({.api = Api::SetEtherTypeHandling,
                           .adapter = adapter,
                           .value = backlog,
                           .data = Bytes::Copy(types, count * sizeof *types)});
         });
}

void Service::FillSecurityEntries()
{
    Bind(apis.Dot11ExtSetAuthAlgorithm, [this](HANDLE adapter, DWORD algorithm) {
        return Enter({.api = Api::SetAuthAlgorithm, .adapter = adapter, .value = algorithm});
    });
    Bind(apis.Dot11ExtSetUnicastCipherAlgorithm, [this](HANDLE adapter, DWORD algorithm) {
        return Enter({.api = Api::SetUnicastCipherAlgorithm, .adapter = adapter, .value = algorithm});
    });
    Bind(apis.Dot11ExtSetMulticastCipherAlgorithm, [this](HANDLE adapter, DWORD algorithm) {
        return Enter({.api = Api::SetMulticastCipherAlgorithm, .adapter = adapter, .value = algorithm});
    });
    Bind(apis.Dot11ExtSetDefaultKey,
         [this](HANDLE adapter, DOT11_CIPHER_DEFAULT_KEY_VALUE* key, DOT11_DIRECTION direction) {
             const Bytes value = CopyKey(key, kDefaultKeyLengthOffset);
             return Enter({.api = Api::SetDefaultKey, .adapter = adapter, .value = direction, .data = value}, [&] {
                 return m_ChecksKeyLengths && !FitsItsAlgorithm(value) ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
             });
         });
    Bind(apis.Dot11ExtSetKeyMappingKey, [this](HANDLE adapter, DOT11_CIPHER_KEY_MAPPING_KEY_VALUE* key) {
        return Enter({.api = Api::SetKeyMappingKey, .adapter = adapter, .data = CopyKey(key, kMappingKeyLengthOffset)});
    });
    Bind(apis.Dot11ExtSetDefaultKeyId, [this](HANDLE adapter, ULONG id) {
        return Enter({.api = Api::SetDefaultKeyId, .adapter = adapter, .value = id});
    });
    Bind(apis.Dot11ExtSetExcludeUnencrypted, [this](HANDLE adapter, BOOL exclude) {
        return Enter({.api = Api::SetExcludeUnencrypted, .adapter = adapter, .value = static_cast<uint32_t>(exclude)});
    });
    Bind(apis.Dot11ExtStartOneX, [this](HANDLE adapter, EAP_ATTRIBUTES*) {
        return Enter({.api = Api::StartOneX, .adapter = adapter}, [&] { return StartOneX(*Find(adapter)); });
    });
    Bind(apis.Dot11ExtStopOneX, [this](HANDLE adapter) {
        return Enter({.api = Api::StopOneX, .adapter = adapter}, [&] { return StopOneX(*Find(adapter)); });
    });
    Bind(apis.Dot11ExtProcessSecurityPacket, [this](HANDLE adapter, DWORD size, void* packet) {
        return Enter({.api = Api::ProcessSecurityPacket, .adapter = adapter, .data = Bytes::Copy(packet, size)},
                     [&] { return AdvanceSupplicant(*Find(adapter), 1); });
    });
}

void Service::FillVirtualStationEntries()
{
    Bind(virtualStationApis.Dot11ExtRequestVirtualStation, [this](HANDLE adapter, void*) {
        return Enter({.api = Api::RequestVirtualStation, .adapter = adapter},
                     [&] { return BringUpVirtualStation(*Find(adapter)); });
    });
    Bind(virtualStationApis.Dot11ExtReleaseVirtualStation,
         [this](HANDLE adapter, void*) { return Enter({.api = Api::ReleaseVirtualStation, .adapter = adapter}); });
    Bind(virtualStationApis.Dot11ExtQueryVirtualStationProperties,
         [this](HANDLE adapter, BOOL* isVirtual, GUID* physicalGuid, void*) {
             return Enter({.api = Api::QueryVirtualStationProperties, .adapter = adapter}, [&] {
                 const Adapter* physical = Find(adapter)->physical;
                 *isVirtual = physical != nullptr;
                 *physicalGuid = physical ? physical->guid : GUID{};
                 return ERROR_SUCCESS;
             });
         });
    Bind(virtualStationApis.Dot11ExtSetVirtualStationAPProperties,
         [this](HANDLE adapter, HANDLE session, DWORD count, DOT11EXT_VIRTUAL_STATION_AP_PROPERTY* properties, void*) {
             return Enter({.api = Api::SetVirtualStationAPProperties,
                           .adapter = adapter,
                           .session = session,
                           .value = count,
                           .data = Bytes::Copy(properties, count * kAccessPointPropertySize)});
         });
}

} // namespace sim
