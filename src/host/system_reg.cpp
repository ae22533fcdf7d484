#include "host/system_reg.h"

#include "base/registry.h"

namespace tavrix {
namespace {

constexpr char kPoliciesKey[] = "SOFTWARE\\Tavrix\\Wireless\\Policies";
constexpr char kAutoConnectionValue[] = "AutoConnection";
constexpr char kSingleBssModeValue[] = "SingleBssMode";

} // namespace

std::optional<WIRELESS_POLICIES> CSystemReg::GetWirelessPolicies() const
{
    const auto key = RegistryKey::Open(kPoliciesKey, KEY_READ);
    if (!key || !m_Record)
        return std::nullopt;
    return WIRELESS_POLICIES{key.ReadNumber(kAutoConnectionValue).value_or(0) != 0,
                             key.ReadNumber(kSingleBssModeValue).value_or(0) != 0};
}

bool CSystemReg::SetWirelessPolicies(const WIRELESS_POLICIES& policies) const
{
    const auto key = RegistryKey::Open(kPoliciesKey, KEY_WRITE);
    return m_Record && key.WriteNumber(kAutoConnectionValue, policies.AutoConnection != 0) &&
           key.WriteNumber(kSingleBssModeValue, policies.SingleBssMode != 0);
}

} // namespace tavrix
