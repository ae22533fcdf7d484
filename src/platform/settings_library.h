#pragma once

#include <cstdint>

namespace tavrix {

enum class TX_SETTING_LOC : uint32_t { Default = 0 };

enum class Setting : uint32_t {
    PanDisabled = 602,
    LogModeB = 621,
    LogMaskB = 622,
    LogModeA = 623,
    LogMaskA = 624,
};

// The maker's settings, as the calling thread's user sees them. Without the settings library every read fails.
class CTavrixSettings {
public:
    explicit CTavrixSettings(TX_SETTING_LOC location = TX_SETTING_LOC::Default, uint32_t options = 0,
                             bool flag = false);
    CTavrixSettings(const CTavrixSettings&) = delete;
    CTavrixSettings& operator=(const CTavrixSettings&) = delete;
    ~CTavrixSettings();

    // The value changes only when the read succeeds.
    bool GetSetting(Setting setting, int32_t& value) const;
    bool GetSetting(Setting setting, uint32_t& value) const;

private:
    void* m_Settings = nullptr;
};

} // namespace tavrix
