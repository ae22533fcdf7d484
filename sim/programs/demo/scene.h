#pragma once

#include "sim/machine.h"

namespace sim {

// Prints a step of the account. A step that did not go as told ends the scene and fails the run.
void Step(bool wentAsTold, const std::string& account);

// Prints a detail under the last step.
void Detail(const std::string& text);

// Each scene gets a new machine that is not yet started; it fails when that machine saw a violation.
void ShowStartAndStop(Machine& machine);
void ShowSettings(Machine& machine);
void ShowClients(Machine& machine);
void ShowConnection(Machine& machine);
void ShowScanAndEvents(Machine& machine);
void ShowVoiceStream(Machine& machine);
void ShowPeerToPeer(Machine& machine);
void ShowAccessPoint(Machine& machine);

} // namespace sim
