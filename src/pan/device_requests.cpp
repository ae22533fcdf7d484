// The access point's devices as clients ask for them.

#include "pan/pelno_adapter.h"

#include "base/lookup.h"
#include "base/trace.h"

namespace tavrix {
namespace {

template <typename Code>
struct Named {
    Code code;
    const char* name;
};

constexpr Mapping<DriverAuthMode, Named<ProfileAuthMode>> kAuthModes[] = {
    {DriverAuthMode::Open, {ProfileAuthMode::Open, "OPEN"}},
    {DriverAuthMode::Shared, {ProfileAuthMode::SharedKey, "SHARED"}},
    {DriverAuthMode::WpaPsk, {ProfileAuthMode::WpaPsk, "WPA PSK"}},
    {DriverAuthMode::Wpa2Psk, {ProfileAuthMode::Wpa2Psk, "RSN PSK"}},
};

constexpr Mapping<uint32_t, Named<ProfileCipher>> kCiphers[] = {
    {DOT11_CIPHER_ALGO_NONE, {ProfileCipher::None, "eNoWep"}},
    {DOT11_CIPHER_ALGO_WEP40, {ProfileCipher::Wep40, "eWep40bit"}},
    {DOT11_CIPHER_ALGO_WEP104, {ProfileCipher::Wep104, "eWep104bit"}},
    {DOT11_CIPHER_ALGO_TKIP, {ProfileCipher::Tkip, "eTkip"}},
    {DOT11_CIPHER_ALGO_CCMP, {ProfileCipher::Ccmp, "eCcmp"}},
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
    TRACE_INFO("PelnoAdapter: GetDeviceList - AuthType is %s \n", authMode ? authMode->name : "UNKNOWN");
    if (authMode)
        entry.AuthMode = authMode->code;

    const auto cipher = Lookup(kCiphers, device.Cipher);
    if (cipher)
        TRACE_INFO("PelnoAdapter: GetDeviceList - EncryptType is %s \n", cipher->name);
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
