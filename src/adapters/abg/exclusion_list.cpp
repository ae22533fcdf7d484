// The networks that the driver keeps away from, by its own decision or the user's.

#include "adapters/abg/abg_adapter.h"

#include "base/text.h"

namespace tavrix {
namespace {

constexpr size_t kMaxEntries = 32;
constexpr size_t kMaxNameLength = 32;

struct EXCLUDE_ENTRY {
    char Name[36];
    uint32_t Mode; // 1 to 3.
    uint32_t FirstParameter;
    uint16_t SecondParameter;
    uint16_t Reserved;
    uint32_t Reasons;
};
static_assert(sizeof(EXCLUDE_ENTRY) == kExcludeEntrySize && offsetof(EXCLUDE_ENTRY, Mode) == 36);

struct DRIVER_EXCLUDE_ENTRY {
    uint32_t FirstParameter;
    uint16_t SecondParameter;
    uint8_t Mode; // 0 to 2.
    uint8_t Reserved;
    uint32_t NameLength;
    uint8_t Name[kMaxNameLength];
    uint32_t Reasons;
};
static_assert(sizeof(DRIVER_EXCLUDE_ENTRY) == 48 && offsetof(DRIVER_EXCLUDE_ENTRY, Name) == 12);

// The entries follow it.
struct DRIVER_EXCLUDE_LIST {
    uint16_t Count;
    uint16_t Reserved;
};

constexpr uint32_t kHighestDriverMode = 2;

// The driver's reason word. Clients number the low reasons alike, and see the high ones directly above them.
constexpr uint32_t kLowReasons = 0x0000001E;
constexpr uint32_t kHighReasons = 0x07FF0000;
constexpr unsigned kHighReasonsShift = 11;
constexpr uint32_t kExcluded = 0x80000000;
constexpr uint32_t kListedReasons = kExcluded | 0x7C01FFFF;
constexpr uint32_t kReasonsAClientMayGive = 0x04010000;
constexpr uint32_t kReasonsAlwaysCleared = ~kLowReasons;
constexpr uint32_t kReasonClearedOnRequest = 0x8;

OidResult QueryList(const DriverChannel& driver)
{
    return driver.Query(Oid::ExcludeList, sizeof(DRIVER_EXCLUDE_LIST) + kMaxEntries * sizeof(DRIVER_EXCLUDE_ENTRY));
}

std::vector<DRIVER_EXCLUDE_ENTRY> ReadEntries(ByteSpan answer)
{
    ByteReader reader(answer);
    const size_t count = reader.Read<DRIVER_EXCLUDE_LIST>().value_or(DRIVER_EXCLUDE_LIST{}).Count;
    std::vector<DRIVER_EXCLUDE_ENTRY> entries;
    while (entries.size() < count) {
        const auto entry = reader.Read<DRIVER_EXCLUDE_ENTRY>();
        if (!entry)
            break;
        entries.push_back(*entry);
    }
    return entries;
}

EXCLUDE_ENTRY ToClientEntry(const DRIVER_EXCLUDE_ENTRY& driver)
{
    EXCLUDE_ENTRY entry{};
    CopyBytes(AsWritableBytes(entry.Name), Clip(driver.Name, 0, driver.NameLength));
    entry.Mode = std::min<uint32_t>(driver.Mode, kHighestDriverMode) + 1;
    entry.FirstParameter = driver.FirstParameter;
    entry.SecondParameter = driver.SecondParameter;
    entry.Reasons = (driver.Reasons & kLowReasons) | (driver.Reasons & kHighReasons) >> kHighReasonsShift;
    return entry;
}

uint32_t ReasonsToAdd(uint32_t clientReasons)
{
    return kExcluded | (clientReasons << kHighReasonsShift & kReasonsAClientMayGive);
}

uint32_t ReasonsToClear(uint32_t clientReasons)
{
    return kReasonsAlwaysCleared | (clientReasons & kReasonClearedOnRequest);
}

} // namespace

Reply CBasicabgAdapter::SendExcludeEntry(const Request& request, Oid oid, uint32_t (*toDriverReasons)(uint32_t))
{
    if (!Settings().GetExcludeEnable())
        return Reply::Failure(Status::NotSupported);
    const auto entry = request.As<EXCLUDE_ENTRY>();
    const std::string_view name = TextOf(entry.Name);
    if (name.size() > kMaxNameLength)
        return Reply::Failure(Status::InvalidRequest);

    DRIVER_EXCLUDE_ENTRY sent{};
    sent.FirstParameter = entry.FirstParameter;
    sent.SecondParameter = entry.SecondParameter;
    sent.Mode = static_cast<uint8_t>(std::min(entry.Mode - 1, kHighestDriverMode));
    sent.NameLength = static_cast<uint32_t>(CopyBytes(sent.Name, TextBytes(name)));
    sent.Reasons = toDriverReasons(entry.Reasons);
    return DriverOutcome(m_Driver.Set(oid, sent));
}

Reply CBasicabgAdapter::SetExcludeEntry112(const Request& request)
{
    return SendExcludeEntry(request, Oid::AddExcludeEntry, ReasonsToAdd);
}

Reply CBasicabgAdapter::SetExcludeEntry113(const Request& request)
{
    return SendExcludeEntry(request, Oid::RemoveExcludeEntry, ReasonsToClear);
}

Reply CBasicabgAdapter::SetExcludeList114(const Request&)
{
    if (!Settings().GetExcludeEnable())
        return Reply::Failure(Status::NotSupported);
    return DriverOutcome(m_Driver.Set(Oid::ResetExcludeList, kReasonsAlwaysCleared));
}

Reply CBasicabgAdapter::GetExcludeList(const Request&)
{
    if (!Settings().GetExcludeEnable())
        return Reply::Failure(Status::NotSupported);
    const OidResult result = QueryList(m_Driver);
    if (!result)
        return DriverFailure(result);

    auto entries = ReadEntries(result.Received());
    std::erase_if(entries, [](const auto& entry) { return (entry.Reasons & kListedReasons) == 0; });
    ByteWriter list;
    list.WriteU32Le(static_cast<uint32_t>(entries.size()));
    for (const DRIVER_EXCLUDE_ENTRY& entry : entries)
        list.Write(ToClientEntry(entry));
    return Reply::Success(list.Written());
}

Reply CBasicabgAdapter::GetExcludedCount(const Request&)
{
    const OidResult result = QueryList(m_Driver);
    if (!result)
        return DriverFailure(result);
    const auto isCounted = [](const auto& entry) { return (entry.Reasons & kLowReasons) != 0; };
    return Reply::Value(static_cast<uint8_t>(std::ranges::count_if(ReadEntries(result.Received()), isCounted)));
}

Reply CBasicabgAdapter::GetExcludeEnable(const Request&)
{
    return Reply::Value<uint32_t>(Settings().GetExcludeEnable());
}

Reply CBasicabgAdapter::SetExcludeEnable(const Request& request)
{
    const auto enable = request.As<uint8_t>();
    if (enable == uint8_t{Settings().GetExcludeEnable()})
        return Reply::Success();
    if (const OidResult result = m_Driver.Set(Oid::ExcludeEnable, enable); !result)
        return DriverFailure(result);
    return kGeneralStoreFailure.Unless(Settings().SetExcludeEnable(enable));
}

} // namespace tavrix
