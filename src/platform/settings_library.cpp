#include "platform/settings_library.h"

#include "base/library.h"

namespace tavrix {
namespace {

template <typename T>
using Getter = int32_t(WINAPI*)(void* settings, Setting setting, T* value);

struct SettingsLibrary {
    explicit SettingsLibrary(const Library& library)
    {
        library.Bind(open, "TavrixSettingsOpen");
        library.Bind(close, "TavrixSettingsClose");
        library.Bind(getInt, "TavrixSettingsGetInt");
        library.Bind(getUInt, "TavrixSettingsGetUInt");
    }

    void*(WINAPI* open)(TX_SETTING_LOC location, uint32_t options, BOOL flag);
    void(WINAPI* close)(void* settings);
    Getter<int32_t> getInt;
    Getter<uint32_t> getUInt;
};

[[gnu::init_priority(102)]] LateBound<SettingsLibrary> g_Library("TvxStngs.dll");

template <typename T>
bool Read(Getter<T> get, void* settings, Setting setting, T& value)
{
    T read = 0;
    if (!settings || !get || get(settings, setting, &read) != 0)
        return false;
    value = read;
    return true;
}

} // namespace

CTavrixSettings::CTavrixSettings(TX_SETTING_LOC location, uint32_t options, bool flag)
{
    if (g_Library->open && g_Library->close)
        m_Settings = g_Library->open(location, options, flag);
}

CTavrixSettings::~CTavrixSettings()
{
    if (m_Settings)
        g_Library->close(m_Settings);
}

bool CTavrixSettings::GetSetting(Setting setting, int32_t& value) const
{
    return Read(g_Library->getInt, m_Settings, setting, value);
}

bool CTavrixSettings::GetSetting(Setting setting, uint32_t& value) const
{
    return Read(g_Library->getUInt, m_Settings, setting, value);
}

} // namespace tavrix
