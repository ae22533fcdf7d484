#pragma once

#include "tests/support/machine_fixture.h"

#include <malloc.h>

namespace sim {

// Looks for secrets in each block that the DLL frees. A member of the fixture, as it hooks the DLL until tear-down.
class FreedMemoryWatch {
public:
    FreedMemoryWatch(Machine& machine, std::vector<std::string> secrets) : m_Secrets(std::move(secrets))
    {
        // New blocks are zeroed, as they may hold what the machine itself left behind.
        machine.module.Hook("malloc", [](size_t size) { return calloc(size, 1); });
        machine.module.Hook("free", [this](void* block) {
            Inspect(block, block ? _msize(block) : 0);
            free(block);
        });
        machine.module.Hook("LocalFree", [this](HLOCAL block) {
            Inspect(block, block ? LocalSize(block) : 0);
            return LocalFree(block);
        });
    }

    void ExpectNoSecret() const
    {
        EXPECT_GT(m_Blocks, 0);
        EXPECT_EQ(m_Found, 0);
    }

private:
    void Inspect(const void* block, size_t size)
    {
        const std::string_view bytes(static_cast<const char*>(block), size);
        for (const std::string& secret : m_Secrets)
            m_Found += bytes.find(secret) != std::string_view::npos;
        ++m_Blocks;
    }

    const std::vector<std::string> m_Secrets;
    std::atomic<int> m_Blocks = 0;
    std::atomic<int> m_Found = 0;
};

} // namespace sim
