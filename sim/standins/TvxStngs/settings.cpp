// The maker's settings library.

#include "sim/maker_libraries.h"
#include "sim/standin.h"

using namespace sim;

SIM_EXPORT void* WINAPI TavrixSettingsOpen(uint32_t, uint32_t, BOOL)
{
    Settings* const settings = Reach<Settings>();
    if (settings)
        ++settings->openHandles;
    return settings;
}

SIM_EXPORT void WINAPI TavrixSettingsClose(Settings* settings)
{
    if (settings)
        --settings->openHandles;
}

SIM_EXPORT int32_t WINAPI TavrixSettingsGetUInt(Settings* settings, uint32_t setting, uint32_t* value)
{
    const auto found = settings ? settings->Get(setting) : std::nullopt;
    if (found)
        *value = *found;
    return found ? S_OK : E_FAIL;
}

SIM_EXPORT int32_t WINAPI TavrixSettingsGetInt(Settings* settings, uint32_t setting, int32_t* value)
{
    return TavrixSettingsGetUInt(settings, setting, reinterpret_cast<uint32_t*>(value));
}
