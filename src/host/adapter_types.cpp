#include "host/adapter_types.h"

#include "base/registry.h"
#include "base/trace.h"
#include "platform/driver_channel.h"

namespace tavrix {
namespace {

constexpr char kSupportedAdaptersKey[] = "SOFTWARE\\TAVRIX\\Wireless\\SupportedAdapters";
constexpr size_t kMaxSubkeyName = 100;
constexpr size_t kClassGuidSize = 64;
constexpr uint32_t kPanInterfaceActive = 1;

enum PanMode { kNeverPan, kMayBePan };

struct AdapterClass {
    std::string_view guid;
    AdapterType type;
    PanMode panMode;
};

constexpr AdapterClass kClasses[] = {
    {"{AA7636EC-77CB-4e5a-9C1C-43950899EAAA}", AdapterType::Basicabg, kNeverPan},
    {"{4E82578B-20D2-4709-B663-CC9C3EA9C74A}", AdapterType::Dovrin, kNeverPan},
    {"{09F89A23-8DEB-4ec1-A674-9C8A1C1E00F6}", AdapterType::Harvo, kMayBePan},
    {"{FB326D29-7731-4ece-83C0-D47F8D1BF0FF}", AdapterType::Cyrrel, kMayBePan},
    {"{C55AE514-9E49-4aef-B31E-70CC7B450144}", AdapterType::Aldane, kMayBePan},
    {"{3B3B2612-1CC9-4116-AFCC-6FAB08F007FD}", AdapterType::Fyrna, kMayBePan},
    {"{254CF178-922C-4250-870D-72D95D84AFCE}", AdapterType::Eskolt, kMayBePan},
    {"{BC8E4978-A13C-41b0-A232-88E977540EB6}", AdapterType::Istren, kMayBePan},
    {"{3EB44811-CF93-4691-8CBA-0DF24950F028}", AdapterType::Galdet, kMayBePan},
    {"{38875D37-1338-42fa-82E9-1705E2B296F5}", AdapterType::Brevel, kNeverPan},
    {"{1AFC28D5-96FE-474e-A6DD-F5DB37DF328C}", AdapterType::BrevelBT, kNeverPan},
};

void SelectPanInterface(const DriverChannel& driver)
{
    if (driver.SetBytes(Oid::PanInterface, {}))
        TRACE_INFO("NelwaSvc: OID_WIFI_PAN_INTERFACE set succeeded.\r\n");
    else
        TRACE_FAILURE("NelwaSvc: OID_WIFI_PAN_INTERFACE set failed.\r\n");
}

bool RunsPanInterface(const DriverChannel& driver)
{
    const OidResult answer = driver.Query(Oid::PanInterface, sizeof(uint32_t));
    return answer && answer.As<uint32_t>() == kPanInterfaceActive;
}

} // namespace

AdapterSupport IsSupportedAndEnabled(std::string_view classGuid)
{
    if (classGuid == kPelnoClassGuid) {
        TRACE_INFO("IsSupportedAndEnabled - Win7 Pelno adapter found.\r\n");
        return {.supported = true, .enabled = true};
    }
    const auto list = RegistryKey::Open(kSupportedAdaptersKey);
    for (const std::string& name : list.SubkeyNames()) {
        if (name.size() > kMaxSubkeyName)
            continue;
        const RegistryKey entry = list.OpenSubkey(name);
        if (const auto listed = entry.ReadText("CLSGUID", kClassGuidSize); listed && *listed == classGuid)
            return {.supported = true, .enabled = entry.ReadNumber("QuarvoEnabled").value_or(0) != 0};
    }
    return {};
}

AdapterType GetAdapterTypeFromClsguid(const ADAPTER_RECORD& record)
{
    const DriverChannel driver(record.serviceHandle);
    if (record.classGuidText == kPelnoClassGuid) {
        TRACE_INFO("NelwaSvc: GetAdapterTypeFromClsguid - Found Win7 Pelno ClsGuid\r\n");
        SelectPanInterface(driver);
        return AdapterType::Pelno;
    }
    const auto* known = std::ranges::find(kClasses, record.classGuidText, &AdapterClass::guid);
    if (known == std::end(kClasses))
        return AdapterType::Unsupported;
    return known->panMode == kMayBePan && RunsPanInterface(driver) ? AdapterType::Pelno : known->type;
}

} // namespace tavrix
