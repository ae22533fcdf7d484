#pragma once

namespace tavrix {

// False when the process had no fiber-local slot left for the module. A throw would then end the process.
bool CanThrowExceptions();

} // namespace tavrix
