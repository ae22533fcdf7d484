#pragma once

#include "base/win32.h"

#include <memory>

namespace sim {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

} // namespace sim
