#pragma once

#include "security/plugins/kmmdl.h"
#include "sim/plugins.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {

// An adapter that writes down what the plug-ins ask of it.
struct RecordingAdapter final : PluginAdapter {
    explicit RecordingAdapter(uint8_t number) { record.mac = {2, 0, 0, 0, 0, number}; }

    const ADAPTER_RECORD& GetAdapterRecord() const override { return record; }
    AdapterType GetAdapterType() const override { return AdapterType::Harvo; }
    bool IsLinkUp() const override { return true; }

    DWORD SendDot1xSecurityPacket(ByteSpan frame) override
    {
        requests.Add("send " + ToHex(frame));
        if (duringSend)
            duringSend();
        return ERROR_INVALID_STATE;
    }

    DWORD QueryOidAutoSize(KmmdlOidRequest request, uint32_t oid, MutableByteSpan buffer, uint32_t inputLength,
                           uint32_t outputLength, uint32_t& count) override
    {
        requests.Add(
            Format("oid %u %X %s %u %u", ToNumber(request), oid, ToHex(buffer).c_str(), inputLength, outputLength));
        count = static_cast<uint32_t>(CopyBytes(buffer, TextBytes("ok")));
        return ERROR_MORE_DATA;
    }

    HRESULT KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output, uint32_t& outputLength) override
    {
        requests.Add(Format("request %u %s %u", ToNumber(code), ToHex(input).c_str(), outputLength));
        outputLength = static_cast<uint32_t>(CopyBytes(output, TextBytes("yes")));
        return kKmmdlRequestNotServed;
    }

    HRESULT IndicateKeyExchangeResult(KeyExchangeResult result) override
    {
        requests.Add(Format("result %u", ToNumber(result)));
        return S_FALSE;
    }

    ADAPTER_RECORD record;
    sim::Log<std::string> requests;
    std::function<void()> duringSend;
};

// The plug-in host on its own, with the machine's product folder, libraries and real signed plug-ins.
class PluginHostTest : public sim::UnstartedMachineTest {
protected:
    void TearDown() override
    {
        host.Shutdown();
        EXPECT_TRUE(WaitForModuleThreads(sim::kPatienceMs));
        UnstartedMachineTest::TearDown();
    }

    sim::Plugin& Install(uint32_t id, sim::PluginFile file = sim::PluginFile::Signed, const std::string& name = {})
    {
        return sim::InstallPlugin(machine, id, file, name);
    }

    void StartWithAdapter()
    {
        ASSERT_EQ(host.KMMDL_Initialize(), S_OK);
        ASSERT_EQ(host.KMMDL_AddAdapter(adapter), S_OK);
    }

    // Keeps the callers of a slot inside it until proceed is set.
    void Block(sim::Plugin& plugin, unsigned slot)
    {
        plugin.On(slot, [this](const sim::PluginCall&) { return proceed.Wait(sim::kPatienceMs) ? S_OK : E_FAIL; });
    }

    Kmmdl host;
    std::shared_ptr<RecordingAdapter> adapter = std::make_shared<RecordingAdapter>(1);
    std::shared_ptr<RecordingAdapter> other = std::make_shared<RecordingAdapter>(2);
    const sim::Mac mac = adapter->record.mac;
    const sim::Mac otherMac = other->record.mac;
    Event proceed{ResetMode::Manual};
};

} // namespace tavrix
