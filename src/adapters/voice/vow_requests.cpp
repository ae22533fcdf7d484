// The requests that switch the driver's voice measurements and direct links on and off.

#include "adapters/abg/abg_adapter.h"

#include "adapters/voice/vow_debug.h"
#include "base/text.h"

namespace tavrix {
namespace {

std::string Station(const Request& request, size_t index = 0)
{
    return FormatMacAddress(request.As<MacAddress>(index * sizeof(MacAddress)));
}

int32_t Word(const Request& request, size_t index)
{
    return request.As<int32_t>(index * sizeof(int32_t));
}

// A request whose data goes to the driver as it is.
struct VowCommand {
    RequestCode code;
    const char* name;
    Oid oid;
    size_t size;
    std::string (*describe)(const Request&);
};

constexpr VowCommand kCommands[] = {
    {RequestCode::VowDlsRegister, "ProcessVOWSetDLSRegisterRequest", Oid::DlsRegister, 12,
     [](const Request& request) {
         return Format("ProcessVOWSetDLSRegisterRequest ===>> %s  %d", Station(request).c_str(), Word(request, 2));
     }},
    {RequestCode::VowDlsUnregister, "ProcessVOWSetDLSUnRegisterRequest", Oid::DlsUnregister, 6,
     [](const Request& request) {
         return Format("ProcessVOWSetDLSUnRegisterRequest ===>> %s  ", Station(request).c_str());
     }},
    {RequestCode::VowStartSnifferStats, "ProcessVOWSetStartSnifferStats", Oid::StartSnifferStats, 12,
     [](const Request& request) {
         return Format("ProcessVOWSetStartSnifferStats ===>> %s  %s", Station(request).c_str(),
                       Station(request, 1).c_str());
     }},
    {RequestCode::VowStopSnifferStatsPair, "ProcessVOWSetStopSnifferStatsPair", Oid::StopSnifferStatsPair, 12,
     [](const Request& request) {
         return Format("ProcessVOWSetStopSnifferStatsPair ===>> %s  %s", Station(request).c_str(),
                       Station(request, 1).c_str());
     }},
    {RequestCode::VowStopSnifferStatsAll, "ProcessVOWSetStopSnifferStatsALL", Oid::StopSnifferStatsAll, 0,
     [](const Request&) { return std::string("ProcessVOWSetStopSnifferStatsALL ===>> "); }},
    {RequestCode::VowSetSnifferBandChannel, "ProcessVOWSetSnifferBandChannel", Oid::SnifferBandChannel, 8,
     [](const Request& request) {
         return Format("ProcessVOWSetSnifferBandChannel ===>> %d  %c", Word(request, 0),
                       request.As<char>(sizeof(uint32_t)));
     }},
    {RequestCode::VowSetNmprStats, "ProcessVOWSetNMPRStats", Oid::NmprStats, 12,
     [](const Request& request) {
         return Format("ProcessVOWSetNMPRStats ===>> %d  %d %d ", Word(request, 0), Word(request, 2), Word(request, 1));
     }},
    {RequestCode::VowSetNmprClockSync, "ProcessVOWSetNMPRClockSync", Oid::NmprClockSync, 8,
     [](const Request& request) {
         return Format("ProcessVOWSetNMPRClockSync ===>> %d  %d", Word(request, 0), Word(request, 1));
     }},
};

} // namespace

Reply CBasicabgAdapter::ProcessVOWGetFeatureSupport(const Request&)
{
    VowDebugLog("Inside the ProcessVOWGetFeatureSupport\n");
    const OidResult result = m_Driver.Query(Oid::VowFeatureSupport, sizeof(uint32_t));
    if (!result)
        VowDebugLog("Failed to get the VOWGetFeatureSupport Mode\n");
    VowDebugLog("exiting ProcessVOWGetFeatureSupport!\n");
    return DriverAnswer(result, sizeof(uint32_t));
}

Reply CBasicabgAdapter::ProcessVOWCommand(const Request& request)
{
    const auto command = std::ranges::find(kCommands, request.Code(), &VowCommand::code);
    if (command == std::end(kCommands))
        return RejectUnknownRequest(request);

    VowDebugLog(Format("Q17Evmon: Inside the %s\n", command->name));
    VowDebugLog(command->describe(request));
    const OidResult result = m_Driver.SetBytes(command->oid, Clip(request.Data(), 0, command->size));
    VowDebugLog(Format("Q17Evmon: Exiting the %s\n", command->name));
    return DriverOutcome(result);
}

} // namespace tavrix
