#include "host/class_key.h"

#include "base/os_version.h"
#include "base/registry.h"
#include "base/trace.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr char kEnumKey[] = "SYSTEM\\CurrentControlSet\\Enum\\";
constexpr char kIntermediateLinkageKey[] = "SYSTEM\\CurrentControlSet\\Services\\ORBEK\\Linkage";

constexpr DWORD kFirstMajorVersionWithClassKeys = 5;
constexpr int kClassKeyCount = 100;
constexpr uint32_t kPhysicalAdapter = 0x4;
constexpr size_t kExportPrefixLength = 13;
constexpr size_t kMaxBusNameLength = 9;

constexpr size_t kGuidValueSize = 128;
constexpr size_t kDescriptionSize = 64;
constexpr size_t kPnpIdSize = 512;
constexpr size_t kDeviceIdSize = 100;
constexpr size_t kDriverValueSize = 50;

constexpr uint32_t kNoPnpIdUnderNetworkKey = 0x800403BF;
constexpr uint32_t kNoPnpIdUnderPciKey = 0x800403C0;

std::optional<std::string> FindClassKey(const std::string& guidText)
{
    const auto namesAdapter = [&](const std::string& path, const char* value) {
        const auto text = RegistryKey::Open(path).ReadText(value, kGuidValueSize);
        return text && *text == guidText;
    };
    for (int index = 0; index < kClassKeyCount; ++index) {
        const std::string path = Format("%s\\%04d", kNetworkClassKey, index);
        if ((namesAdapter(path + "\\Linkage", "RootDevice") || namesAdapter(path, "NetCfgInstanceId")) &&
            RegistryKey::Open(path, KEY_QUERY_VALUE))
            return path;
    }
    return std::nullopt;
}

// The instance of the adapter's device whose driver key is this class key; empty when there is none.
std::string FindPnpIdOnBus(const RegistryKey& classKey, const std::string& classKeyPath)
{
    const std::string deviceId = ToUpper(classKey.ReadText("MatchingDeviceId", kDeviceIdSize).value_or(""));
    const size_t busLength = deviceId.find('\\');
    if (busLength == 0 || busLength > kMaxBusNameLength || busLength + 1 == deviceId.size())
        return {};
    const std::string bus = deviceId.substr(0, busLength);

    const RegistryKey busKey = RegistryKey::Open(kEnumKey + bus);
    const auto devices = busKey.SubkeyNames();
    const auto device = std::ranges::find_if(
        devices, [&](const std::string& name) { return Contains(ToUpper(name), deviceId.substr(busLength + 1)); });
    if (device == devices.end())
        return {};

    const RegistryKey deviceKey = busKey.OpenSubkey(*device);
    for (const std::string& instance : deviceKey.SubkeyNames()) {
        const std::string driver = deviceKey.OpenSubkey(instance).ReadText("Driver", kDriverValueSize).value_or("");
        if (!driver.empty() && Contains(ToUpper(classKeyPath), ToUpper(driver)))
            return bus + '\\' + *device + '\\' + instance;
    }
    return {};
}

void ReadPnpId(const RegistryKey& classKey, ADAPTER_RECORD& record)
{
    const std::string connection = Format("%s\\%s\\Connection", kNetworkConnectionsKey, record.guidText.c_str());
    record.pnpInstanceId = RegistryKey::Open(connection).ReadText("PnPInstanceID", kPnpIdSize).value_or("");
    if (!Trim(record.pnpInstanceId).empty())
        return;

    EvTraceString(TraceLevel::LogFailure, kNoPnpIdUnderNetworkKey,
                  "Failed to retrieve the PnP ID from the registry under network key");
    if (IsWindows7OrLater() && record.isVirtualStation)
        return;
    record.pnpInstanceId = FindPnpIdOnBus(classKey, record.classKeyPath);
    if (record.pnpInstanceId.empty()) {
        EvTraceString(TraceLevel::LogFailure, kNoPnpIdUnderPciKey,
                      "Failed to retrieve the PnP ID from the registry under PCI key");
    }
}

// Before Windows 7 an intermediate driver stands over the physical adapter, whose key holds the settings.
void FollowToPhysicalAdapter(const RegistryKey& classKey, ADAPTER_RECORD& record)
{
    if (classKey.ReadNumber("Characteristics").value_or(kPhysicalAdapter) & kPhysicalAdapter)
        return;
    const std::string exported = RegistryKey::Open(kIntermediateLinkageKey).ReadText("Export").value_or("");
    if (exported.size() <= kExportPrefixLength)
        return;
    if (const std::string physical = exported.substr(kExportPrefixLength); physical != record.guidText)
        record.classKeyPath = FindClassKey(physical).value_or(record.classKeyPath);
}

} // namespace

void ReadAdapterClassInfo(ADAPTER_RECORD& record)
{
    if (GetOsVersion().dwMajorVersion < kFirstMajorVersionWithClassKeys)
        return;
    const auto path = FindClassKey(record.guidText);
    if (!path)
        return;
    record.classKeyPath = *path;

    const RegistryKey classKey = RegistryKey::Open(*path, KEY_QUERY_VALUE);
    if (!record.isVirtualStation)
        record.classGuidText = classKey.ReadText("CLSGUID", kGuidValueSize).value_or(record.classGuidText);
    record.guidText = classKey.ReadText("NetCfgInstanceId", kGuidValueSize).value_or(record.guidText);
    ReadPnpId(classKey, record);

    if (!IsWindows7OrLater())
        FollowToPhysicalAdapter(classKey, record);
    if (record.description.empty())
        record.description = classKey.ReadText("DriverDesc", kDescriptionSize).value_or("");
}

} // namespace tavrix
