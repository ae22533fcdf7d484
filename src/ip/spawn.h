#pragma once

#include "base/win32.h"

#include <stdexcept>
#include <string>

#include "ip/output_consumer.h"

namespace tavrix {

// Names the step at which a command could not be started.
class SpawnError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs commands through the command interpreter and captures their standard output and standard error. A command is
// shell text: nothing from outside belongs in it.
class CSpawn {
public:
    static constexpr DWORD kDefaultTimeoutMs = 30000;

    explicit CSpawn(DWORD timeoutMs = kDefaultTimeoutMs) : m_TimeoutMs(timeoutMs) {}
    CSpawn(const std::string& command, CSpawnConsumer& consumer) : CSpawn() { Execute(command, consumer); }

    // Returns when the child has closed its output, the time is up or the service shuts down; the child is left
    // running. The consumer is called on another thread, and never after the return. Throws SpawnError.
    void Execute(const std::string& command, CSpawnConsumer& consumer) const;

private:
    DWORD m_TimeoutMs;
};

} // namespace tavrix
