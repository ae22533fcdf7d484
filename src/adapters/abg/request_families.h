#pragma once

#include "adapters/abg/abg_adapter.h"
#include "adapters/voice/qos_driver_interface.h"

// The handlers that serve a whole family of requests; a route's arguments say which member.

namespace tavrix {

template <Oid oid, size_t size>
Reply CBasicabgAdapter::QueryBytes(const Request&)
{
    return DriverAnswer(m_Driver.Query(oid, size), size);
}

template <Oid oid, size_t size>
Reply CBasicabgAdapter::QueryDiagnostics(const Request& request)
{
    return IsDiagnosticsEnabled() ? QueryBytes<oid, size>(request) : Reply::Failure(Status::NotSupported);
}

template <Oid oid>
Reply CBasicabgAdapter::QuerySwitch(const Request&)
{
    const OidResult result = m_Driver.Query(oid, sizeof(uint16_t));
    return result ? Reply::Value<uint32_t>(result.As<uint16_t>() != 0) : DriverFailure(result);
}

template <Oid oid, size_t size>
Reply CBasicabgAdapter::SetBytes(const Request& request)
{
    return DriverOutcome(m_Driver.SetBytes(oid, Clip(request.Data(), 0, size)));
}

template <Oid oid>
Reply CBasicabgAdapter::SetFrameLimit(const Request& request)
{
    return SendFrameLimit(oid, request.As<uint32_t>());
}

template <StoredSetting (CBasicabgReg::*get)() const>
Reply CBasicabgAdapter::GetStored(const Request&)
{
    const StoredSetting setting = (Settings().*get)();
    return setting.succeeded ? Reply::Value(setting.value) : Reply::Failure(Status::GeneralFailure);
}

template <const DriverSetting& setting, typename Value>
Reply CBasicabgAdapter::SetAndStore(const Request& request)
{
    return ApplySetting(setting, request.As<Value>());
}

template <auto handler>
Reply CBasicabgAdapter::ServeQos(const Request& request)
{
    return QosRequest(m_Host.TrafficStreams(), m_Driver).Serve(handler, request);
}

} // namespace tavrix
