/*
 * Talks to the service through one slot of a shared memory section. A request block is built with
 * its data encrypted, copied into the slot and announced by one event; a second event announces
 * the reply, which is then copied out. The slot's mutex keeps other clients out for the whole
 * exchange. The same request can also be sent by a helper program, to come from another process.
 */
#include "sim/client.h"

#include "sim/module.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Known as RtlEncryptMemory. It encrypts the buffer in place.
extern "C" __declspec(dllimport) LONG WINAPI SystemFunction040(void* data, ULONG length, ULONG option);

namespace sim {
namespace {

// The slot number is in hexadecimal: slot 10 opens a name that ends in A. The event is only
// opened, never created here.
Handle OpenSlotEvent(const char* direction, unsigned slot)
{
    const std::string name = Format("Global\\Q17%sDataPresentEvent_Vista%X", direction, slot);
    return Handle(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name.c_str()));
}

// Takes the command by value, because CreateProcessA wants a writable buffer.
std::string OutputOf(std::string command)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherited, 0);
    const Handle reader(readEnd);
    Handle writer(writeEnd);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &started))
        throw std::runtime_error("cannot run " + command);
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    // The child has its own copy of the write end. While this one stayed open, ReadFile would
    // never report the end of the output.
    writer.reset();

    std::string output;
    char piece[4096];
    for (DWORD size = 0; ReadFile(readEnd, piece, sizeof piece, &size, nullptr);)
        output.append(piece, size);
    // Waits only after reading everything. A child that fills the pipe blocks until somebody
    // reads, so waiting first could stall both.
    WaitForSingleObject(process.get(), kPatienceMs);
    return output;
}

} // namespace

// Keeps the length as the block states it, but takes at most kMaxData bytes of data. The block
// must be complete, or Slice throws.
Reply::Reply(const Bytes& replyBlock)
    : flag(replyBlock.U32(Client::kFlagOffset)), status(replyBlock.U32(Client::kStatusOffset)),
      length(replyBlock.U32(Client::kLengthOffset)),
      data(replyBlock.Slice(Client::kDataOffset, std::min<size_t>(length, Client::kMaxData))), block(replyBlock)
{
}

Client::Client(unsigned slot)
    : encrypt(SystemFunction040), m_Slot(slot),
      m_Mutex(OpenMutexA(SYNCHRONIZE, FALSE, Format("Global\\Q17SharedMemoryMutex_Vista%X", slot).c_str())),
      m_RequestEvent(OpenSlotEvent("Tx", slot)), m_ReplyEvent(OpenSlotEvent("Rx", slot))
{
    // Nothing is thrown if the section is not there; m_View just stays empty. The view keeps the
    // section alive after this handle closes.
    const Handle section(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "Global\\TolmarenNelwaInterface_Vista"));
    if (section)
        m_View.reset(static_cast<uint8_t*>(MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, 0)));
}

uint8_t* Client::Slot() const
{
    if (!IsConnected())
        throw std::runtime_error("the client interface does not exist");
    return m_View.get() + m_Slot * kSlotSize;
}

Bytes Client::Block(const Mac& adapter, uint32_t code, const Bytes& data) const
{
    // A request without data still claims four bytes, which are zero before encryption.
    const auto length = static_cast<ULONG>(data.empty() ? sizeof(uint32_t) : data.size());
    Bytes block = Bytes(adapter).PutU32(kCodeOffset, code).PutU32(kLengthOffset, length).Put(kDataOffset, data);
    // Gives the block its full size before encrypting, as the encrypted range need not end where
    // the data does. Address, code and length stay readable.
    block.resize(kBlockSize);
    encrypt(block.data() + kDataOffset, EncryptedSize(length), kCrossProcess);
    return block;
}

void Client::Post(const Bytes& block)
{
    // The copy has to be finished before the event is set. A block shorter than kBlockSize leaves
    // the end of the previous request in place.
    std::copy_n(block.begin(), std::min(block.size(), kBlockSize), Slot() + kRequestOffset);
    SetEvent(m_RequestEvent.get());
}

// A timeout gives a default Reply.
Reply Client::Receive(DWORD timeoutMs)
{
    return WaitForSingleObject(m_ReplyEvent.get(), timeoutMs) == WAIT_OBJECT_0 ? Reply(ReplyArea()) : Reply();
}

Reply Client::SendBlock(const Bytes& block)
{
    const DWORD wait = IsConnected() ? WaitForSingleObject(m_Mutex.get(), kPatienceMs) : WAIT_FAILED;
    // An abandoned mutex is owned by this thread all the same: its last holder ended without
    // releasing it.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
        return {};
    Post(block);
    // The reply is copied out before the mutex is released, since the next client's exchange
    // reuses the slot.
    Reply reply = Receive();
    ReleaseMutex(m_Mutex.get());
    return reply;
}

Reply Client::Send(const Mac& adapter, uint32_t code, const Bytes& data)
{
    return SendBlock(Block(adapter, code, data));
}

Bytes Client::RequestArea() const
{
    return Bytes::Copy(Slot() + kRequestOffset, kBlockSize);
}

Bytes Client::ReplyArea() const
{
    return Bytes::Copy(Slot() + kReplyOffset, kBlockSize);
}

Reply SendFromAnotherProcess(unsigned slot, const Mac& adapter, uint32_t code, const Bytes& data)
{
    // The data's digits are appended outside Format, which would cut a long command.
    const std::string command =
        Format("\"%sclient.exe\" %u %s %u ", ProgramFolder().c_str(), slot, ToText(adapter).c_str(), code);
    // FromHex skips line ends in the output. Anything but one whole block, such as an error text,
    // gives a default Reply.
    const Bytes block = Bytes::FromHex(OutputOf(command + data.Hex()));
    return block.size() == Client::kBlockSize ? Reply(block) : Reply();
}

} // namespace sim
