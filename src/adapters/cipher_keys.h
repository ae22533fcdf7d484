#pragma once

#include "base/win32.h"

#include <optional>

#include "adapters/profile_sections.h"
#include "base/lookup.h"
#include "platform/adapter_record.h"
#include "platform/driver_channel.h"
#include "security/profile/profile_record.h"

namespace tavrix {

// The step that the service or the driver refused, or that had no value to set. The other steps are taken all the same.
enum class SecurityStep : uint32_t {
    None = 0,
    Option034 = 269218,
    Option038 = 269219,
    Option039 = 269220,
    Option041 = 269221,
    Option042 = 269222,
    Option046 = 269223,
    CckmStatus = 269224,
    RadioMeasurementStatus = 269225,
    CipherAlgorithm = 269226,
    AuthAlgorithm = 269227,
    WepKey = 269228,
    Option040 = 269233,
    Option045 = 269234,
};

// What became of a profile's security.
struct SecurityOutcome {
    SecurityStep lastRefused = SecurityStep::None; // For information.
    // The service or the driver kept another algorithm, cipher or transmit key than the profile needs. A mode or cipher
    // without a value to set, the key-caching switch, a key that is not sent with, a filler key and the keys of a TKIP
    // or CCMP profile do not count.
    bool isIncomplete = false;
};

// How one setting through the service went.
enum class ServiceSetting { Taken, NothingToSet, Refused };

// The driver's numbering, in its answers and in the legacy profile.
inline constexpr Mapping<uint32_t, ProfileAuthMode> kDriverAuthModes[] = {
    {0, ProfileAuthMode::Open},       {1, ProfileAuthMode::SharedKey}, {3, ProfileAuthMode::Wpa},
    {4, ProfileAuthMode::WpaPsk},     {6, ProfileAuthMode::Wpa2},      {7, ProfileAuthMode::Wpa2Psk},
    {8, ProfileAuthMode::LegacyOnly},
};

// Each byte from two digits of the text; a digit that is missing or not hexadecimal counts as 0.
void HexTextToBytes(std::string_view text, MutableByteSpan bytes);

// Applies a profile's security to one adapter: algorithms and static keys through the service, the vendor's switches
// through the driver. Built for one operation; it keeps no state.
class CAdapter_802_1x {
public:
    explicit CAdapter_802_1x(const ADAPTER_RECORD& record)
        : m_Driver(record.serviceHandle), m_Handle(record.serviceHandle)
    {
    }
    virtual ~CAdapter_802_1x() = default;

    // The fillers are key slots that the profile left empty.
    SecurityOutcome SendSecurityParameters(const ProfileRecord& profile, WepKeySlots fillers = {});
    // Names the last switch that was refused.
    SecurityStep DisableAllOptions();

    ServiceSetting SetCipherAlgorithm(ProfileCipher cipher);
    ServiceSetting SetAuthAlgorithm(ProfileAuthMode mode);
    bool SetKey(uint32_t index, bool transmitKey, ByteSpan key, ProfileCipher cipher);
    virtual bool Disassociate();

    virtual bool SetOption034(bool first, bool second) = 0;
    bool SetOption038(bool on) { return SetSwitch(Oid::Option038, on); }
    bool SetOption039(bool on) { return SetSwitch(Oid::Option039, on); }
    bool SetOption040(bool on) { return SetSwitch(Oid::Option040, on); }
    bool SetOption041(bool on) { return SetSwitch(Oid::Option041, on); }
    bool SetOption042(bool on) { return SetSwitch(Oid::Option042, on); }
    bool SetOption045(bool on) { return SetSwitch(Oid::Option045, on); }
    bool SetOption046(bool on) { return SetSwitch(Oid::Option046, on); }
    bool SetCckmStatus(bool on) { return SetSwitch(Oid::CckmStatus, on); }
    bool SetRadioMeasurementStatus(bool on) { return SetSwitch(Oid::RadioMeasurementStatus, on); }

    std::optional<ProfileCipher> GetEncryptionStatus();
    // Knows no WPA2 mode.
    std::optional<ProfileAuthMode> GetAuthenticationMode();

    // The service's values; nothing for a code that has none.
    static std::optional<DWORD> MapCipherAlgorithm(ProfileCipher cipher);
    static std::optional<DWORD> MapAuthAlgorithm(ProfileAuthMode mode);
    virtual ProfileCipher MapEncryptionStatus(uint32_t status) const = 0;

    static bool NeedsStaticWepKeys(const ProfileRecord& profile);
    static SecretBytes HexKeyTextToBytes(std::string_view text);
    // Gives every empty WEP key the text of an all-zero 104-bit key, and names the slots it filled.
    static WepKeySlots FillEmptyWepKeys(ProfileRecord& profile);

protected:
    // A generation without such switches has nothing to refuse.
    virtual bool SetSwitch(Oid, bool) { return true; }
    std::optional<uint32_t> QueryNumber(Oid oid) const;
    std::optional<ProfileAuthMode> QueryAnyAuthMode() const;

    const DriverChannel m_Driver;

private:
    // Worst last: only a refused transmit key of the profile's own keeps it from sending.
    enum class KeyRefusal { None, Unused, TransmitKey };

    KeyRefusal SetStaticKeys(const ProfileRecord& profile, WepKeySlots fillers);

    const HANDLE m_Handle;
};

class CBasicabg_802_1x : public CAdapter_802_1x {
public:
    using CAdapter_802_1x::CAdapter_802_1x;

    // Removes all keys.
    bool Disassociate() override;
    bool SetOption034(bool first, bool second) override;
    ProfileCipher MapEncryptionStatus(uint32_t status) const override;
    std::optional<ProfileAuthMode> QueryAuthMode() const { return QueryAnyAuthMode(); }

protected:
    bool SetSwitch(Oid oid, bool on) override;
};

// The later generations change nothing.
using CDovrin_802_1x = CBasicabg_802_1x;
using CHarvo_802_1x = CDovrin_802_1x;
using CAldane_802_1x = CHarvo_802_1x;
using CCyrrel_802_1x = CHarvo_802_1x;
using CEskolt_802_1x = CHarvo_802_1x;
using CFyrna_802_1x = CHarvo_802_1x;
using CIstren_802_1x = CFyrna_802_1x;
using CGaldet_802_1x = CIstren_802_1x;
using CBrevel_802_1x = CGaldet_802_1x;
using CBrevelBT_802_1x = CFyrna_802_1x;

} // namespace tavrix
