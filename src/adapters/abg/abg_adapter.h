#pragma once

#include <functional>

#include "adapters/abg/driver_profile.h"
#include "adapters/abg/driver_settings.h"
#include "adapters/abg/iapp_tokens.h"
#include "adapters/basic_adapter.h"

namespace tavrix {

class CBasicabgOrdinals;

// How far the driver has come with a network; clients see these numbers.
enum class AssociationState : uint32_t {
    Idle = 0,
    Infrastructure = 1,
    Searching = 2,
    Associating = 3, // A network is chosen, and the link is not up.
    AdHoc = 4,
    Initialised = 5,
    RadioOff = 6,
};

// The a/b/g generation, and the base of every later one: the request vocabulary and the driver's events.
class CBasicabgAdapter : public CBasicAdapter {
public:
    // The object and its profiles (abg_adapter.cpp)
    CBasicabgAdapter(AdapterHost& host, const ADAPTER_RECORD& record);

    // Profiles (profile_application.cpp)
    DWORD ContinuePerformPreAssociate(DWORD& reason) override;
    // Hands a legacy profile to the driver and makes it the current one. The record is wiped once it has been sent.
    Status ApplyValidatedProfile(ProfileRecord& profile);
    // The stored default profile under its present name, with the adapter's addresses. Nothing is written back.
    std::optional<Wiped<ProfileRecord>> MigrateDefaultProfile();

    // Client requests (routes.cpp)
    Reply HandleRequest(const Request& request) override;

    // Driver events (driver_events.cpp)
    bool IsEventAllowed(EventCode code) const override;

    // The plug-ins' side of the driver (plugin_channel.cpp)
    DWORD AdapterReset() override;
    DWORD QueryOidAutoSize(KmmdlOidRequest request, uint32_t code, MutableByteSpan buffer, uint32_t inputLength,
                           uint32_t outputLength, uint32_t& count) override;
    HRESULT KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                         uint32_t& outputLength) override;

    // Simple config (simple_config.cpp)
    void InitWPSProbeRequest() override;

protected:
    // The plug-ins' side of the driver
    bool IsPrivateOid(Oid oid) const override;
    void EndLastConnection() override;
    DWORD SetForPlugin(Oid oid, ByteSpan record, uint32_t& count);

    // Client requests
    Status GetLastErrorStatus(const OidResult& result) const override;
    CBasicabgReg Settings() const { return CBasicabgReg(m_Record); }
    Reply AnswerWith(CBasicabgOrdinals ordinals) const;

    // The driver's state (adapter_state.cpp)
    Status QueryCapabilities();
    // Pauses for a moment first.
    void SetAssociationStatus();
    bool QueryLinkUp() const;
    std::optional<NetworkKind> GetCurrentProfileFromDriver() const;

    // The driver's settings
    void ProcessPowerSourceEvent() override;
    Status QueryPowerIndex(uint32_t& index) const;
    OidResult SetPowerIndex(uint32_t index);
    uint32_t RadioOnPowerIndex() const;
    bool DriverKeepsTheRadioOn() const;
    // Brings the radio on where it may have been left off or the user chose an index, and notes that the adapter is on.
    void RestorePowerState();
    // A switch that cannot be read counts as on.
    bool QueryHWRadioSwitch() const;
    Status SetBandType(ProfileBand band);
    bool SetATIMWindowDefault(uint32_t setting);
    Status SetDriverParam018();
    virtual Reply SetTxAntenna(const Request& request);
    Reply SelectTxAntenna(uint32_t selection, std::span<const uint32_t> masks);

    // Scan list (scan.cpp)
    // Leaves the list as it is while a client is fetching it, and when the driver does not answer.
    void GetScanList();
    Reply GetScanResults(const Request& request) override;
    Reply RefreshAndCountScanList(const Request& request);

    // Driver events (driver_events.cpp)
    void ProcessAdapterSpecificEvent(const AdapterEvent& event) override;
    void ProcessLinkUpEvent() override;
    void ProcessLinkDownEvent() override;
    void ProcessResumeEvent() override;
    virtual void ProcessHWRadioSwitchEvent(ByteSpan) {}
    // Tells other processes both ways: by the named event, unless that is masked, and by the provider.
    void Publish(const char* name, EventBit bit, ProviderEvent event, ByteSpan data = {}) const;

    // Simple config
    bool OpenWscSession(CKmmdlWscPluginIf& wsc);
    void NotifyWscNetworkFound() const;

    // Under the main lock
    AssociationState m_AssociationState = AssociationState::Idle;

private:
    // Profiles (profile_application.cpp)
    Reply GetConnectionStatus(const Request& request);
    Reply ApplyProfile(const Request& request);
    void ConfigureDriverFor(const ProfileRecord& profile);
    void SetMandatoryBssid(const std::string& hexText) const;
    void ReleaseAddressOfOldNetwork(bool sameProfile);
    void DropLink();
    Status AdoptProfile(ProfileRecord& profile);
    void SendComputerName() const;
    bool m_LegacyProfileSaved = false;

    // Families of client requests (request_families.h)
    template <Oid oid, size_t size>
    Reply QueryBytes(const Request&);
    template <Oid oid, size_t size>
    Reply QueryDiagnostics(const Request& request);
    template <Oid oid>
    Reply QuerySwitch(const Request&);
    template <Oid oid, size_t size>
    Reply SetBytes(const Request& request);
    template <Oid oid>
    Reply SetFrameLimit(const Request& request);
    template <StoredSetting (CBasicabgReg::*get)() const>
    Reply GetStored(const Request&);
    template <const DriverSetting& setting, typename Value = uint32_t>
    Reply SetAndStore(const Request& request);
    template <auto handler>
    Reply ServeQos(const Request& request);

    // The driver's state (adapter_state.cpp)
    Reply GetCapabilities(const Request&);
    Reply GetProfileConnectionState(const Request&);
    std::optional<uint16_t> QueryStatusWord() const;

    // Radio and power (radio_and_power.cpp)
    Reply TurnRadioOff(const Request&);
    Reply TurnRadioOn(const Request&);
    Reply SwitchRadio(bool on, uint32_t index);
    Reply GetRadioSwitchMode(const Request&);
    Reply SetRadioSwitchMode(const Request& request);
    Reply GetHWRadioSwitchState(const Request& request);
    Reply GetPowerIndex(const Request&);
    Reply SetPowerIndexRequest(const Request& request);
    Reply GetIBSSTxPower(const Request&);
    Reply GetIBSSTxPowerB(const Request&);
    Reply SetIBSSTxPower(const Request& request);

    // Bands, rates and antennas (bands_and_modes.cpp, rates_and_antennas.cpp)
    Reply GetChannelMask(const Request&);
    Reply SetRecommendedChannel(const Request& request);
    Reply SetWirelessMode(const Request& request);
    Reply CheckIbssAllowed(const Request& request);
    Reply GetSupportedRates(const Request&);
    Reply SetSupportedRates(const Request& request);
    Reply GetAntennaDiversity(const Request& request);
    Reply SetAntennaDiversity(const Request& request);

    // Other stored settings (stored_settings.cpp)
    Reply ApplySetting(const DriverSetting& setting, uint32_t value);
    Reply GetATIMWindow(const Request& request);
    Reply GetRoamAggressiveness(const Request& request);
    Reply GetConnectionPriority(const Request&);
    Reply SetConnectionPriority(const Request& request);
    Reply SetScanWhenAssociated(const Request& request);
    Reply SetWevEnabled(const Request& request);
    uint32_t m_ConnectionPriority = 0;

    // The exclusion list (exclusion_list.cpp)
    Reply GetExcludeEnable(const Request&);
    Reply SetExcludeEnable(const Request& request);
    Reply GetExcludeList(const Request&);
    Reply GetExcludedCount(const Request&);
    Reply SetExcludeEntry112(const Request& request);
    Reply SetExcludeEntry113(const Request& request);
    Reply SetExcludeList114(const Request&);
    Reply SendExcludeEntry(const Request& request, Oid oid, uint32_t (*toDriverReasons)(uint32_t));

    // Statistics (statistics.cpp)
    Reply GetOrdinalsRaw(const Request& request);
    Reply GetOrdinalsA(const Request& request);
    Reply GetOrdinalsB(const Request&);
    Reply GetOrdinalsC(const Request& request);
    Reply GetLinkQuality(const Request&);
    Reply GetStatistics(const Request&);
    Reply GetDot11Statistics(const Request&);
    Reply GetNoiseLevel(const Request&);
    Reply SetNoisePeriod(const Request& request);
    Reply ProcessISVSnifferState(const Request&);
    Reply ShowDiagnosticsSent(const Request& request);
    std::string m_DriverVersion;

    // The driver's private values (driver_parameters.cpp)
    Reply GetDriverParam006(const Request&);
    Reply GetDriverParam014(const Request& request);
    Reply GetDriverParam015(const Request& request);
    Reply GetDriverParam055(const Request& request);
    Reply SetDriverParam018Request(const Request& request);
    Reply SetDriverParam117(const Request& request);
    Reply SendDriverAction01C(const Request&);
    OidResult SendDriverParam018(bool on);
    Reply SendFrameLimit(Oid oid, uint32_t limit);

    // Driver events (driver_events.cpp)
    void OnHardwareRadioSwitch(ByteSpan data);
    void OnRadioToggle(ByteSpan data);
    void OnExcludeListChanged(ByteSpan data);
    void OnAssociationStatus(ByteSpan);
    void OnScanEnded(ByteSpan);
    void OnRadarCheck(ByteSpan data);
    void OnRadarDetected(ByteSpan data);
    void OnChannelSwitch(ByteSpan data);
    void OnTgkReport(ByteSpan data);
    void OnAdHocRefused(ByteSpan);
    void OnAdHocNotAllowed(ByteSpan);
    void OnRoaming(ByteSpan);
    void ProcessTemperatureThrottlingEvent(ByteSpan data);
    void OnConnectionEnd(ByteSpan);
    void OnConnectionSuccess(ByteSpan);
    void ReportAdHocRejection(uint32_t messageId, const char* text);
    void SaveLegacyProfile();

    // The plug-ins' side of the driver (plugin_channel.cpp)
    template <EventCode code, EventCode tracedCode = code>
    void ForwardAs(ByteSpan data)
    {
        ForwardNicEventToKmmdl(tracedCode, {code, data});
    }
    // The adapter's own association and roam: no one in range can send these, so they give way no sooner than a link
    // event.
    template <EventCode code>
    void ForwardStep(ByteSpan data)
    {
        ForwardNicEventToKmmdl(code, {code, data}, EventPriority::Kept);
    }
    void OnAssociationStart(ByteSpan data);
    void OnAssociationComplete(ByteSpan data);
    void OnSendPacketComplete(ByteSpan data);
    void OnRoamStart(ByteSpan data);
    DWORD SetAssociationInfo(ByteSpan input, uint32_t& count);
    DWORD SendIappPacket(ByteSpan input, uint32_t& count);
    std::optional<DWORD> DeferKeyMappingKey(bool isSet, ByteSpan value, uint32_t& count);
    void SendDeferredKey();
    void EnableDeferredKey(bool enable);
    // Drops the held key and the elements of the association's start.
    void ForgetAssociation();
    Guarded<Bytes> m_AssociationStartElements; // A reset comes without the main lock.
    IappTokens m_IappTokens;
    CQ17CriticalSection m_csDeferredKey;
    bool m_bDeferredKeyMapKeyEnabled = false;
    SecretBytes m_DeferredKey;

    // Simple config (simple_config.cpp)
    bool StartWscSession(CKmmdlWscPluginIf& wsc) const;
    Reply RunWscSession(const std::function<KmmdlResult(CKmmdlWscPluginIf&)>& step);
    Reply GetWSCNetworkList(const Request&);
    Reply GetWSCRegistrars(const Request&);
    Reply GetWSCEnrollees(const Request&);
    Reply GetWSCStatusRecord(const Request&);
    Reply GetWSCConfigData(const Request&);
    Reply StartWSCRegistration(const Request& request);
    Reply StartWSCRegistrar(const Request&);
    Reply StartWSCRegistrarDiscovery(const Request& request);
    Reply CancelWSCEnrollee(const Request&);
    Reply SetRegistrarConfigData(const Request& request);
    Reply SendWSCFlagPair(const Request& request);
    Reply SendWSCFlag(const Request& request);
    Reply SetWPSIEInProbeRequest(const Request& request);
    std::shared_ptr<CKmmdlWscPluginIf> ProbeRequestPlugin();
    PagedReply m_WscConfigCopy;

    // Voice (voice/vow_requests.cpp, voice/voice_events.cpp)
    Reply ProcessVOWGetFeatureSupport(const Request&);
    Reply ProcessVOWCommand(const Request& request);
    void ProcessVoiceEvent(const AdapterEvent& event);
};

} // namespace tavrix
