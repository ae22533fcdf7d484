#include "host/client_interface.h"

#include "base/library.h"
#include "base/named_objects.h"
#include "base/os_version.h"
#include "base/scope_exit.h"
#include "base/trace.h"
#include "host/adapter_table.h"
#include "host/device_status.h"
#include "host/dispatcher.h"

namespace tavrix {
namespace {

constexpr char kSectionName[] = "Global\\TolmarenNelwaInterface_Vista";
constexpr char kMutexName[] = "Global\\Q17SharedMemoryMutex_Vista";
constexpr char kRequestEventName[] = "Global\\Q17TxDataPresentEvent_Vista";
constexpr char kReplyEventName[] = "Global\\Q17RxDataPresentEvent_Vista";

constexpr DWORD kOldestMajorVersion = 5;
constexpr size_t kBlockHeaderSize = offsetof(NELWA_CLIENT_REQUEST, Data);

// The system's memory cipher.
using DecryptMemory = LONG WINAPI(void* memory, ULONG length, ULONG options);
constexpr ULONG kCipherBlockSize = 8;
constexpr ULONG kCrossProcessOption = 1;

std::string SlotObjectName(const char* stem, size_t slot)
{
    return Format("%s%01X", stem, static_cast<unsigned>(slot));
}

// Only whole cipher blocks are encrypted, and at least one.
bool Decrypt(NELWA_CLIENT_REQUEST& block, DecryptMemory* decrypt)
{
    const uint32_t code = ToNumber(block.Code);
    const uint32_t length = block.DataLength;
    if (code == 0 || code > kHighestRequestCode || length == 0 || length > kClientDataSize || !decrypt)
        return false;
    const ULONG encrypted = std::max<ULONG>(length - length % kCipherBlockSize, kCipherBlockSize);
    return decrypt(block.Data, encrypted, kCrossProcessOption) >= 0;
}

Reply GetHWAdapterStatus(const Request& request)
{
    // The answer is one byte; the rest of its word stays as it came.
    auto word = ReadPadded<std::array<uint8_t, sizeof(uint32_t)>>(request.DataArea());
    word.front() = ToNumber(QueryDeviceStatus());
    return Reply::Value(word);
}

} // namespace

// The named objects. The threads that use them hold them, so closing the interface never pulls them away.
struct ClientInterface::Channel {
    Channel() { replyLengths.fill(sizeof(NELWA_CLIENT_REQUEST)); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    Status Create();
    void TakeRequest(size_t slot, NELWA_CLIENT_REQUEST& block) const;
    void CompleteClientRequest(size_t slot, NELWA_CLIENT_REQUEST& block, const Reply& reply) const;

    MutableByteSpan Block(size_t slot, size_t offset) const
    {
        return section.View().subspan(slot * sizeof(NELWA_CLIENT_SLOT) + offset, sizeof(NELWA_CLIENT_REQUEST));
    }

    Library cipherLibrary{"Advapi32.dll"};
    DecryptMemory* decrypt = cipherLibrary.Find<DecryptMemory>("SystemFunction041");
    std::array<UniqueHandle, kClientSlotCount> mutexes;
    SharedSection section;
    std::array<Event, kClientSlotCount> requestEvents;
    std::array<Event, kClientSlotCount> replyEvents;
    // How far into each reply block the service may have written. A section that outlived an earlier start may hold
    // anything, so the first reply clears the whole block. Used by the thread that serves requests only.
    mutable std::array<size_t, kClientSlotCount> replyLengths;
};

ClientInterface::Channel::~Channel()
{
    // Clients may keep the section mapped after the service has gone, and the replies may carry secrets.
    if (section) {
        for (size_t slot = 0; slot < kClientSlotCount; ++slot)
            Wipe(Block(slot, offsetof(NELWA_CLIENT_SLOT, ReplyBlock)));
    }
}

Status ClientInterface::Channel::Create()
{
    // Owning the mutexes keeps clients out until everything else exists.
    const ScopeExit release([this] {
        for (const UniqueHandle& mutex : mutexes) {
            if (mutex)
                ReleaseMutex(mutex.Get());
        }
    });
    for (size_t slot = 0; slot < kClientSlotCount; ++slot) {
        mutexes[slot].Reset(CreateMutexA(SharedSecurityAttributes(), TRUE, SlotObjectName(kMutexName, slot).c_str()));
        if (!mutexes[slot])
            return Status::CreateMutexFailed;
    }

    section = SharedSection(kSectionName, kClientSlotCount * sizeof(NELWA_CLIENT_SLOT));
    if (!section)
        return section.WasCreated() ? Status::MapViewOfFileFailed : Status::CreateFileMappingFailed;

    for (size_t slot = 0; slot < kClientSlotCount; ++slot) {
        requestEvents[slot] = Event::Shared(ResetMode::Auto, SlotObjectName(kRequestEventName, slot));
        replyEvents[slot] = Event::Shared(ResetMode::Auto, SlotObjectName(kReplyEventName, slot));
        if (!requestEvents[slot] || !replyEvents[slot])
            return Status::CreateClientEventFailed;
    }
    return Status::Success;
}

void ClientInterface::Channel::TakeRequest(size_t slot, NELWA_CLIENT_REQUEST& block) const
{
    const MutableByteSpan shared = Block(slot, offsetof(NELWA_CLIENT_SLOT, RequestBlock));
    CopyBytes(AsWritableBytes(block), shared);
    Wipe(shared);
}

void ClientInterface::Channel::CompleteClientRequest(size_t slot, NELWA_CLIENT_REQUEST& block, const Reply& reply) const
{
    // A reply that nobody took costs this one too; the test clears the event, so the slot then works again.
    if (!reply.IsSent() || replyEvents[slot].IsSet())
        return;
    block.Flag = reply.Flag();
    block.StatusWord = reply.StatusWord();
    block.DataLength = static_cast<uint32_t>(CopyBytes(block.Data, reply.Data()));
    const size_t length = kBlockHeaderSize + block.DataLength;
    const MutableByteSpan shared = Block(slot, offsetof(NELWA_CLIENT_SLOT, ReplyBlock));
    CopyBytes(shared, AsBytes(block).first(length));
    // Any process can read the section, so a shorter reply must not leave the end of a longer one behind it.
    if (replyLengths[slot] > length)
        Wipe(shared.subspan(length, replyLengths[slot] - length));
    replyLengths[slot] = length;
    replyEvents[slot].Set();
}

bool ClientInterface::CreateClientInterface(Status& error)
{
    if (GetOsVersion().dwMajorVersion < kOldestMajorVersion)
        return false;
    auto channel = std::make_shared<Channel>();
    if (const Status status = channel->Create(); status != Status::Success) {
        error = status;
        return false;
    }
    CAutoLock lock(m_Lock);
    m_Channel = std::move(channel);
    return true;
}

void ClientInterface::CloseClientInterface()
{
    // Let go outside the lock: that may unload a library.
    const auto channel = OpenChannel();
    CAutoLock lock(m_Lock);
    m_Channel.reset();
}

std::shared_ptr<const ClientInterface::Channel> ClientInterface::OpenChannel() const
{
    CAutoLock lock(m_Lock);
    return m_Channel;
}

bool ClientInterface::StartRequestThread(PostRequest post)
{
    const auto channel = OpenChannel();
    return channel && m_RequestThread.Start([channel, post = std::move(post)](const CNelwaThread::Control& control) {
        control.SignalStarted();
        ClientRequestWaitThread(*channel, control.GetStopEvent(), post);
    });
}

void ClientInterface::ClientRequestWaitThread(const Channel& channel, HANDLE stopEvent, const PostRequest& post)
{
    // The first signalled handle wins, so no stream of requests can hold off the stop.
    constexpr DWORD kFirstSlot = 1;
    std::array<HANDLE, kFirstSlot + kClientSlotCount> handles = {stopEvent};
    std::ranges::transform(channel.requestEvents, handles.begin() + kFirstSlot, &Event::Get);

    for (;;) {
        const DWORD index = WaitForMultipleObjects(handles.size(), handles.data(), FALSE, INFINITE) - WAIT_OBJECT_0;
        if (index >= handles.size()) {
            TRACE_SEVERE("ClientRequestWaitThread - wait failed with error %lu\n", GetLastError());
            return;
        }
        if (index < kFirstSlot || !post(index - kFirstSlot))
            return;
    }
}

void ClientInterface::OnClientRequest(size_t slot)
{
    const auto channel = OpenChannel();
    if (!channel || slot >= kClientSlotCount)
        return;

    Wiped<NELWA_CLIENT_REQUEST> block;
    channel->TakeRequest(slot, *block);
    if (!Decrypt(*block, channel->decrypt)) {
        TRACE_INFO("Drosk: Failed to decrypt or invalid data");
        channel->CompleteClientRequest(slot, *block, Reply::Failure(Status::InvalidRequest));
        return;
    }
    // A signal that came again for this request asks for nothing more.
    channel->requestEvents[slot].Reset();
    channel->CompleteClientRequest(slot, *block, DispatchClientRequest(Request(*block)));
}

Reply ClientInterface::DispatchClientRequest(const Request& request)
try {
    switch (request.Code()) {
    case RequestCode::GetAdapterList:
    case RequestCode::GetPanAdapterList:
        return m_Adapters.GetAdapterList(request.Code() == RequestCode::GetPanAdapterList);
    case RequestCode::Unanswered:
        return Reply::None();
    case RequestCode::Refused:
        return Reply::Failure(Status::NotSupported);
    case RequestCode::GetWirelessPolicies:
    case RequestCode::SetWirelessPolicies:
    case RequestCode::SetCoexSystemMode:
        // These concern the whole machine, so they may name no adapter; only an unknown address has no record.
        if (request.Mac() == MacAddress{}) {
            const ADAPTER_RECORD blank;
            return m_Adapters.FulfillTheSystemRequest(request, &blank);
        }
        return m_Adapters.FulfillTheSystemRequest(request, m_Table.FindAdapterByMac(request.Mac()).get());
    case RequestCode::GetHWAdapterStatus:
        return GetHWAdapterStatus(request);
    default:
        return ForwardRequestToAdapter(request);
    }
} catch (...) {
    return Reply::Failure(Status::GeneralFailure);
}

Reply ClientInterface::ForwardRequestToAdapter(const Request& request)
{
    if (request.Mac() == MacAddress{})
        return Reply::Failure(request.StatusWord());
    const auto record = m_Table.FindAdapterByMac(request.Mac());
    if (!record)
        return Reply::Failure(Status::NoSuchAdapter);
    if (record->bindError != Status::Success)
        return Reply::Failure(record->bindError);
    if (!record->inUse)
        return Reply::Failure(Status::AdapterNotBound);
    return m_Adapters.FulfillTheRequest(*record, request);
}

} // namespace tavrix
