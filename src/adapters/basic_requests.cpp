#include "adapters/basic_adapter.h"

#include "base/lookup.h"

namespace tavrix {
namespace {

enum class ConnectionState : uint32_t { LinkUp = 1, LinkDown = 2 };

struct EVENT_MASK_CHANGE {
    uint32_t Bits;
    uint32_t Set;
};
static_assert(sizeof(EVENT_MASK_CHANGE) == 8);

// The set of rates that a highest rate allows.
constexpr Mapping<uint32_t, uint32_t> kCumulativeMasks[] = {
    {1, 1},    {2, 3},     {4, 7},     {8, 23},      {16, 55},     {32, 63},
    {64, 127}, {128, 255}, {512, 511}, {1024, 1023}, {2048, 2047}, {4096, 4095},
};

} // namespace

Reply CBasicAdapter::DriverAnswer(const OidResult& result, size_t size) const
{
    return result ? Reply::Success(Clip(result.Data(), 0, size)) : DriverFailure(result);
}

Reply CBasicAdapter::RejectUnknownRequest(const Request&)
{
    return Reply::Failure(Status::UnknownRequest);
}

Reply CBasicAdapter::RejectUnsupportedRequest(const Request&)
{
    return Reply::Failure(Status::NotSupported);
}

Reply CBasicAdapter::QueryAddress(Oid ethernet, Oid tokenRing)
{
    const Oid oid = m_Record.medium == kMediumTokenRing ? tokenRing : ethernet;
    return DriverAnswer(m_Driver.SendOidToDriver(oid, OidType::Query, sizeof(MacAddress)), sizeof(MacAddress));
}

Reply CBasicAdapter::GetPermanentAddress(const Request&)
{
    return QueryAddress(Oid::PermanentAddress, Oid::TokenRingPermanentAddress);
}

Reply CBasicAdapter::GetCurrentAddress(const Request&)
{
    return QueryAddress(Oid::CurrentAddress, Oid::TokenRingCurrentAddress);
}

Reply CBasicAdapter::RequestScan(const Request&)
{
    return DriverOutcome(m_Driver.SendOidToDriver(Oid::ScanRequest, OidType::Set, 0));
}

Reply CBasicAdapter::GetConnectionState(const Request&)
{
    return Reply::Value(m_LinkUp ? ConnectionState::LinkUp : ConnectionState::LinkDown);
}

Reply CBasicAdapter::GetLinkSpeed(const Request&)
{
    return DriverAnswer(m_Driver.SendOidToDriver(Oid::LinkSpeed, OidType::Query, sizeof(uint32_t)), sizeof(uint32_t));
}

Reply CBasicAdapter::GetRadioState(const Request&)
{
    return Reply::Value<uint16_t>(m_RadioState);
}

Reply CBasicAdapter::SetRadioState(bool on)
{
    m_RadioState = on;
    return Reply::Success();
}

Reply CBasicAdapter::GetStatusFlagA(const Request&)
{
    return Reply::Value<uint16_t>(m_StatusFlagA);
}

Reply CBasicAdapter::GetStatusFlagB(const Request&)
{
    return Reply::Value<uint16_t>(m_StatusFlagB);
}

Reply CBasicAdapter::SetStatusFlagB(const Request& request)
{
    m_StatusFlagB = request.As<uint8_t>() != 0;
    return Reply::Success(request.DataArea().first(sizeof(uint16_t)));
}

Reply CBasicAdapter::GetAdapterType(const Request&)
{
    return Reply::Value(m_Type);
}

Reply CBasicAdapter::SetEventMask(const Request& request)
{
    const auto change = request.As<EVENT_MASK_CHANGE>();
    if (change.Set)
        m_EventMask |= change.Bits;
    else
        m_EventMask &= ~change.Bits;
    return Reply::Success();
}

Reply CBasicAdapter::GetEventCounters(const Request&)
{
    return Reply::Value(m_EventCounters);
}

uint32_t CBasicAdapter::GetCumulativeMask(uint32_t rateBit)
{
    return Lookup(kCumulativeMasks, rateBit).value_or(0);
}

} // namespace tavrix
