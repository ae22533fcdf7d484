#pragma once

#include "platform/adapter_event.h"

// The codes of the a/b/g driver's own indications.

namespace tavrix {

inline constexpr EventCode kHardwareRadioSwitchEvent{8};
inline constexpr EventCode kRadioToggleEvent{9}; // Shares its number with the service's MIC failure.
inline constexpr EventCode kExcludeListChangedEvent{16};
inline constexpr EventCode kAssociationStatusEvent{17};
inline constexpr EventCode kScanCompleteEvent{18};
inline constexpr EventCode kRadarCheckEvent{19};
inline constexpr EventCode kRadarDetectedEvent{20};
inline constexpr EventCode kChannelSwitchEvent{21};
inline constexpr EventCode kTgkReportEvent{22};
inline constexpr EventCode kAdHocRefusedEvent{23};
inline constexpr EventCode kAdHocNotAllowedEvent{24};
inline constexpr EventCode kRoamingEvent{37};
inline constexpr EventCode kThermalThrottlingEvent{38};
inline constexpr EventCode kAssociationStartEvent{39};
inline constexpr EventCode kAssociationCompleteEvent{40};
inline constexpr EventCode kSendPacketCompleteEvent{41};
inline constexpr EventCode kIappPacketReceivedEvent{48};
inline constexpr EventCode kRoamStartEvent{49};
inline constexpr EventCode kRoamCompleteEvent{50};
inline constexpr EventCode kRadioMeasurementReportEvent{51};
inline constexpr EventCode kDisassociationEvent{52};

// The codes under which the plug-ins hear of some of them.
inline constexpr EventCode kPluginAssociationStart{0xFF01};
inline constexpr EventCode kPluginAssociationComplete{0xFF02};
inline constexpr EventCode kPluginDisassociation{0xFF03};
inline constexpr EventCode kPluginRoamStart{0xFF04};
inline constexpr EventCode kPluginRoamComplete{0xFF05};
inline constexpr EventCode kPluginRadioMeasurementReport{0xFF06};
inline constexpr EventCode kPluginSendComplete{0xFF07};
inline constexpr EventCode kPluginIappPacketReceived{0xFF08};

// A refused ad hoc network is reported alike, whether the driver refused it or request 880.
inline constexpr char kIbssRejectedEventName[] = "Global\\OLVAST_IBSS_REJECTED_EVENT";
inline constexpr uint32_t kIbssPolicyMessageId = 0x800403CD;
inline constexpr uint32_t kIbssSkuMessageId = 0x800403D4;

} // namespace tavrix
