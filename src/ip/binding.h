#pragma once

#include <string>
#include <string_view>

// The binding of protocols to an adapter, through INetCfg. Each call initialises COM for its own duration.

namespace tavrix {

inline constexpr char kTcpipProtocol[] = "ms_tcpip";
inline constexpr char kTcpipV6Protocol[] = "ms_tcpip6";

// The adapter id: the path in lower case, up to its third ampersand or its only one.
std::string GetDevNodeIdFromPnpPath(std::string_view pnpPath);

enum class Binding { Unbind, Bind };

// True when the configuration could be opened for writing, whether or not a device has that id.
bool SetProtocolBinding(std::string_view adapterId, Binding change, std::string_view protocol = kTcpipProtocol);

// The adapter goes by its instance path or its component id. An unknown one counts as bound; nothing is bound to an
// unknown protocol.
bool IsProtocolBoundToAdapter(std::string_view adapterId, std::string_view protocol = kTcpipProtocol);

// Unbinds TCP/IP and binds it again, with a pause after each, so that the interface reads its settings anew.
void RebindTcpip(std::string_view pnpPath);

} // namespace tavrix
