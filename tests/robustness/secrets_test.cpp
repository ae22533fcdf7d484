#include "sim/access_point.h"
#include "sim/p2p_peers.h"
#include "sim/pan_clients.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

// So many bytes of a secret in a row give it away, so a dump may break its lines anywhere.
constexpr size_t kTellingLength = 5;

std::string TextOf(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// What is left of a text, narrow or wide, without case, separators and prefixes.
std::string HexDigitsOf(std::string_view text)
{
    std::string digits;
    for (const unsigned char character : text) {
        if (std::isxdigit(character))
            digits += static_cast<char>(std::tolower(character));
        else if (character == 'x' && digits.ends_with('0'))
            digits.pop_back();
    }
    return digits;
}

class Output {
public:
    explicit Output(std::string text) : m_Text(std::move(text)), m_Digits(HexDigitsOf(m_Text))
    {
        std::erase(m_Text, '\0');
    }

    bool Shows(const Bytes& secret) const
    {
        for (size_t at = 0; at + kTellingLength <= secret.size(); ++at) {
            const Bytes piece = secret.Slice(at, kTellingLength);
            if (m_Text.find(TextOf(piece)) != m_Text.npos || m_Digits.find(HexDigitsOf(piece.Hex())) != m_Digits.npos)
                return true;
        }
        return false;
    }

private:
    std::string m_Text;
    std::string m_Digits;
};

TEST(SecretSearch, FindsASecretInEveryForm)
{
    const Bytes secret = Bytes::FromText("JK-LMNO");
    using namespace std::string_literals;
    for (const std::string& text :
         {"key JK-LM"s, "K\0-\0L\0M\0N\0"s, "4a4b2d4c4d"s, "2D:4C:4D:4E:4F"s, "0x4A, 0x4B, 0x2D,\r\n0x4C, 0x4D"s})
        EXPECT_TRUE(Output(text).Shows(secret)) << text;
    EXPECT_FALSE(Output("JK-L 4A 4B 2D 4C").Shows(secret));
}

// The failure paths trace more, so each story is told again on a machine that refuses the keys.
class Secrets : public UnstartedMachineTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        machine.module.Hook("OutputDebugStringA", [this](const char* text) { debugStrings.Add(text); });
        ASSERT_EQ(machine.Start(), 0u);
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
        ASSERT_EQ(service.InitAdapter(station), 0u);
        if (!GetParam())
            return;
        for (const Api api : {Api::SetDefaultKey, Api::SetKeyMappingKey, Api::SendPacket, Api::ProcessSecurityPacket})
            service.Fail(api, ERROR_GEN_FAILURE);
        station.driver.FailWithStatus(kOidPairwiseKey);
        station.driver.FailTransport(kOidGroupKey);
    }

    // Bytes that no other secret has in this order; `first` and `span` give their range.
    Bytes Key(const char* name, size_t size, uint8_t first = 0x80, uint8_t span = 0x7F)
    {
        Bytes key(size);
        for (uint8_t& byte : key)
            byte = first + (m_State = m_State * 1103515245 + 12345) / 65536 % span;
        return m_Secrets[name] = key;
    }
    std::string Phrase(const char* name, size_t size) { return TextOf(Key(name, size, 'g', 16)); }

    // Each secret must have got where it is needed, and nowhere else.
    void ExpectKept()
    {
        machine.Unload();
        Bytes needed;
        for (const Call& call : service.calls.All())
            needed.Add(call.data);
        for (const OidRequest& request : station.driver.requests.All())
            needed.Add(request.data);
        for (const Plugin* plugin : {&session, &authenticator, &wsc, &supplicant}) {
            for (const PluginCall& call : plugin->calls.All())
                needed.Add(call.data).Add(call.profile);
        }

        const Output delivered(TextOf(needed));
        const Output published(Published());
        for (const auto& [name, secret] : m_Secrets) {
            EXPECT_TRUE(delivered.Shows(secret)) << name << " was never used";
            EXPECT_FALSE(published.Shows(secret)) << name << " was given away";
        }
    }

    static constexpr uint32_t kOidPairwiseKey = 0xFF100210;
    static constexpr uint32_t kOidGroupKey = 0xFF100211;

    Log<std::string> debugStrings;
    Plugin& session = InstallPlugin(machine, kSessionPlugin);
    Plugin& authenticator = InstallPlugin(machine, kAuthenticatorPlugin);
    Plugin& wsc = InstallPlugin(machine, kSimpleConfigPlugin);
    Plugin& supplicant = InstallPlugin(machine, kP2pSupplicantPlugin);
    Adapter& adapter = machine.InstallAdapter(Generation::Cyrrel);
    Adapter& station = machine.InstallVirtualStation(adapter);

private:
    std::string Published() const
    {
        Bytes all;
        for (const TraceRecord& record : machine.traces.All())
            all.AddText(record.text).Add(record.data);
        for (const std::string& text : debugStrings.All())
            all.AddText(text);
        for (const auto* log : {&machine.provider.events, &machine.provider.qosEvents}) {
            for (const ProviderEvent& event : log->All())
                all.Add(event.data);
        }
        for (const Bytes& record : machine.provider.dot1xRecords.All())
            all.Add(record);
        return TextOf(all);
    }

    std::map<std::string, Bytes> m_Secrets;
    uint32_t m_State = 1;
};

// Everything from the nonce on: with it a passphrase can be guessed at leisure, and the group key unwrapped.
Bytes KeyFrameWith(const Bytes& keyMaterial)
{
    constexpr size_t kNonceOffset = 25;
    return KeyFrame().Put(kNonceOffset, keyMaterial);
}

TEST_P(Secrets, StayOutOfWhatAStationPublishes)
{
    constexpr uint32_t kSet = 1;
    constexpr uint32_t kOidDefaultKey = 0x0E01018B;
    constexpr uint32_t kOidKeyMappingKey = 0x0E01018C;

    const SecurityFields profiles[] = {
        {.cipher = Cipher::Wep104, .defaultKey = 1, .wepKeys = {Key("WEP key", 13).Hex()}},
        {.auth = Auth::WpaPsk, .cipher = Cipher::Tkip, .features = kFeatureKeyCaching, .psk = Key("PSK", 32).Hex()},
        {Auth::Wpa2Psk, Cipher::Ccmp, kFeatureKeyCaching, 0, {}, {}, Phrase("passphrase", 20)},
    };
    for (const SecurityFields& security : profiles) {
        Network network = EnterpriseNetwork(service, adapter);
        network.profile.security = BuildSection(service, adapter, security);
        network.profile.useWindowsOneX = false;
        service.ValidateProfile(adapter, network);
        service.PerformCapabilityMatch(adapter, network);
        service.CreateDiscoveryProfiles(adapter, network);
        EXPECT_TRUE(Connect(machine, adapter, network, {.authorized = true}) || GetParam());
        // For the user interface, which is meant to have the keys.
        service.calls.Add({.api = Api::SendUIRequest, .data = service.QueryUIRequest(adapter).data});
        Disconnect(machine, adapter);
    }

    PlayKeyExchange(service, session);
    service.ScriptSupplicant(OneXResult{.sendKey = Key("send key", 32), .receiveKey = Key("receive key", 32)});
    ASSERT_TRUE(Connect(machine, adapter, EnterpriseNetwork(service, adapter)));
    service.ReceivePacket(adapter, Frame(Bytes::FromHex("02 00 0015 01 07 0015 06").Add(Key("EAP data", 16))));
    service.ReceivePacket(adapter, KeyFrameWith(Key("received key frame", 78)));
    ASSERT_TRUE(session.WaitForEvent(kFrameEvent));
    session.Send(adapter.mac, KeyFrameWith(Key("sent key frame", 78)));
    session.Oid(adapter.mac, kSet, kOidDefaultKey, Bytes(22).PutU16(20, 16).Add(Key("group key", 16)));
    session.Oid(adapter.mac, kSet, kOidKeyMappingKey, Bytes(20).PutU16(18, 16).Add(Key("pairwise key", 16)));
    Disconnect(machine, adapter);

    ExpectKept();
}

TEST_P(Secrets, StayOutOfWhatAnAccessPointPublishes)
{
    using namespace p2p;
    constexpr uint32_t kSecondaryKeyOption = 1 << 22;
    constexpr uint32_t kSetWpsMethod = 1171;
    constexpr uint16_t kUserPin = 1;
    constexpr uint32_t kSetPairwiseKey = 8;
    constexpr uint32_t kSetGroupKey = 9;
    const Mac phone = PeerAddress(1);

    const Bytes secondaryKey = Bytes::FromText(Phrase("secondary key", 20)).AddU8(0);
    machine.wlan.Change([&](Wlan::State& state) { state.secondaryKey = secondaryKey; });
    const Network network = {
        .ssid = "Desk",
        .profile = {BuildSection(service, station, ConnectionFields{.options = kSecondaryKeyOption}),
                    BuildSection(service, station,
                                 SecurityFields{.auth = Auth::Wpa2Psk,
                                                .cipher = Cipher::Ccmp,
                                                .passPhrase = Phrase("passphrase", 20)})}};
    // The phone has negotiated to join this adapter's group by PIN.
    ASSERT_TRUE(machine.Request(station, kSetWpsMethod, Bytes(20).Put(4, Key("PIN", 8, '1', 9))).Succeeded());
    station.driver.Indicate(kEventNegotiationComplete,
                            NegotiationCompleteEvent(phone, 0, kGroupOwnerMode, WpsElement(kPasswordId, kUserPin)));
    if (GetParam()) {
        // Windows refuses the access point's keys once: the step fails, and takes back what it gave.
        service.Fail(Api::SetVirtualStationAPProperties, ERROR_GEN_FAILURE);
        EXPECT_FALSE(pan::StartAccessPoint(machine, station, network));
        service.Fail(Api::SetVirtualStationAPProperties, ERROR_SUCCESS);
    }
    ASSERT_TRUE(pan::StartAccessPoint(machine, station, network));

    // The phone comes without the key, is given it for the PIN, and comes back.
    auto& clients = station.driver.Part<pan::Clients>();
    clients.Join({phone, pan::kOpen, pan::kNoCipher});
    clients.Leave(phone);
    clients.Join({phone});

    authenticator.SetActive(station.mac);
    authenticator.Send(station.mac, Bytes(phone).Add(KeyFrameWith(Key("sent key frame", 78))));
    service.ReceivePacket(station, KeyFrameWith(Key("received key frame", 78)));
    ASSERT_TRUE(authenticator.WaitForEvent(kFrameEvent));
    authenticator.Request(station.mac, kSetPairwiseKey, Bytes(phone).Add(Key("pairwise key", 16)));
    authenticator.Request(station.mac, kSetGroupKey, Key("group key", 16));
    EXPECT_TRUE(machine.Request(station, pan::kListDevices).Succeeded());
    Disconnect(machine, station);

    // The same profile, as the client of another's group.
    ASSERT_TRUE(machine.Request(station, kAddNetwork, NetworkRequest(kClientMode, "Desk", phone)).status == 0);
    ASSERT_TRUE(Associate(machine, station, network));
    service.PerformPostAssociate(station);
    supplicant.IndicateResult(station.mac, GetParam() ? kExchangeFailed : kExchangeSucceeded);
    Disconnect(machine, station);

    ExpectKept();
}

INSTANTIATE_TEST_SUITE_P(, Secrets, testing::Bool(),
                         [](const auto& run) { return run.param ? "Refused" : "Accepted"; });

} // namespace
} // namespace sim
