#pragma once

#include "tests/support/machine_fixture.h"

namespace sim {

inline constexpr uint32_t kInvalidRequest = 285535;
inline constexpr uint32_t kDriverRejected = 285581;
inline constexpr uint32_t kNotSupported = 285582;
inline constexpr uint32_t kGeneralFailure = 285583;
inline constexpr uint32_t kInvalidParameter = 285584;

inline constexpr uint32_t kOidCapabilities = 0xFF10001F;

// A reply as one comparable line.
inline std::string Outcome(uint32_t flag, uint32_t status, const Bytes& data = {})
{
    return Format("flag %u, status %u, data ", flag, status) + data.Hex();
}

inline std::string Served(const Bytes& data = {})
{
    return Outcome(1, 0, data);
}

inline std::string Refused(uint32_t status)
{
    return Outcome(0, status);
}

inline Bytes Word(uint32_t value)
{
    return Bytes::Words({value});
}

// 1, 2, 3 ...: every byte shows where it came from.
inline Bytes Counting(size_t size)
{
    Bytes bytes;
    while (bytes.size() < size)
        bytes.AddU8(static_cast<uint8_t>(bytes.size() + 1));
    return bytes;
}

// One installed adapter whose driver can do everything. It arrives with the first request, so a test can prepare it.
template <Generation generation>
class RequestTest : public MachineTest {
protected:
    RequestTest()
    {
        driver.Store(kOidCapabilities, Bytes::Words({0, 0, ~0u, 7, 7, 3, 1, 4}));
        machine.module.Hook(
            "RegSetValueExA",
            [this](HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) -> LSTATUS {
                return registryIsReadOnly ? ERROR_ACCESS_DENIED : RegSetValueExA(key, name, reserved, type, data, size);
            });
    }

    // Anew, if it is there already.
    void Arrive()
    {
        machine.RemoveAdapter(adapter);
        ASSERT_EQ(service.InitAdapter(adapter), DWORD{ERROR_SUCCESS});
    }

    // Afterwards the driver's log holds only what this request sent.
    Reply Send(uint32_t code, const Bytes& data = {})
    {
        if (!adapter.present)
            Arrive();
        driver.requests.Clear();
        return machine.Request(adapter, code, data);
    }

    std::string Ask(uint32_t code, const Bytes& data = {})
    {
        const Reply reply = Send(code, data);
        return Outcome(reply.flag, reply.status, reply.data);
    }

    bool DriverWasSpared() const { return driver.requests.All().empty(); }

    // A text as it is, a number as "#7", nothing as "".
    std::string Stored(const std::string& name) const { return Stored(adapter.classKey, name); }
    static std::string Stored(const Key& key, const std::string& name)
    {
        const auto number = key.Number(name);
        return number ? Format("#%u", *number) : key.Text(name).value_or("");
    }

    Adapter& adapter = machine.InstallAdapter(generation);
    Driver& driver = adapter.driver;
    const Key application = adapter.classKey / "Application";
    std::atomic<bool> registryIsReadOnly = false;
};

} // namespace sim
