// The adapter's operations that no handler reaches, on an object that is linked into the test.

#include "adapters/abg/abg_adapter.h"
#include "adapters/cipher_keys.h"
#include "base/os_version.h"
#include "base/text.h"
#include "host/dispatcher.h"
#include "security/ciphers/ssl_encrypter.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/own_import.h"

namespace tavrix {
namespace {

using sim::Api;
using testing::ElementsAre;
using testing::IsEmpty;
using Guard = CBasicAdapter::CWifiIHVProfileCrypt;

constexpr uint32_t kOidCurrentProfile = 0xFF100019;
constexpr uint32_t kOidComputerName = 0xFF100056;
constexpr uint32_t kOidKeyCaching = 0xFF100043;
constexpr uint32_t kLinkDownEvent = 257;

struct OpenedAdapter : CBasicabgAdapter {
    using CBasicabgAdapter::AwaitKeyExchange;
    using CBasicabgAdapter::BeginPostAssociation;
    using CBasicabgAdapter::CBasicabgAdapter;
    using CBasicabgAdapter::CountEvent;
    using CBasicabgAdapter::DecryptIHVProfile;
    using CBasicabgAdapter::EncryptIHVProfile;
    using CBasicabgAdapter::GetEventCounters;
    using CBasicabgAdapter::m_AssociationState;
    using CBasicabgAdapter::m_LinkUp;
    using CBasicabgAdapter::m_StatusFlagA;
    using CBasicabgAdapter::m_StatusFlagB;
    using CBasicabgAdapter::NotifyWscNetworkFound;
    using CBasicabgAdapter::PublishCurrentProfile;
    using CBasicabgAdapter::QueryHWRadioSwitch;
    using CBasicabgAdapter::RenewIpAddressIfNeeded;
    using CBasicabgAdapter::SetATIMWindowDefault;
    using CBasicabgAdapter::SetDriverParam018;
    using CBasicabgAdapter::SupplicantUse;
    using CBasicabgAdapter::UpdateTcpipSettings;
};

ProfileRecord WepProfile(const char* ssid = "Harbour")
{
    ProfileRecord profile{};
    CopyText(profile.Name, "Home");
    CopyText(profile.Ssid, ssid);
    CopyText(profile.MandatoryAp, "02A9000000FE");
    CopyText(profile.ReservedAp, "0A0B0C0D0E0F");
    CopyText(profile.Wep2, "0102030405");
    profile.DefaultWep = 2;
    profile.OpMode = ProfileOpMode::Infrastructure;
    profile.AuthMode = ProfileAuthMode::Open;
    profile.WepAlgorithm = ProfileCipher::Wep40;
    return profile;
}

class LinkedAdapter : public sim::UnstartedMachineTest {
protected:
    ADAPTER_RECORD Record()
    {
        g_Dot11ExtAPIs = service.apis;
        ADAPTER_RECORD made;
        made.serviceHandle = installed.Handle();
        made.mac = installed.mac;
        made.guidText = installed.guidText;
        made.deviceName = "\\Device\\Q17Trans_" + installed.guidText;
        made.classKeyPath = installed.classKey.Path();
        return made;
    }

    Status Apply(ProfileRecord profile) { return adapter.ApplyValidatedProfile(profile); }

    // Each use of the profile's key begins by turning the pass phrase to upper case.
    int keyUses = 0;
    int failingKeyUse = 0;
    const sim::ImportHook keyHook = sim::HookOwnImport("CharUpperBuffA", [this](char*, DWORD length) {
        return ++keyUses == failingKeyUse ? throw std::bad_alloc() : length;
    });
    const sim::ImportHook noPauses =
        sim::HookOwnImport("WaitForMultipleObjectsEx", []() -> DWORD { return WAIT_TIMEOUT; });

    sim::Adapter& installed = machine.InstallAdapter(sim::Generation::Basicabg);
    sim::Driver& driver = installed.driver;
    const ADAPTER_RECORD record = Record();
    CAcmHandler wlan{nullptr};
    CTavrixAdapters host{wlan};
    OpenedAdapter adapter{host, record};
    CBasicabg_802_1x security{record};
};

TEST_F(LinkedAdapter, NestedGuardsShareOneClearProfileThatOnlyAWriterHasEncryptedAgain)
{
    keyUses = 0;
    const ProfileRecord* clear = nullptr;
    {
        const Guard reader(adapter);
        clear = &*reader;
        Guard(adapter, ProfileAccess::Write)->DefaultWep = 3;
        EXPECT_EQ(reader->DefaultWep, 3);
        EXPECT_EQ(keyUses, 1);
    }
    EXPECT_EQ(keyUses, 2);
    EXPECT_EQ(sim::Bytes(AsBytes(*clear)), sim::Bytes(3660));

    Guard(adapter, ProfileAccess::Read)->DefaultWep = 4;
    EXPECT_EQ(keyUses, 3);
    EXPECT_EQ(Guard(adapter)->DefaultWep, 3);
}

TEST_F(LinkedAdapter, ProfileThatCannotBeEncryptedKeepsTheOldOneAndFailsPreAssociation)
{
    Guard(adapter, ProfileAccess::Write)->DefaultWep = 3;
    failingKeyUse = keyUses + 2;
    DWORD reason = 0;
    EXPECT_EQ(adapter.PerformPreAssociate(nullptr, {}, {}, reason), 14u);
    EXPECT_EQ(Guard(adapter)->DefaultWep, 3);
    EXPECT_EQ(adapter.PerformPreAssociate(nullptr, {}, {}, reason), 0u);
}

TEST_F(LinkedAdapter, ProfileEncryptedForARequestDecryptsOnlyUnderThisAdaptersKeyAndLeavesTheCurrentOneAlone)
{
    const sim::Bytes current(AsBytes(*Guard(adapter)));
    const ProfileRecord profile = WepProfile();
    const auto encrypted = adapter.EncryptIHVProfile(profile);
    ASSERT_TRUE(encrypted);
    const sim::Bytes clear(AsBytes(profile));
    ProfileRecord decrypted{};
    ASSERT_TRUE(adapter.DecryptIHVProfile(
        sim::Bytes().PutU32(510, static_cast<uint32_t>(encrypted->size())).Put(522, *encrypted), decrypted));
    EXPECT_EQ(sim::Bytes(AsBytes(decrypted)), clear);

    Wiped<ProfileRecord> other;
    ASSERT_TRUE(CSSLEncrypter().DecryptWithMachineKey(*encrypted, AsWritableBytes(*other), {record.guidText + "0"}));
    EXPECT_NE(sim::Bytes(AsBytes(*other)), clear);
    EXPECT_EQ(sim::Bytes(AsBytes(*Guard(adapter))), current);
}

TEST_F(LinkedAdapter, PublishedProfileReachesTheServiceInSectionsThatReadBack)
{
    int connection = 0;
    DWORD reason = 0;
    ASSERT_EQ(adapter.PerformPreAssociate(&connection, {}, {}, reason), 0u);
    *Guard(adapter, ProfileAccess::Write) = WepProfile();
    ASSERT_EQ(adapter.PublishCurrentProfile(), 0u);

    const sim::Call call = service.Calls(Api::SetCurrentProfile).at(0);
    EXPECT_EQ(call.adapter, installed.Handle());
    EXPECT_EQ(call.session, &connection);
    ASSERT_EQ(adapter.PerformPreAssociate(&connection, {}, {call.profile.connectivity, call.profile.security}, reason),
              0u);
    EXPECT_EQ(TextOf(Guard(adapter)->MandatoryAp), "02A9000000FE");
    EXPECT_EQ(Guard(adapter)->WepAlgorithm, ProfileCipher::Wep40);

    service.Fail(Api::SetCurrentProfile, ERROR_ACCESS_DENIED);
    EXPECT_EQ(adapter.PublishCurrentProfile(), 5u);
}

TEST_F(LinkedAdapter, EventIsCountedOnceByItsLowestKindInTheOrderOfTheCountersReply)
{
    // The reply holds the connection failures (kind 1), then kinds 2, 6, 3, 4, 5 and 0.
    const std::pair<uint8_t, size_t> cases[] = {{0x01, 6}, {0x02, 0}, {0x06, 0}, {0x04, 1}, {0x0C, 1},
                                                {0x08, 3}, {0x10, 4}, {0x20, 5}, {0x40, 2}, {0xC0, 2}};
    // Each case comes once more often than the one before it, so that no two counters end up equal.
    std::array<uint32_t, 7> counted{};
    for (size_t index = 0; index < std::size(cases); ++index) {
        for (size_t time = 0; time <= index; ++time)
            adapter.CountEvent(cases[index].first);
        counted[cases[index].second] += index + 1;
    }
    adapter.CountEvent(0x80);
    adapter.CountEvent(0);
    NELWA_CLIENT_REQUEST block{};
    EXPECT_EQ(sim::Bytes(adapter.GetEventCounters(Request(block)).Data()), sim::Bytes(AsBytes(counted)));
}

TEST_F(LinkedAdapter, AnotherRecordGivesTheAdapterItsAddressAndHandle)
{
    adapter.SetAdapterRecord(nullptr);
    EXPECT_EQ(adapter.GetAdapterRecord().serviceHandle, installed.Handle());

    sim::Adapter& other = machine.InstallAdapter(sim::Generation::Basicabg);
    ADAPTER_RECORD moved = record;
    moved.serviceHandle = other.Handle();
    moved.mac = other.mac;
    adapter.SetAdapterRecord(&moved);
    EXPECT_EQ(adapter.GetAdapterRecord().mac, moved.mac);

    constexpr uint32_t kOidAtimWindow = 0xFF100031;
    driver.requests.Clear();
    EXPECT_TRUE(adapter.SetATIMWindowDefault(2));
    EXPECT_THAT(driver.requests.All(), IsEmpty());
    EXPECT_FALSE(other.driver.Stored(kOidAtimWindow).empty());
    ASSERT_EQ(adapter.PublishCurrentProfile(), 0u);
    EXPECT_EQ(service.Calls(Api::SetCurrentProfile).at(0).adapter, other.Handle());
}

TEST_F(LinkedAdapter, SimpleConfigNetworkIsAnnouncedToOtherPrograms)
{
    const sim::EventWaiter waiter("Global\\TAVRIX_WSC_NETWORK_FOUND");
    adapter.NotifyWscNetworkFound();
    EXPECT_TRUE(waiter.Woke());
    EXPECT_EQ(machine.provider.Events(848).at(0).mac, installed.mac);
}

TEST_F(LinkedAdapter, PostAssociationOvertakenByAResetOrAResultStartsNoSupplicant)
{
    adapter.BeginPostAssociation(service.OpenSession(), {});
    adapter.AdapterReset();
    EXPECT_EQ(adapter.AwaitKeyExchange(OpenedAdapter::SupplicantUse::StartIfIdle), 1223u);

    // The plug-in had the supplicant started, which fails meanwhile.
    adapter.BeginPostAssociation(service.OpenSession(), {});
    ASSERT_EQ(adapter.IndicateKeyExchangeResult(KeyExchangeResult::eKmmdlXchgIncomplete), S_OK);
    const DOT11_MSONEX_RESULT_PARAMS failure{};
    adapter.OnexIndicateResult(DOT11_MSONEX_FAILURE, &failure);
    EXPECT_EQ(adapter.AwaitKeyExchange(OpenedAdapter::SupplicantUse::StartIfIdle), 0u);

    EXPECT_EQ(service.Calls(Api::PostAssociateCompletion).size(), 1u);
    EXPECT_EQ(service.Calls(Api::StartOneX).size(), 1u);
}

TEST_F(LinkedAdapter, AppliedProfileReachesDriverAndRegistryAndBecomesCurrentWithoutItsKeys)
{
    installed.classKey.SetText("RecommendedBand", "1").SetText("RecommendedChannel52", "36");
    adapter.m_LinkUp = true;
    ProfileRecord profile = WepProfile();
    EXPECT_EQ(adapter.ApplyValidatedProfile(profile), Status::Success);

    sim::Bytes block = sim::Bytes().PutText(0, "Home").PutText(256, "Harbour");
    block.Put(288, sim::Bytes::FromHex("02A9000000FE 0A0B0C0D0E0F 0100 2401"));
    EXPECT_THAT(driver.Sets(kOidCurrentProfile), ElementsAre(block));
    EXPECT_EQ(driver.Sets(kOidComputerName).at(0).size(), 18u);
    EXPECT_EQ(service.Calls(Api::SetDefaultKey).at(0).data.From(22), sim::Bytes::FromHex("0102030405"));
    EXPECT_EQ(installed.classKey.Text("DesiredSsid"), "Harbour");

    EXPECT_EQ(sim::Bytes(AsBytes(profile)), sim::Bytes(3660));
    EXPECT_EQ(TextOf(Guard(adapter)->Ssid), "Harbour");
    EXPECT_EQ(TextOf(Guard(adapter)->Wep2), "");
    EXPECT_FALSE(adapter.m_LinkUp || adapter.m_StatusFlagB);
}

TEST_F(LinkedAdapter, ProfilesBandGoesToTheDriverInItsNumberingAndARefusalStopsNothing)
{
    constexpr uint32_t kOidBand = 0xFF100032;
    ProfileRecord profile = WepProfile();
    for (const auto& [band, sent] : {std::pair(1u, 0u), {2, 1}, {3, 2}, {0, 2}}) {
        profile.Band = ProfileBand{band};
        EXPECT_EQ(Apply(profile), Status::Success);
        EXPECT_EQ(driver.Stored(kOidBand), sim::Bytes::Words({sent})) << band;
    }
    driver.FailWithStatus(kOidBand);
    EXPECT_EQ(Apply(profile), Status::Success);
    EXPECT_TRUE(machine.traces.Has("Failed to set band type"));
}

TEST_F(LinkedAdapter, OnlyADifferentProfileCostsTheLinkAndTheLease)
{
    ASSERT_EQ(Apply(WepProfile()), Status::Success);
    machine.network.GrantLease(installed.guid);
    adapter.m_AssociationState = AssociationState::Associating;

    EXPECT_EQ(Apply(WepProfile()), Status::Success);
    EXPECT_TRUE(adapter.m_StatusFlagB);
    EXPECT_EQ(machine.provider.Events(kLinkDownEvent).size(), 0u);
    EXPECT_THAT(machine.network.Calls("IpReleaseAddress"), IsEmpty());

    ProfileRecord rekeyed = WepProfile();
    rekeyed.Wep2[9] = '6';
    EXPECT_EQ(Apply(rekeyed), Status::Success);
    EXPECT_EQ(adapter.m_AssociationState, AssociationState::Searching);
    EXPECT_EQ(machine.provider.Events(kLinkDownEvent).size(), 1u);
    EXPECT_EQ(machine.network.Calls("IpReleaseAddress").size(), 1u);
}

TEST_F(LinkedAdapter, EachFailureToApplyAProfileHasItsStatus)
{
    driver.FailWithStatus(kOidCurrentProfile);
    EXPECT_EQ(ToNumber(Apply(WepProfile())), 277405u);
    EXPECT_TRUE(adapter.m_StatusFlagB);
    EXPECT_EQ(TextOf(Guard(adapter)->Ssid), "");
    driver.Heal(kOidCurrentProfile);
    {
        const auto denied = sim::HookOwnImport("RegSetValueExA", []() -> LSTATUS { return ERROR_ACCESS_DENIED; });
        ProfileRecord profile = WepProfile();
        EXPECT_EQ(ToNumber(Apply(profile)), 293790u);
        profile.Dot1xEnabled = true;
        EXPECT_EQ(Apply(profile), Status::Success);
    }
    installed.classKey.Delete();
    EXPECT_EQ(ToNumber(Apply(WepProfile())), 293778u);
}

TEST_F(LinkedAdapter, ProfileWhoseSecurityIsRefusedIsNotApplied)
{
    adapter.m_LinkUp = true;
    for (const Api api : {Api::SetAuthAlgorithm, Api::SetUnicastCipherAlgorithm, Api::SetDefaultKey}) {
        SCOPED_TRACE(static_cast<int>(api));
        service.Fail(api, 31);
        EXPECT_EQ(ToNumber(Apply(WepProfile())), 277405u);
        service.Fail(api, 0);
    }
    EXPECT_TRUE(adapter.m_LinkUp);
    EXPECT_THAT(driver.Sets(kOidCurrentProfile), IsEmpty());
    EXPECT_THAT(driver.Sets(kOidComputerName), IsEmpty());
    EXPECT_EQ(installed.classKey.Text("DesiredSsid"), std::nullopt);
    EXPECT_EQ(TextOf(Guard(adapter)->Ssid), "");

    driver.FailWithStatus(kOidKeyCaching);
    EXPECT_EQ(Apply(WepProfile()), Status::Success);
}

TEST_F(LinkedAdapter, OnlyTheDefaultProfileIsMigratedAndNothingIsWrittenBack)
{
    installed.classKey.SetText("ConfigurationName", "Home");
    EXPECT_FALSE(adapter.MigrateDefaultProfile());
    installed.classKey.SetText("ConfigurationName", "M4RV0L1ST88");
    EXPECT_EQ(TextOf(adapter.MigrateDefaultProfile().value()->Name), "Default");
    EXPECT_EQ(installed.classKey.Text("ConfigurationName"), "M4RV0L1ST88");
}

TEST_F(LinkedAdapter, AdapterThatIsNotBoundServesNoRequest)
{
    driver.requests.Clear();
    for (const uint32_t code : {5, 911}) {
        NELWA_CLIENT_REQUEST block{};
        block.Code = RequestCode{code};
        const Reply reply = adapter.HandleRequest(Request(block));
        EXPECT_EQ(ToNumber(reply.StatusWord()), 285537u);
        EXPECT_EQ(reply.Flag(), 1u);
    }
    EXPECT_THAT(driver.requests.All(), IsEmpty());
}

TEST_F(LinkedAdapter, SettingsOfTheAdaptersOwnAreKeptOnlyOnceTheDriverHasThem)
{
    constexpr uint32_t kOidParam018 = 0xFF100018;
    constexpr uint32_t kOidAtimWindow = 0xFF100031;
    driver.FailWithStatus(kOidParam018);
    driver.FailWithStatus(kOidAtimWindow);
    EXPECT_EQ(ToNumber(adapter.SetDriverParam018()), 277407u);
    EXPECT_FALSE(adapter.SetATIMWindowDefault(2));
    EXPECT_FALSE(adapter.m_StatusFlagA || installed.classKey.Text("RecommendedATIMWindow"));

    driver.Heal(kOidParam018);
    driver.Heal(kOidAtimWindow);
    EXPECT_EQ(adapter.SetDriverParam018(), Status::Success);
    EXPECT_TRUE(adapter.SetATIMWindowDefault(2));
    EXPECT_TRUE(adapter.m_StatusFlagA);
    EXPECT_EQ(installed.classKey.Text("RecommendedATIMWindow"), "10");
}

TEST_F(LinkedAdapter, RadioSwitchThatCannotBeReadCountsAsOn)
{
    constexpr uint32_t kOidRadioSwitch = 0xFF100017;
    driver.Store(kOidRadioSwitch, sim::Bytes::Words({0x100}));
    EXPECT_TRUE(adapter.QueryHWRadioSwitch());
    driver.Store(kOidRadioSwitch, sim::Bytes::Words({0x10000}));
    EXPECT_FALSE(adapter.QueryHWRadioSwitch());
    driver.FailWithStatus(kOidRadioSwitch);
    EXPECT_TRUE(adapter.QueryHWRadioSwitch());
}

class ProfileAddresses : public LinkedAdapter {
protected:
    static ProfileRecord DhcpProfile()
    {
        ProfileRecord profile = WepProfile();
        profile.ProfileOptions = kProfileOptionPending;
        profile.DhcpEnabled = profile.AutoDnsEnabled = true;
        return profile;
    }

    static ProfileRecord StaticProfile(uint32_t options = kProfileOptionPending)
    {
        ProfileRecord profile = WepProfile();
        profile.ProfileOptions = options;
        CopyText(profile.StaticIp, "10.0.0.9");
        CopyText(profile.SubnetMask, "255.0.0.0");
        CopyText(profile.GatewayIp, "10.0.0.254");
        CopyText(profile.PrimaryDns, "10.0.0.53");
        CopyText(profile.SecondaryDns, "10.0.0.54");
        return profile;
    }

    bool ChangesAddress(const ProfileRecord& profile)
    {
        bool change = false;
        EXPECT_EQ(adapter.RenewIpAddressIfNeeded(profile, change), Status::Success);
        return change;
    }

    sim::Interface Reloaded()
    {
        machine.network.LoadSettings(installed.guid);
        return machine.network.Get(installed.guid);
    }

    OSVERSIONINFOA windows = {sizeof windows, 6, 1, 7601, VER_PLATFORM_WIN32_NT, {}};
    const sim::ImportHook versionHook = sim::HookOwnImport("GetVersionExA", [this](OSVERSIONINFOA* version) -> BOOL {
        *version = windows;
        return TRUE;
    });
};

TEST_F(ProfileAddresses, StaticOnesAreWrittenOnlyWhenTheProfileOrTheFeatureAsksForIt)
{
    EXPECT_EQ(Apply(StaticProfile(0)), Status::Success);
    EXPECT_TRUE(Reloaded().dhcp);

    (sim::kProductKey / "GUIConfiguration").SetNumber("FeatureSet1", 0x40);
    ProfileRecord profile = StaticProfile(0);
    EXPECT_EQ(OpenedAdapter(host, record).ApplyValidatedProfile(profile), Status::Success);
    const sim::Interface written = Reloaded();
    EXPECT_THAT(written.addresses, ElementsAre(sim::IpAddress{"10.0.0.9", 8}));
    EXPECT_THAT(written.Gateways(), ElementsAre("10.0.0.254"));
    EXPECT_EQ((sim::kTcpipInterfacesKey / installed.guidText).Text("NameServer"), "10.0.0.53,10.0.0.54");

    EXPECT_EQ(Apply(DhcpProfile()), Status::Success);
    EXPECT_TRUE(Reloaded().dhcp);
}

TEST_F(ProfileAddresses, UpdateWaitsForAChangeAndReportsWhatItCouldNotWrite)
{
    EXPECT_FALSE(ChangesAddress(StaticProfile(0)));
    EXPECT_TRUE(ChangesAddress(StaticProfile()));

    bool applied = false;
    EXPECT_EQ(adapter.UpdateTcpipSettings(StaticProfile(), false, applied), Status::Success);
    EXPECT_FALSE(applied);
    EXPECT_TRUE(Reloaded().dhcp);

    (sim::kTcpipInterfacesKey / installed.guidText).Delete();
    EXPECT_EQ(ToNumber(adapter.UpdateTcpipSettings(StaticProfile(), true, applied)), 281517u);
    EXPECT_TRUE(applied);
}

TEST_F(ProfileAddresses, LeaseIsReleasedOnlyBeforeVistaWithALinkAndAUsableAddress)
{
    const struct {
        DWORD major, minor;
        bool linkUp;
        const char* address;
        size_t releases;
    } kCases[] = {
        {6, 1, true, "10.0.0.5", 0}, {5, 1, false, "10.0.0.5", 0}, {5, 1, true, "169.254.0.5", 0},
        {5, 1, true, "10.0.0.5", 1}, {5, 0, true, "10.0.0.5", 1},
    };
    for (const auto& [major, minor, linkUp, address, releases] : kCases) {
        SCOPED_TRACE(Format("Windows %lu.%lu, link %d, %s", major, minor, linkUp, address));
        windows.dwMajorVersion = major;
        windows.dwMinorVersion = minor;
        adapter.m_LinkUp = linkUp;
        machine.network.GrantLease(installed.guid, {address});
        machine.network.calls.Clear();

        ChangesAddress(DhcpProfile());
        ASSERT_TRUE(WaitForModuleThreads(sim::kPatienceMs));
        EXPECT_EQ(machine.network.Calls("IpReleaseAddress").size(), releases);
    }
}

TEST_F(LinkedAdapter, SecurityParametersNameTheLastRefusedStep)
{
    ProfileRecord profile = WepProfile();
    EXPECT_EQ(security.SendSecurityParameters(profile).lastRefused, SecurityStep::None);
    driver.FailWithStatus(kOidKeyCaching);
    EXPECT_EQ(ToNumber(security.SendSecurityParameters(profile).lastRefused), 269224u);
    for (const auto& [api, code] : {std::pair(Api::SetAuthAlgorithm, 269227u),
                                    {Api::SetUnicastCipherAlgorithm, 269226u},
                                    {Api::SetDefaultKey, 269228u}}) {
        service.Fail(api, 31);
        EXPECT_EQ(ToNumber(security.SendSecurityParameters(profile).lastRefused), code);
    }

    service.calls.Clear();
    profile.ProfileType = 0x100;
    ASSERT_TRUE(IsWindows7OrLater());
    EXPECT_EQ(security.SendSecurityParameters(profile).lastRefused, SecurityStep::None);
    EXPECT_EQ(service.calls.All().size(), 0u);
}

TEST_F(LinkedAdapter, With8021xOnlySharedKeyAndTheFirstMethodTakeStaticKeys)
{
    const std::tuple<ProfileAuthMode, EapKind, bool> cases[] = {
        {ProfileAuthMode::Open, EapKind::Tunnel, false},
        {ProfileAuthMode::SharedKey, EapKind::Tunnel, true},
        {ProfileAuthMode::Wpa, EapKind::Kind1, true},
        {ProfileAuthMode::WpaPsk, EapKind::Kind1, false},
    };
    for (const auto& [mode, method, takesKeys] : cases) {
        ProfileRecord profile = WepProfile();
        profile.Dot1xEnabled = true;
        profile.AuthMode = mode;
        profile.Dot1xAlgorithm = method;
        service.calls.Clear();
        security.SendSecurityParameters(profile);
        EXPECT_EQ(service.Calls(Api::SetDefaultKey).size(), takesKeys ? 1u : 0u);
    }
}

TEST_F(LinkedAdapter, DisablingAllOptionsTriesEachAndNamesTheLastRefused)
{
    const std::pair<uint32_t, uint32_t> switches[] = {
        {0x34, 269218}, {0x38, 269219}, {0x39, 269220}, {0x41, 269221}, {0x42, 269222},
        {0x46, 269223}, {0x45, 269234}, {0x43, 269224}, {0x44, 269225}, {0x40, 269233},
    };
    EXPECT_EQ(security.DisableAllOptions(), SecurityStep::None);
    for (const auto& [number, code] : switches) {
        EXPECT_EQ(driver.Stored(0xFF100000 + number), sim::Bytes::Words({0}));
        driver.FailWithStatus(0xFF100000 + number);
        EXPECT_EQ(ToNumber(security.DisableAllOptions()), code);
    }
}

TEST_F(LinkedAdapter, BaseCipherClassDisassociatesWithTheStandardOid)
{
    constexpr uint32_t kOidDisassociate = 0x0D010114;
    EXPECT_TRUE(security.CAdapter_802_1x::Disassociate());
    EXPECT_EQ(driver.Stored(kOidDisassociate).U32(0), 1u);
    driver.FailTransport(kOidDisassociate);
    EXPECT_FALSE(security.CAdapter_802_1x::Disassociate());
}

TEST(SupplicantEvent, StatusAndStateBecomeResultAndReason)
{
    const std::tuple<int, int, DWORD, DWORD> cases[] = {
        {0, 7, 0, 0},         {0, 1, 0, 0x10001}, {0, 10, 0, 0x10001}, {101, 2, 0, 0x10001},
        {213, 2, 0, 0x10001}, {214, 2, 1168, 0},  {0, 8, 1168, 0},
    };
    for (const auto& [status, state, result, reason] : cases) {
        const StepOutcome outcome = GetMSStatusFrom1XEvent(status, state);
        EXPECT_EQ(std::pair(outcome.result, outcome.reason), std::pair(result, reason)) << status << ", " << state;
    }
}

TEST_F(LinkedAdapter, DriversModesBecomeTheProfilesCodes)
{
    constexpr uint32_t kUnknown = 0;
    constexpr uint32_t kCiphers[] = {2, 1, 1, 1, 6, 6, 7, 7, 4, 4, 1};
    constexpr uint32_t kModes[] = {1, 2, kUnknown, 3, 4, kUnknown, 5, 6, 7, kUnknown, kUnknown};
    for (uint32_t value = 0; value < std::size(kModes); ++value) {
        driver.Store(0x0D01011B, sim::Bytes::Words({value}));
        driver.Store(0x0D010118, sim::Bytes::Words({value}));
        EXPECT_EQ(ToNumber(security.GetEncryptionStatus().value()), kCiphers[value]);
        EXPECT_EQ(ToNumber(security.QueryAuthMode().value_or(ProfileAuthMode())), kModes[value]);
        EXPECT_EQ(ToNumber(security.GetAuthenticationMode().value_or(ProfileAuthMode())),
                  value == 6 || value == 7 ? kUnknown : kModes[value]);
    }
}

TEST(UiRequests, ResponseCancellationAndResetEachSignalTheirOwnEvent)
{
    UiRequestList list;
    const auto answered = list.Add(IID_IUnknown);
    const auto dismissed = list.Add(IID_IClassFactory);
    EXPECT_FALSE(list.Respond(GUID{}, {}));
    EXPECT_TRUE(list.Respond(answered->id, TextBytes("yes")) && list.Respond(dismissed->id, {}));
    EXPECT_EQ(TextOf(answered->response), "yes");
    EXPECT_TRUE(answered->responded.IsSet() && !answered->cancelled.IsSet());
    EXPECT_TRUE(dismissed->cancelled.IsSet() && !dismissed->responded.IsSet());

    list.CancelAll();
    EXPECT_TRUE(answered->cancelled.IsSet());
    EXPECT_FALSE(list.Contains(answered->id));
}

} // namespace
} // namespace tavrix
