#include "adapters/settings/generation_reg.h"

namespace tavrix {

RegistryValue<uint32_t> CCyrrelReg::GetCoexistenceSystemMode(uint32_t whenMissing) const
{
    return Read("CoexistenceSystemMode", whenMissing);
}

RegistryValue<uint32_t> CCyrrelReg::GetPanImplementationMode(uint32_t whenMissing) const
{
    return Read("PanImplementationMode", whenMissing);
}

RegistryValue<uint32_t> CCyrrelReg::GetWifiCoExFallbackTimeout() const
{
    return Read("WifiCoExFallbackTimeout", kDefaultFallbackTimeoutMs);
}

LSTATUS CCyrrelReg::Write(const char* name, uint32_t value) const
{
    const RegistryKey key = ClassKey(KEY_SET_VALUE);
    if (!key)
        return key.OpenError();
    return key.WriteNumber(name, value) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

RegistryValue<uint32_t> CCyrrelReg::Read(const char* name, uint32_t whenMissing) const
{
    const RegistryKey key = ClassKey(KEY_QUERY_VALUE);
    if (!key)
        return RegistryValue<uint32_t>::Failure(key.OpenError());
    return key.ReadNumber(name).value_or(whenMissing);
}

} // namespace tavrix
