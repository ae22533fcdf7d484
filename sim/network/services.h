#pragma once

// What the model is made of; of no use to a test.

#include "sim/network/model.h"

namespace sim {

inline const std::string kNetworkEventsTopic = "INetworkEvents";

// Each comes with one reference.
IUnknown* NewWbemLocator(NetworkModel& model);
IUnknown* NewNetCfg(NetworkModel& model);
IUnknown* NewSharingManager(NetworkModel& model);
IUnknown* NewNetworkListManager(NetworkModel& model);

void DeliverNdisEvent(NetworkModel& model, IUnknown* sink, const std::string& className, const std::string& name);

// Replacements for imported functions, by name.
std::map<std::string, void*> SetupApiFunctions(NetworkModel& model);
std::map<std::string, void*> CommandFunctions(NetworkModel& model);

} // namespace sim
