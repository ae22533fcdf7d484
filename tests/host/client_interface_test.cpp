#include "tests/support/machine_fixture.h"

#include <aclapi.h>

namespace sim {
namespace {

constexpr uint32_t kUnanswered = 17;
constexpr uint32_t kRefused = 22;
constexpr uint32_t kListAdapters = 800;
constexpr uint32_t kGetAdapterType = 801;
constexpr uint32_t kGetPolicies = 824;
constexpr uint32_t kSetPolicies = 825;
constexpr uint32_t kSetCoexMode = 951;

constexpr uint32_t kInvalidRequest = 285535;
constexpr uint32_t kNoSuchAdapter = 285546;
constexpr uint32_t kNotSupported = 285582;
constexpr uint32_t kPoliciesUnreadable = 297907;
constexpr uint32_t kPoliciesNotWritten = 297908;

MATCHER_P(FailsWith, status, "")
{
    *result_listener << "status " << arg.status << ", flag " << arg.flag << ", length " << arg.length;
    return arg.status == status && arg.flag == 0 && arg.length == 0;
}

bool IsOpenToEveryone(const std::string& name)
{
    ACL* dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    Handle object(OpenEventA(READ_CONTROL, FALSE, name.c_str()));
    if (!object)
        object.reset(OpenMutexA(READ_CONTROL, FALSE, name.c_str()));
    if (!object)
        object.reset(OpenFileMappingA(READ_CONTROL, FALSE, name.c_str()));
    const DWORD error = GetSecurityInfo(object.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                        &dacl, nullptr, &descriptor);
    LocalFree(descriptor);
    return error == ERROR_SUCCESS && !dacl;
}

using ClientSlots = MachineTest;

TEST_F(ClientSlots, EachSlotAnswersItsOwnRequestAndClearsIt)
{
    const Adapter& adapter = machine.AddAdapter(Generation::Harvo);
    std::vector<Client> clients;
    for (unsigned slot = 0; slot < 10; ++slot) {
        Client& client = clients.emplace_back(slot);
        client.Post(client.Block(adapter.mac, kGetAdapterType).Put(10, Bytes(16, 0xA0 + slot)));
    }

    for (unsigned slot = 0; slot < clients.size(); ++slot) {
        const Reply reply = clients[slot].Receive();
        ASSERT_TRUE(reply.Succeeded()) << slot;
        EXPECT_EQ(reply.block.Slice(0, 26), Bytes(adapter.mac).AddU32(kGetAdapterType).Add(Bytes(16, 0xA0 + slot)));
        EXPECT_EQ(reply.data, Bytes::Words({9}));
        EXPECT_EQ(clients[slot].RequestArea(), Bytes(Client::kBlockSize));
    }
}

TEST_F(ClientSlots, AnyProcessCanSendRequests)
{
    const Adapter& adapter = machine.AddAdapter();
    for (const char* name : {"TolmarenNelwaInterface_Vista", "Q17SharedMemoryMutex_Vista9",
                             "Q17TxDataPresentEvent_Vista9", "Q17RxDataPresentEvent_Vista9", "OLVAST_BIND_EVENT"})
        EXPECT_TRUE(IsOpenToEveryone(std::string("Global\\") + name)) << name;

    EXPECT_TRUE(SendFromAnotherProcess(9, adapter.mac, kSetPolicies, Bytes::Words({0, 1})).Succeeded());
    EXPECT_EQ(SendFromAnotherProcess(3, adapter.mac, kGetPolicies).data, Bytes::Words({0, 1}));
}

TEST_F(ClientSlots, CodeAndLengthMustBeInRange)
{
    const struct {
        uint32_t code;
        uint32_t length;
        uint32_t status;
    } cases[] = {
        {0, 4, kInvalidRequest},
        {1, 4, kNoSuchAdapter},
        {1176, 4, kNoSuchAdapter},
        {1177, 4, kInvalidRequest},
        {kRefused, 0, kInvalidRequest},
        {kRefused, 1, kNotSupported},
        {kRefused, 4352, kNotSupported},
        {kRefused, 4353, kInvalidRequest},
        {kRefused, 0xFFFFFFFF, kInvalidRequest},
    };
    Client client;
    for (const auto& [code, length, status] : cases) {
        const Bytes block = client.Block({2, 2, 2, 2, 2, 2}, code).PutU32(Client::kLengthOffset, length);
        EXPECT_THAT(client.SendBlock(block), FailsWith(status)) << code << ", " << length;
    }
}

TEST_F(ClientSlots, RequestThatReachesNoAdapterObjectSaysWhy)
{
    (kSupportedAdaptersKey / "Brevel").Delete();
    const Adapter& unsupported = machine.AddAdapter(Generation::Brevel);
    Adapter& removed = machine.AddAdapter();
    machine.RemoveAdapter(removed);

    EXPECT_THAT(machine.Request(removed, kGetAdapterType), FailsWith(kNoSuchAdapter));

    const Reply withoutObject = machine.Request(unsupported, kGetAdapterType);
    EXPECT_EQ(withoutObject.status, 285583u);
    EXPECT_EQ(withoutObject.flag, 1u);
    EXPECT_EQ(withoutObject.length, 0u);

    Client client;
    Bytes nameless = client.Block(kNoAdapter, kGetAdapterType);
    nameless.PutU32(Client::kFlagOffset, 1).PutU32(Client::kStatusOffset, 77);
    EXPECT_THAT(client.SendBlock(nameless), FailsWith(77u));
}

// Requests are served in turn, so the answer in another slot shows that the earlier request is done.
void WaitUntilServed(const Client& client)
{
    ASSERT_TRUE(WaitUntil([&] { return client.RequestArea() == Bytes(Client::kBlockSize); }));
    ASSERT_TRUE(Client(9).Send(kNoAdapter, kRefused).Answered());
}

TEST_F(ClientSlots, OneRequestIsNeverAnswered)
{
    Client client;
    client.Post(client.Block(kNoAdapter, kUnanswered));
    WaitUntilServed(client);

    EXPECT_FALSE(client.Receive(0).Answered());
    EXPECT_EQ(client.ReplyArea(), Bytes(Client::kBlockSize));
}

TEST_F(ClientSlots, ReplyThatWasNotTakenCostsTheNextOneOnly)
{
    Client client;
    for (const uint32_t code : {kRefused, kListAdapters}) {
        client.Post(client.Block(kNoAdapter, code));
        WaitUntilServed(client);
    }

    EXPECT_FALSE(client.Receive(0).Answered());
    EXPECT_THAT(Reply(client.ReplyArea()), FailsWith(kNotSupported));
    EXPECT_TRUE(client.Send(kNoAdapter, kListAdapters).Succeeded());
}

// Any process can map the section, so what a reply leaves there must be no more than that reply.
TEST_F(ClientSlots, ReplyLeavesNothingOfAnEarlierOneBehindIt)
{
    const Adapter& adapter = machine.AddAdapter();
    const struct {
        Mac mac;
        uint32_t code;
        uint32_t length;
    } replies[] = {
        {kNoAdapter, kListAdapters, 1256},
        {adapter.mac, kGetAdapterType, 4},
        {kNoAdapter, kListAdapters, 1256},
        {kNoAdapter, kRefused, 0},
    };
    Client client;
    for (const auto& [mac, code, length] : replies) {
        ASSERT_EQ(client.Send(mac, code).length, length) << code;
        EXPECT_EQ(client.ReplyArea().From(Client::kDataOffset + length), Bytes(Client::kMaxData - length)) << code;
    }

    ASSERT_TRUE(client.Send(kNoAdapter, kListAdapters).Succeeded());
    machine.Stop();
    EXPECT_EQ(client.ReplyArea(), Bytes(Client::kBlockSize));
}

using ClientThread = UnstartedMachineTest;

TEST_F(ClientThread, FailedWaitIsNotTakenForASlot)
{
    std::atomic<int> failedWaits = 0;
    std::atomic<int> posts = 0;
    machine.module.Hook("WaitForMultipleObjects", [&](DWORD count, const HANDLE* handles, BOOL all, DWORD timeoutMs) {
        if (count != 11)
            return WaitForMultipleObjects(count, handles, all, timeoutMs);
        ++failedWaits;
        return WAIT_FAILED;
    });
    machine.module.Hook("PostMessageA", [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        posts += message == RegisterWindowMessageA("Q17PipeMessage");
        return PostMessageA(window, message, wParam, lParam);
    });

    machine.Start();
    EXPECT_TRUE(WaitUntil([&] { return failedWaits > 0; }));
    machine.Unload();

    EXPECT_EQ(failedWaits, 1);
    EXPECT_EQ(posts, 0);
}

// Wine's memory cipher changes no byte, so these tests bring one that does, and that depends on length and option.
class MemoryCipher : public UnstartedMachineTest {
protected:
    static LONG Scramble(void* data, ULONG length, ULONG option)
    {
        for (uint8_t& byte : std::span(static_cast<uint8_t*>(data), length))
            byte ^= static_cast<uint8_t>(0x55 + length + option);
        return 0;
    }

    void SetUp() override
    {
        machine.module.Hook("SystemFunction041", [this](uint8_t* data, ULONG length, ULONG option) {
            Scramble(data, length, option);
            decrypted.Add(Bytes::Copy(data, Client::kMaxData));
            workArea = data;
            return result.load();
        });
    }

    Reply Send(const Mac& adapter, uint32_t code, const Bytes& data)
    {
        Client client;
        client.encrypt = Scramble;
        return client.Send(adapter, code, data);
    }

    Log<Bytes> decrypted;
    std::atomic<const uint8_t*> workArea = nullptr;
    std::atomic<LONG> result = 0;
};

TEST_F(MemoryCipher, WholeBlocksAreDecryptedAndTheRestStaysAsWritten)
{
    machine.Start();
    for (const size_t length : {1, 5, 8, 13, 16, 4351, 4352}) {
        const Bytes data(length, 0x42);
        EXPECT_THAT(Send(kNoAdapter, kRefused, data), FailsWith(kNotSupported));
        EXPECT_THAT(decrypted.Take(), testing::ElementsAre(Bytes(Client::kMaxData).Put(0, data))) << length;
    }

    EXPECT_TRUE(Send(machine.AddAdapter().mac, kSetPolicies, Bytes::Words({0, 1})).Succeeded());
    EXPECT_EQ(kPoliciesKey.Number("AutoConnection"), 0u);
}

TEST_F(MemoryCipher, DecryptedDataIsWipedAndNeverSentBack)
{
    machine.Start();
    const Adapter& adapter = machine.AddAdapter();
    const Bytes secret(Client::kMaxData, 0x5E);
    const auto holdsSecret = [&](const Bytes& bytes) { return !std::ranges::search_n(bytes, 16, 0x5E).empty(); };

    for (const LONG cipherResult : {0, -1}) {
        result = cipherResult;
        const Reply reply = Send(adapter.mac, kGetAdapterType, secret);
        EXPECT_EQ(reply.status, cipherResult == 0 ? 0 : kInvalidRequest);
        EXPECT_FALSE(holdsSecret(reply.block));
        EXPECT_TRUE(WaitUntil([&] { return !holdsSecret(Bytes::Copy(workArea, Client::kMaxData)); }));
    }
}

TEST_F(MemoryCipher, WithoutItNoRequestIsServed)
{
    machine.module.HideFunction("SystemFunction041");
    ASSERT_EQ(machine.Start(), DWORD{ERROR_SUCCESS});

    EXPECT_THAT(machine.Request(kListAdapters), FailsWith(kInvalidRequest));
    EXPECT_TRUE(machine.traces.Has("Drosk: Failed to decrypt or invalid data"));
}

using Policies = MachineTest;

TEST_F(Policies, AreStoredAndReadAsZeroOrOne)
{
    const Adapter& adapter = machine.AddAdapter();
    kPoliciesKey.SetNumber("AutoConnection", 7);
    EXPECT_EQ(machine.Request(adapter, kGetPolicies).data, Bytes::Words({1, 0}));

    const Reply written = machine.Request(adapter, kSetPolicies, Bytes::Words({0, 5}));
    EXPECT_TRUE(written.Succeeded());
    EXPECT_EQ(written.length, 0u);
    EXPECT_EQ(kPoliciesKey.Number("AutoConnection"), 0u);
    EXPECT_EQ(kPoliciesKey.Number("SingleBssMode"), 1u);
    EXPECT_EQ(machine.Request(adapter, kGetPolicies).data, Bytes::Words({0, 1}));
    EXPECT_EQ(machine.Request(kGetPolicies).data, Bytes::Words({0, 1}));
}

TEST_F(Policies, AreRefusedForAnUnknownAddressAMissingKeyOrAShortRecord)
{
    const Adapter& adapter = machine.AddAdapter();
    const Bytes bothOn = Bytes::Words({1, 1});
    const Adapter& unknown = machine.InstallAdapter(Generation::Dovrin);
    EXPECT_THAT(machine.Request(unknown, kGetPolicies), FailsWith(kPoliciesUnreadable));
    EXPECT_THAT(machine.Request(unknown, kSetPolicies, bothOn), FailsWith(kPoliciesNotWritten));
    EXPECT_THAT(machine.Request(adapter, kSetPolicies, bothOn.Slice(0, 7)), FailsWith(kInvalidRequest));
    EXPECT_THAT(machine.Request(kSetCoexMode, Bytes(3)), FailsWith(kInvalidRequest));
    EXPECT_FALSE(kPoliciesKey.Get("AutoConnection"));

    kPoliciesKey.Delete();
    EXPECT_THAT(machine.Request(adapter, kGetPolicies), FailsWith(kPoliciesUnreadable));
    EXPECT_THAT(machine.Request(adapter, kSetPolicies, bothOn), FailsWith(kPoliciesNotWritten));
    EXPECT_FALSE(kPoliciesKey.Exists());
}

TEST_F(Policies, ValueThatCannotBeWrittenIsAFailure)
{
    const Adapter& adapter = machine.AddAdapter();
    for (const std::string_view refused : {"AutoConnection", "SingleBssMode"}) {
        machine.module.Hook(
            "RegSetValueExA",
            [refused](HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) -> LSTATUS {
                return name == refused ? ERROR_ACCESS_DENIED : RegSetValueExA(key, name, reserved, type, data, size);
            });
        EXPECT_THAT(machine.Request(adapter, kSetPolicies, Bytes::Words({1, 1})), FailsWith(kPoliciesNotWritten));
    }
}

} // namespace
} // namespace sim
