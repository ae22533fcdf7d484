#include "sim/connection.h"

#include <stdexcept>

namespace sim {
namespace {

constexpr uint16_t kEssWithPrivacy = 0x0011;

std::wstring Section(const ControlReply& reply, const std::wstring& element)
{
    if (reply.result != ERROR_SUCCESS || reply.output.U32(4) != 1)
        throw std::runtime_error("the DLL did not build the section");
    const Bytes text = DataOf(reply);
    return L"<" + element + L" xmlns =\"http://www.tavrix.example/IHV/v1\"><" + element + L"Data>" +
           std::wstring(text.begin(), text.end()) + L"</" + element + L"Data></" + element + L">";
}

Network NetworkWith(Service& service, Adapter& adapter, const SecurityFields& security, const Bytes& elements = {})
{
    Network network;
    network.profile = {BuildSection(service, adapter, ConnectionFields{.features = security.features}),
                       BuildSection(service, adapter, security)};
    Bss& accessPoint = network.visible[0];
    accessPoint.elements.AddU8(0).AddU8(static_cast<uint8_t>(network.ssid.size())).AddText(network.ssid).Add(elements);
    if (security.cipher != Cipher::None)
        accessPoint.capabilities = kEssWithPrivacy;
    return network;
}

bool Succeeds(const Service& service, const Outcome& step)
{
    const auto completion = step.result == ERROR_SUCCESS ? service.WaitForCompletion(step) : std::nullopt;
    return completion && completion->result == ERROR_SUCCESS && completion->reason == 0;
}

} // namespace

Bytes ConnectionFields::ToBytes() const
{
    return Bytes(556)
        .PutU32(0, options)
        .PutText(4, mandatoryAp)
        .Put(24, Bytes::Copy(text.data(), text.size() * sizeof(wchar_t)))
        .PutU32(544, features)
        .PutU32(552, filtersAddresses);
}

Bytes SecurityFields::ToBytes() const
{
    Bytes fields(732);
    fields.PutU32(0, features).PutU32(4, static_cast<uint32_t>(auth)).PutU32(8, static_cast<uint32_t>(cipher));
    fields.PutU16(12, defaultKey);
    for (size_t key = 0; key < wepKeys.size(); ++key)
        fields.PutText(20 + 27 * key, wepKeys[key]);
    return fields.PutU32(128, psk.empty() && !passPhrase.empty()).PutText(132, psk).PutText(432, passPhrase);
}

ControlReply SendControl(Service& service, Adapter& adapter, uint32_t code, const Bytes& data, DWORD outputSize)
{
    return service.Control(adapter, Bytes::Words({code, 0, 0, 0, static_cast<uint32_t>(data.size())}).Add(data),
                           outputSize);
}

Bytes DataOf(const ControlReply& reply)
{
    return reply.output.Slice(kControlHeadSize, reply.output.U32(12));
}

std::wstring BuildSection(Service& service, Adapter& adapter, const ConnectionFields& fields)
{
    return Section(SendControl(service, adapter, kBuildConnectionSection, fields.ToBytes()), L"IHVConn");
}

std::wstring BuildSection(Service& service, Adapter& adapter, const SecurityFields& fields)
{
    return Section(SendControl(service, adapter, kBuildSecuritySection, fields.ToBytes()), L"IHVSec");
}

Network OpenNetwork(Service& service, Adapter& adapter)
{
    return NetworkWith(service, adapter, {});
}

Network WepNetwork(Service& service, Adapter& adapter)
{
    return NetworkWith(service, adapter,
                       {.cipher = Cipher::Wep104, .defaultKey = 1, .wepKeys = {"0102030405060708090A0B0C0D"}});
}

Network EnterpriseNetwork(Service& service, Adapter& adapter)
{
    // CCMP as group and pairwise cipher; 802.1X and CCKM as key management.
    const Bytes rsnElement = Bytes::FromHex("30 18 0100 000FAC04 0100 000FAC04 0200 000FAC01 00409600 0000");
    Network network = NetworkWith(service, adapter, {Auth::Wpa2, Cipher::Ccmp, kFeatureKeyCaching}, rsnElement);
    network.profile.useWindowsOneX = true;
    return network;
}

Bytes KeyFrame(uint8_t mark)
{
    constexpr uint16_t kDescriptorSize = 95;
    return Frame(Bytes::FromHex("02 03").AddU16Be(kDescriptorSize).Add(Bytes(kDescriptorSize, mark)));
}

Bytes IdentityRequestFrame()
{
    return Frame(Bytes::FromHex("02 00 0005 01 07 0005 01"));
}

void ReportLink(Machine& machine, const Adapter& adapter, bool up)
{
    machine.wlan.Notify(WLAN_NOTIFICATION_SOURCE_MSM,
                        up ? wlan_notification_msm_associated : wlan_notification_msm_disconnected, adapter.guid);
}

void PlayKeyExchange(Service& service, Plugin& session)
{
    service.ScriptSupplicant(OneXResult{});
    session.On(Plugin::kOnEvent, [&session](const PluginCall& event) {
        return event.values[0] == kKeysEvent ? session.IndicateResult(event.adapter, kExchangeSucceeded) : S_OK;
    });
}

bool Associate(Machine& machine, Adapter& adapter, const Network& network)
{
    if (!Succeeds(machine.service, machine.service.PerformPreAssociate(adapter, network)))
        return false;
    ReportLink(machine, adapter, true);
    return true;
}

bool Connect(Machine& machine, Adapter& adapter, const Network& network, const Association& association)
{
    return Associate(machine, adapter, network) &&
           Succeeds(machine.service, machine.service.PerformPostAssociate(adapter, association));
}

void Disconnect(Machine& machine, Adapter& adapter)
{
    machine.service.StopPostAssociate(adapter);
    ReportLink(machine, adapter, false);
    machine.service.AdapterReset(adapter);
}

} // namespace sim
