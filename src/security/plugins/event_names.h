#pragma once

// The registered messages that carry events to the plug-in host's thread.

namespace tavrix {

inline constexpr char kMessageUserInterface[] = "MESSAGE_EVENT_LINK_USER_INTERFACE";
inline constexpr char kMessageLinkUp[] = "MESSAGE_EVENT_LINK_UP";
inline constexpr char kMessageLinkDown[] = "MESSAGE_EVENT_LINK_DOWN";
inline constexpr char kMessageProfileFailure[] = "MESSAGE_EVENT_LINK_PROFILE_FAIL";
inline constexpr char kMessageMicFailure[] = "MESSAGE_EVENT_LINK_MIC_FAIL";
inline constexpr char kMessageStartDhcpServer[] = "MESSAGE_EVENT_START_DHCP_SERVER";
inline constexpr char kMessagePacketReceived[] = "MESSAGE_PKT_RCV";
inline constexpr char kMessagePmkidCandidates[] = "MESSAGE_EVENT_LINK_PMKID_CAND";
inline constexpr char kMessageOneXAuthenticated[] = "MESSAGE_EVENT_ONEX_AUTHENTICATED";
inline constexpr char kMessageNicNotification[] = "MESSAGE_EVENT_NIC_NOTIFICATION";
inline constexpr char kMessageProbeRequestReceived[] = "MESSAGE_EVENT_PROBE_REQUEST_RCV";
inline constexpr char kMessagePanClientJoined[] = "MESSAGE_EVENT_PAN_CLIENT_JOINED";

} // namespace tavrix
