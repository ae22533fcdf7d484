#pragma once

#include "base/thread.h"

namespace tavrix {

// How long the adapter waits for a worker that it stops. The worker may be queuing for the main lock, which whoever
// stops it holds, so it is only asked to end; it owns all that it uses.
inline constexpr DWORD kLetWorkerGo = 0;

} // namespace tavrix
