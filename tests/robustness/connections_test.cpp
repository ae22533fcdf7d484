// What the service passes on unread: control requests, profiles, networks, association frames and packets.

#include "tests/robustness/hostile_fixture.h"
#include "tests/robustness/valid_inputs.h"

namespace sim {
namespace {

const SecurityFields kSecurities[] = {
    {},
    {.cipher = Cipher::Wep40, .defaultKey = 2, .wepKeys = {"0102030405", "0A0B0C0D0E"}},
    {.auth = Auth::SharedKey, .cipher = Cipher::Wep104, .defaultKey = 1, .wepKeys = {std::string(26, '7')}},
    {.auth = Auth::WpaPsk, .cipher = Cipher::Tkip, .psk = std::string(64, 'a')},
    {.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .passPhrase = "low tide"},
    {.auth = Auth::Wpa2, .cipher = Cipher::Ccmp, .features = kFeatureKeyCaching | kFeatureRadioMeasurement},
};
const ConnectionFields kConnection = {.options = 1 << 22, .mandatoryAp = "02:A9:00:00:00:01", .text = L"Harbour"};

Bytes TerminatedWide(const Bytes& text)
{
    Bytes wide;
    for (const uint8_t character : text)
        wide.AddU16(character == 0xFF ? 0xD800 : character);
    return wide.AddU16(0);
}

Bytes BssList()
{
    const Bytes elements = RichElements();
    Bytes entry = Bytes(64).Put(16, Bss{}.bssid).PutU32(24, dot11_BSS_type_infrastructure).PutU16(56, 0x11);
    entry.PutU32(60, elements.size()).Add(elements);
    return Bytes(entry).Add(entry);
}

Bytes AssociationParameters()
{
    const Bytes frame = Bytes(12).Add(RichElements());
    const auto size = static_cast<uint32_t>(frame.size());
    Bytes parameters =
        Bytes(88).Put(4, Bss{}.bssid).Put(20, Bytes::Words({88, size, 88, size, 88, size, 88, size, 6, 4, 4}));
    return parameters.Add(frame);
}

class HostileConnections : public HostileTest {
protected:
    const DOT11EXT_IHV_HANDLERS& Dll() { return service.Handlers(); }

    Bytes Sometimes(const Bytes& valid) { return random.OneIn(3) ? random.Mutate(valid) : valid; }

    Bytes Fields(bool security) { return security ? random.Pick(kSecurities).ToBytes() : kConnection.ToBytes(); }

    // The DLL seals whatever fields it is given, so that nonsense gets past the check of the text.
    Bytes SealedText(Adapter& adapter, bool security)
    {
        Bytes fields = Fields(security);
        if (!random.OneIn(3))
            random.Corrupt(fields);
        Trying("section of kind", security, fields);
        return DataOf(
            SendControl(service, adapter, security ? kBuildSecuritySection : kBuildConnectionSection, fields));
    }

    Bytes Fragment(Adapter& adapter, bool security)
    {
        const char* const name = security ? "IHVSec" : "IHVConn";
        const Bytes xml =
            Bytes::FromText(Format("<%s xmlns =\"http://www.tavrix.example/IHV/v1\"><%sData>", name, name))
                .Add(SealedText(adapter, security))
                .AddText(Format("</%sData></%s>", name, name));
        return TerminatedWide(random.OneIn(5) ? random.Mutate(xml) : xml);
    }

    // True when the pre-association was accepted; it has then been completed.
    bool OfferProfile(Adapter& adapter)
    {
        const Fenced connectivityXml(Fragment(adapter, false));
        const Fenced securityXml(Fragment(adapter, true));
        const Fenced ssids(Bytes(40, 'x').PutU32(0, !random.OneIn(8)).PutU32(4, random.Number(32)));
        const Fenced networks(random.Mutate(BssList()));
        DOT11_MSSECURITY_SETTINGS windows = {};
        DOT11EXT_IHV_PROFILE_PARAMS parameters = {ssids.Get<DOT11EXT_IHV_SSID_LIST>(),
                                                  DOT11_BSS_TYPE(random.OneIn(4) ? random.Below(4) : 1),
                                                  random.OneIn(4) ? &windows : nullptr};
        DOT11EXT_IHV_CONNECTIVITY_PROFILE connectivity = {random.OneIn(8) ? nullptr : connectivityXml.Get<wchar_t>()};
        DOT11EXT_IHV_SECURITY_PROFILE security = {random.OneIn(8) ? nullptr : securityXml.Get<wchar_t>(),
                                                  random.OneIn(2)};
        DOT11_BSS_LIST list = {networks.Size(), networks.Get()};
        DOT11EXT_IHV_DISCOVERY_PROFILE_LIST discovered = {};
        Outcome step = {.session = service.OpenSession()};

        Trying("profile handlers", 0, networks.Copy());
        const HANDLE handle = adapter.ihvHandle;
        Dll().Dot11ExtIhvValidateProfile(handle, &parameters, &connectivity, &security, &step.reason);
        Dll().Dot11ExtIhvPerformCapabilityMatch(handle, &parameters, &connectivity, &security, &list, &step.reason);
        if (!Dll().Dot11ExtIhvCreateDiscoveryProfiles(handle, random.OneIn(2), &parameters, &list, &discovered,
                                                      &step.reason))
            Release(discovered);
        if (Dll().Dot11ExtIhvPerformPreAssociate(handle, step.session, &parameters, &connectivity, &security, &list,
                                                 &step.reason))
            return false;
        EXPECT_TRUE(service.WaitForCompletion(step));
        return true;
    }

    void Release(const DOT11EXT_IHV_DISCOVERY_PROFILE_LIST& list)
    {
        const auto release = service.apis.Dot11ExtFreeBuffer;
        for (const auto& profile : std::span(list.pIhvDiscoveryProfiles, list.dwCount)) {
            release(profile.IhvConnectivityProfile.pszXmlFragmentIhvConnectivity);
            release(profile.IhvSecurityProfile.pszXmlFragmentIhvSecurity);
        }
        release(list.pIhvDiscoveryProfiles);
    }

    void OfferAssociation(Adapter& adapter)
    {
        const Fenced port(Bytes(20).Put(0, Bss{}.bssid).PutU32(12, !random.OneIn(4)).PutU32(16, random.OneIn(4)));
        Bytes bytes = random.Mutate(AssociationParameters());
        // The service aligns its structure.
        bytes.resize(bytes.size() / 4 * 4);
        const Fenced parameters(bytes);
        Trying("association", 0, bytes);
        Dll().Dot11ExtIhvPerformPostAssociate(adapter.ihvHandle, service.OpenSession(), port.Get<DOT11_PORT_STATE>(),
                                              parameters.Size(),
                                              parameters.Get<DOT11_ASSOCIATION_COMPLETION_PARAMETERS>());
    }

    void OfferFrame(Adapter& adapter, const Bytes& bytes)
    {
        const Fenced frame(bytes);
        Trying("frame", 0, bytes);
        Dll().Dot11ExtIhvReceivePacket(adapter.ihvHandle, frame.Size(), frame.Get());
    }

    void OfferSupplicantResult(Adapter& adapter)
    {
        const OneXResult result = {DOT11_MSONEX_RESULT(random.OneIn(3) ? random.Below(3) : 0), random.Number(0),
                                   random.NoiseUpTo(600), random.NoiseUpTo(600)};
        Trying("supplicant result", result.result, result.sendKey);
        service.OnexIndicateResult(adapter, result);
    }
};

TEST_P(HostileConnections, ControlRequestsSurviveAnyInputAndOutputSize)
{
    constexpr uint32_t kOutputSizes[] = {0, 1, 19, 20, 23, 24, 35, 36, 575, 576, 751, 752, 4096, 4096, 4096};
    for (uint32_t round = 0; round < 1200; ++round) {
        Adapter& adapter = *random.Pick(adapters);
        const uint32_t code = random.OneIn(8) ? random.Number(4096) : kBuildConnectionSection + round % 6;
        const bool security = code >= kBuildSecuritySection;
        const Bytes data = Sometimes(code % 2 ? SealedText(adapter, security) : Fields(security));
        const Fenced input(Sometimes(Bytes::Words({code, 0, 0, 0, static_cast<uint32_t>(data.size())}).Add(data)));
        const Fenced output(Bytes(random.OneIn(4) ? random.Below(4096) : random.Pick(kOutputSizes)));

        Trying("control request", code, input.Copy());
        DWORD returned = 0;
        if (!Dll().Dot11ExtIhvControl(adapter.ihvHandle, input.Size(), input.Get(), output.Size(), output.Get(),
                                      &returned)) {
            ASSERT_LE(returned, output.Size()) << code;
        }
        ExpectNoPoison("the output", output.Copy());
    }
}

TEST_P(HostileConnections, EveryStepSurvivesNonsenseAndAGoodConnectionFollows)
{
    constexpr uint32_t kSetP2pMode = 1161;
    int accepted = 0;
    for (int round = 0; round < 150; ++round) {
        Adapter& adapter = *adapters[round % adapters.size()];
        Ask(adapter, kSetP2pMode, Bytes::Words({1 + random.Below(3)}));
        accepted += OfferProfile(adapter);
        ReportLink(machine, adapter, true);
        OfferAssociation(adapter);
        OfferFrame(adapter, random.Mutate(KeyFrame()));
        OfferSupplicantResult(adapter);
        OfferFrame(adapter, random.Mutate(KeyFrame()));
        ExpectNoPoison("the current profile", service.QueryUIRequest(adapter).data);
        service.Settle();
        if (!random.OneIn(4))
            Disconnect(machine, adapter);
        ExpectStillServing();
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(accepted, 15);

    Disconnect(machine, cyrrel);
    EXPECT_TRUE(Connect(machine, cyrrel, WepNetwork(service, cyrrel), {.authorized = true}));
}

TEST_P(HostileConnections, FramesOfEveryTypeAndSizeAreSurvivedInEveryState)
{
    constexpr size_t kEapolTypeOffset = 9;
    for (int round = 0; round < 18; ++round) {
        Adapter& adapter = *adapters[round % adapters.size()];
        Stir(adapter);
        for (uint8_t type = 0; type < 6; ++type) {
            Bytes frame = IdentityRequestFrame().PutU8(kEapolTypeOffset, type);
            for (size_t size = 0; size <= frame.size(); ++size)
                OfferFrame(adapter, frame.Slice(0, size));
            for (const size_t size : {2340, 2341, 2346, 2347, 4097, 70000})
                OfferFrame(adapter, Bytes(frame).PutU8(size - 1, 0));
            OfferFrame(adapter, random.Mutate(frame));
        }
        const Fenced response(random.NoiseUpTo(4000));
        Dll().Dot11ExtIhvProcessUIResponse(service.QueryUIRequest(adapter).id, response.Size(), response.Get());
        ExpectStillServing();
    }
}

WITH_AND_WITHOUT_PLUGINS(HostileConnections);

} // namespace
} // namespace sim
