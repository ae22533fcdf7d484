/*
 * Plays a program in another process that talks to the DLL through one request slot. It lists two
 * adapters, then reads, changes and rereads the wireless policies. The change goes through the
 * older adapter and is read back through the newer one, which shows that the policies belong to
 * the machine and not to one adapter.
 */
#include "sim/programs/demo/scene.h"

namespace sim {
namespace {

constexpr uint32_t kListAdapters = 800;
constexpr uint32_t kGetPolicies = 824;
constexpr uint32_t kSetPolicies = 825;
constexpr unsigned kSlot = 3;

// The offsets below count from the start of a record. The type of the second adapter is thus at
// 1256 + 1232 = 2488 in the reply.
constexpr size_t kListRecordSize = 1256;
constexpr size_t kMacOffset = 4;
constexpr size_t kDescriptionOffset = 74;
constexpr size_t kTypeOffset = 1232;

void ShowList(const std::vector<const Adapter*>& adapters)
{
    const Reply list = SendFromAnotherProcess(kSlot, kNoAdapter, kListAdapters);
    // Two adapters must give exactly 2 * 1256 = 2512 bytes. Checking the length first keeps the
    // slices below within the reply.
    bool matches = list.Succeeded() && list.length == adapters.size() * kListRecordSize;
    std::vector<Bytes> records;
    // Records are expected in the order of the vector. The first one that differs ends the loop,
    // and Step then throws before anything is printed.
    for (size_t index = 0; matches && index < adapters.size(); ++index) {
        const Bytes& record = records.emplace_back(list.data.Slice(index * kListRecordSize, kListRecordSize));
        matches = record.MacAt(kMacOffset) == adapters[index]->mac &&
                  record.U32(kTypeOffset) == static_cast<uint32_t>(adapters[index]->generation);
    }
    Step(matches, "A program in another process asks for the list of adapters");
    for (const Bytes& record : records)
        Detail(Format("%s  type %2u  %s", ToText(record.MacAt(kMacOffset)).c_str(), record.U32(kTypeOffset),
                      record.Text(kDescriptionOffset).c_str()));
}

void ShowPolicies(const Adapter& adapter, const Bytes& expected, const std::string& account)
{
    const Reply policies = SendFromAnotherProcess(kSlot, adapter.mac, kGetPolicies);
    Step(policies.Succeeded() && policies.data == expected, account);
    Detail(Format("AutoConnection %u, SingleBssMode %u", policies.data.U32(0), policies.data.U32(4)));
}

} // namespace

void ShowClients(Machine& machine)
{
    Step(machine.Start() == ERROR_SUCCESS, "The service starts the DLL");
    const Adapter& older = machine.AddAdapter(Generation::Dovrin);
    const Adapter& newer = machine.AddAdapter(Generation::Brevel);
    // An exact count: a missing pulse fails the step, and so does an extra one.
    Step(machine.pulses.Count("Global\\OLVAST_BIND_EVENT") == 2,
         "Two adapters of different generations arrive, and other programs are told of each");
    ShowList({&older, &newer});

    // The word at byte 0 is AutoConnection and the one at byte 4 is SingleBssMode, so this turns
    // on the first alone.
    const Bytes autoConnect = Bytes::Words({1, 0});
    ShowPolicies(older, Bytes::Words({0, 0}), "It reads the wireless policies");
    Step(SendFromAnotherProcess(kSlot, older.mac, kSetPolicies, autoConnect).Succeeded() &&
             kPoliciesKey.Number("AutoConnection") == 1u,
         "It allows automatic connection, and the registry holds that");
    ShowPolicies(newer, autoConnect, "It reads them back through the other adapter");
}

} // namespace sim
