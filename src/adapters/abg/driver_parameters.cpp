// Values that only the driver and the maker's tools understand, and that need more than copying on their way.

#include "adapters/abg/abg_adapter.h"

#include <bit>

namespace tavrix {
namespace {

constexpr uint32_t kShortestFrameLimit = 144;
constexpr uint32_t kLongestFrameLimit = 2304;
constexpr uint32_t kParam006Count = 3;

struct DRIVER_PARAM_014 {
    uint8_t Head[32];
    uint16_t Kind;
    uint16_t Choice;
    uint16_t Tail;
    uint16_t Unused;
};

struct PARAM_014_RECORD {
    uint8_t Head[32];
    uint32_t Kind;
    uint32_t Choice;
    uint16_t Tail;
    uint16_t Kept;
};
static_assert(sizeof(DRIVER_PARAM_014) == 40 && sizeof(PARAM_014_RECORD) == 44);

struct DRIVER_PARAM_015 {
    uint8_t Head[9];
    uint16_t Word;
    uint16_t Choice;
    uint8_t Unused[4];
};

struct PARAM_015_RECORD {
    uint8_t Kept0[6];
    uint8_t Head[9];
    uint8_t Kept15;
    uint16_t Word;
    uint16_t Kept18;
    uint32_t Choice;
};
static_assert(sizeof(DRIVER_PARAM_015) == 18 && sizeof(PARAM_015_RECORD) == 24);

constexpr size_t kDriverParam055Size = 50;

struct PARAM_055_RECORD {
    uint8_t Kept0[4];
    uint8_t Values[42];
    uint8_t Kept46[10];
};
static_assert(sizeof(PARAM_055_RECORD) == 56);

struct DRIVER_PARAM_117 {
    enum : uint32_t { Off = 9, On = 10 } Command;
    uint8_t Unused[60];
};
static_assert(sizeof(DRIVER_PARAM_117) == 64);

// One of seven bits, or none.
uint32_t ToChoice(uint16_t value)
{
    constexpr uint16_t kHighestChoice = 64;
    return std::has_single_bit(value) && value <= kHighestChoice ? value : 0;
}

} // namespace

Reply CBasicabgAdapter::GetDriverParam006(const Request&)
{
    const OidResult result = m_Driver.Query(Oid::DriverParam006, sizeof(uint32_t));
    if (!result)
        return DriverFailure(result);
    const auto value = result.As<uint32_t>();
    return value < kParam006Count ? Reply::Value(value + 1) : Reply::Failure(Status::DriverDataOutOfRange);
}

Reply CBasicabgAdapter::SendFrameLimit(Oid oid, uint32_t limit)
{
    return DriverOutcome(m_Driver.Set(oid, limit ? std::clamp(limit, kShortestFrameLimit, kLongestFrameLimit) : 0));
}

Reply CBasicabgAdapter::GetDriverParam014(const Request& request)
{
    const OidResult result = m_Driver.Query(Oid::DriverParam014, sizeof(DRIVER_PARAM_014));
    if (!result)
        return DriverFailure(result);
    const auto driver = result.As<DRIVER_PARAM_014>();
    auto reply = ReadPadded<PARAM_014_RECORD>(request.DataArea());
    CopyBytes(reply.Head, driver.Head);
    reply.Kind = driver.Kind <= 1 ? driver.Kind + 1 : 0;
    reply.Choice = ToChoice(driver.Choice);
    reply.Tail = driver.Tail;
    return Reply::Value(reply);
}

Reply CBasicabgAdapter::GetDriverParam015(const Request& request)
{
    const OidResult result = m_Driver.Query(Oid::DriverParam015, sizeof(DRIVER_PARAM_015));
    if (!result)
        return DriverFailure(result);
    const auto driver = result.As<DRIVER_PARAM_015>();
    auto reply = ReadPadded<PARAM_015_RECORD>(request.DataArea());
    CopyBytes(reply.Head, driver.Head);
    reply.Word = driver.Word;
    reply.Choice = ToChoice(driver.Choice);
    return Reply::Value(reply);
}

Reply CBasicabgAdapter::GetDriverParam055(const Request& request)
{
    const OidResult result = m_Driver.Query(Oid::DriverParam055, kDriverParam055Size);
    if (!result)
        return DriverFailure(result);
    auto reply = ReadPadded<PARAM_055_RECORD>(request.DataArea());
    CopyBytes(reply.Values, result.Data());
    return Reply::Value(reply);
}

OidResult CBasicabgAdapter::SendDriverParam018(bool on)
{
    OidResult result = m_Driver.Set<uint16_t>(Oid::DriverParam018, on);
    if (result)
        m_StatusFlagA = on;
    return result;
}

Status CBasicabgAdapter::SetDriverParam018()
{
    return SendDriverParam018(true) ? Status::Success : Status::DriverParam018Refused;
}

Reply CBasicabgAdapter::SetDriverParam018Request(const Request& request)
{
    return DriverOutcome(SendDriverParam018(request.As<uint16_t>() != 0));
}

Reply CBasicabgAdapter::SetDriverParam117(const Request& request)
{
    const DRIVER_PARAM_117 sent = {request.As<uint8_t>() ? DRIVER_PARAM_117::On : DRIVER_PARAM_117::Off, {}};
    return DriverOutcome(m_Driver.Set(Oid::DriverParam117, sent));
}

Reply CBasicabgAdapter::SendDriverAction01C(const Request&)
{
    return DriverOutcome(m_Driver.DeviceIoCtrlQ17NDIS({Oid::DriverAction01C, OidType::Action}));
}

} // namespace tavrix
