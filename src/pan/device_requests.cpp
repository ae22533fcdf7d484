// The access point's devices as clients ask for them.

#include "pan/pelno_adapter.h"

#include "base/lookup.h"
#include "base/trace.h"

namespace tavrix {
namespace {

template <typename Code>
struct Traced {
    Code code;
    const char* trace;
};

constexpr Mapping<DriverAuthMode, Traced<ProfileAuthMode>> kAuthModes[] = {
    {DriverAuthMode::Open, {ProfileAuthMode::Open, "PelnoAdapter: GetDeviceList - AuthType is OPEN \n"}},
    {DriverAuthMode::Shared, {ProfileAuthMode::SharedKey, "PelnoAdapter: GetDeviceList - AuthType is SHARED \n"}},
    {DriverAuthMode::WpaPsk, {ProfileAuthMode::WpaPsk, "PelnoAdapter: GetDeviceList - AuthType is WPA PSK \n"}},
    {DriverAuthMode::Wpa2Psk, {ProfileAuthMode::Wpa2Psk, "PelnoAdapter: GetDeviceList - AuthType is RSN PSK \n"}},
};

constexpr Mapping<uint32_t, Traced<ProfileCipher>> kCiphers[] = {
    {DOT11_CIPHER_ALGO_NONE, {ProfileCipher::None, "PelnoAdapter: GetDeviceList - EncryptType is eNoWep \n"}},
    {DOT11_CIPHER_ALGO_WEP40, {ProfileCipher::Wep40, "PelnoAdapter: GetDeviceList - EncryptType is eWep40bit \n"}},
    {DOT11_CIPHER_ALGO_WEP104, {ProfileCipher::Wep104, "PelnoAdapter: GetDeviceList - EncryptType is eWep104bit \n"}},
    {DOT11_CIPHER_ALGO_TKIP, {ProfileCipher::Tkip, "PelnoAdapter: GetDeviceList - EncryptType is eTkip \n"}},
    {DOT11_CIPHER_ALGO_CCMP, {ProfileCipher::Ccmp, "PelnoAdapter: GetDeviceList - EncryptType is eCcmp \n"}},
};

// The fields that both kinds of list have.
void Describe(PAN_CONNECTED_DEVICE_ENTRY& entry, const PAN_DRIVER_DEVICE_ENTRY& device, uint32_t ipAddress)
{
    entry.DeviceAddress = device.Address;
    entry.IpAddress = ipAddress;
    entry.WordA = device.WordA;
    entry.WordB = device.WordB;
    entry.Connected = 1;

    const auto authMode = Lookup(kAuthModes, device.AuthMode);
    TRACE_INFO_TEXT(authMode ? authMode->trace : "PelnoAdapter: GetDeviceList - AuthType is UNKNOWN \n");
    if (authMode)
        entry.AuthMode = authMode->code;

    const auto cipher = Lookup(kCiphers, device.Cipher);
    if (cipher)
        TRACE_INFO_TEXT(cipher->trace);
    entry.Cipher = cipher ? cipher->code : ProfileCipher{};
}

} // namespace

Reply CPelnoAdapter::GetPanDeviceList(const Request& request)
{
    Bytes driverList;
    if (const Status status = OidQueryDeviceList(driverList); status != Status::Success)
        return Reply::Failure(status);
    auto list = ReadPadded<PAN_CONNECTED_DEVICE_LIST>(request.DataArea());
    return GetDeviceList(list, driverList) ? Reply::Value(list) : Reply::Failure(Status::DriverDataOutOfRange);
}

bool CPelnoAdapter::GetDeviceList(PAN_CONNECTED_DEVICE_LIST& list, ByteSpan driverList)
{
    if (CountOfConnectedDevices(driverList) > kMaxConnectedDevices)
        return false;
    list.Count = 0;
    const auto devices = SplitConnectedDevices(driverList);
    for (const DriverDevice& device : devices)
        Describe(list.Entries[list.Count++], device.entry, LeasedAddress(device.entry.Address).value_or(0));
    TraceWalkedSize(devices);
    return true;
}

Reply CPelnoAdapter::GetPelnoConnectedDeviceList(const Request&)
try {
    Bytes driverList;
    if (const Status status = OidQueryDeviceList(driverList); status != Status::Success)
        return Reply::Failure(status);
    const auto list = GetConnectedDeviceList(driverList);
    return list ? Reply::Value(*list) : Reply::Failure(Status::DriverDataOutOfRange);
} catch (...) {
    TRACE_SEVERE("CPelnoAdapter::GetPelnoConnectedDeviceList - caught exception!!!\r\n");
    return Reply::Failure(Status::InvalidParameter);
}

std::optional<PAN_CONNECTED_DEVICE_LIST> CPelnoAdapter::GetConnectedDeviceList(ByteSpan driverList)
{
    if (const DWORD count = CountOfConnectedDevices(driverList); count > kMaxConnectedDevices) {
        TRACE_FAILURE("PelnoAdapter: GetConnectedDeviceList - %lu is too many clients. Max is %lu.\n", count,
                      DWORD{kMaxConnectedDevices});
        return std::nullopt;
    }
    PAN_CONNECTED_DEVICE_LIST list{};
    for (const auto& [device, associationRequest] : SplitConnectedDevices(driverList)) {
        const auto ipAddress = LeasedAddress(device.Address);
        if (!ipAddress)
            TRACE_FAILURE("PelnoAdapter: GetConnectedDeviceList - GetPanClientIpAddress failed.\r\n");

        PAN_CONNECTED_DEVICE_ENTRY& entry = list.Entries[list.Count++];
        Describe(entry, device, ipAddress.value_or(0));
        entry.InterfaceAddress = device.Address;
        if (!associationRequest.empty())
            ProcessAssociationFrames(entry, associationRequest);
    }
    return list;
}

} // namespace tavrix
