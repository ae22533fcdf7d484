#pragma once

#include <optional>
#include <span>

#include "adapters/capabilities.h"
#include "platform/client_request.h"

namespace tavrix {

// One row of an adapter class's request table.
template <typename Adapter>
struct Route {
    RequestCode code;
    Reply (Adapter::*handler)(const Request&);
    size_t minimumLength = 0; // A request with less data never reaches the handler.
    std::optional<Capability> capability = std::nullopt;
};

// Serves the request by the table. Nothing when the code has no row: it is the base class's turn.
template <typename Adapter>
std::optional<Reply> Serve(Adapter& adapter, std::span<const Route<std::type_identity_t<Adapter>>> routes,
                           const Request& request)
{
    if (!adapter.GetAdapterRecord().inUse)
        return Reply::Failure(Status::AdapterNotBound).WithFlag(1);

    const auto route = std::ranges::find(routes, request.Code(), &Route<Adapter>::code);
    if (route == routes.end())
        return std::nullopt;
    if (route->capability && !adapter.HasCapability(*route->capability))
        return Reply::Failure(Status::NotSupported);
    if (request.Data().size() < route->minimumLength)
        return Reply::Failure(Status::InvalidRequest);
    return (adapter.*route->handler)(request);
}

} // namespace tavrix
