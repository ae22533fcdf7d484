#include "ip/wmi_media_events.h"

#include "base/trace.h"

namespace tavrix {
namespace {

struct EventClass {
    const char* name;
    const wchar_t* query;
    MediaEvent event;
    const wchar_t* nameProperty;
    const char* failureFormat; // Of a failed subscription's trace, with the result; null for none.
    const char* eventFormat;   // Of an event's trace, with the instance name; null for none.
    TraceLevel eventLevel = TraceLevel::Information;
};

// In the order of subscription.
constexpr EventClass kEventClasses[] = {
    {"MSNdis_StatusMediaConnect", L"SELECT * FROM MSNdis_StatusMediaConnect", MediaEvent::Connect, L"InstanceName",
     "ExecNotificationQueryAsync for MSNdis_StatusMediaConnect failed with hresult of 0x%x\n",
     "WMI: MediaConnect [%s]"},
    {"MSNdis_StatusMediaDisconnect", L"SELECT * FROM MSNdis_StatusMediaDisconnect", MediaEvent::Disconnect,
     L"InstanceName", "ExecNotificationQueryAsync for MSNdis_StatusMediaDisconnect failed with hresult of 0x%x",
     "WMI: MediaDisconnect [%s]", TraceLevel::Failure},
    {"MSNdis_NotifyAdapterRemoval", L"SELECT * FROM MSNdis_NotifyAdapterRemoval", MediaEvent::AdapterRemoval,
     L"DeviceName", "ExecNotificationQueryAsync for MSNdis_NotifyAdapterRemoval failed with hresult of 0x%x", nullptr},
    {"MSNdis_NotifyAdapterArrival", L"SELECT * FROM MSNdis_NotifyAdapterArrival", MediaEvent::AdapterArrival,
     L"DeviceName", "ExecNotificationQueryAsync for MSNdis_NotifyAdapterArrival failed with hresult of 0x%x",
     "WMI: AdapterArrival [%s]"},
    {"MSNdis_StatusMediaSpecificIndication", L"SELECT * FROM MSNdis_StatusMediaSpecificIndication",
     MediaEvent::RadioSwitch, L"InstanceName", nullptr, "WMI: Radio Control Switch [%s]"},
};

} // namespace

bool CWmiMediaEvents::Subscribe(IWbemServices& services)
{
    bool subscribed = true;
    for (const EventClass& eventClass : kEventClasses) {
        const Bstr query(eventClass.query);
        const HRESULT result =
            services.ExecNotificationQueryAsync(Bstr(kWmiQueryLanguage).Get(), query.Get(), 0, nullptr, this);
        if (SUCCEEDED(result))
            continue;
        subscribed = false;
        if (eventClass.failureFormat)
            TRACE_FAILURE(eventClass.failureFormat, static_cast<unsigned>(result));
    }
    return subscribed;
}

HRESULT CWmiMediaEvents::Indicate(LONG count, IWbemClassObject** objects)
{
    for (LONG index = 0; objects && index < count; ++index) {
        const auto className = objects[index] ? ReadWmiText(*objects[index], L"__CLASS") : std::nullopt;
        if (!className) {
            TRACE_FAILURE("Failed to get __CLASS from event.\n");
            break;
        }
        Classify(*className, *objects[index]);
    }
    return WBEM_S_NO_ERROR;
}

void CWmiMediaEvents::Classify(const std::string& className, IWbemClassObject& object) const
{
    const EventClass* eventClass =
        std::ranges::find_if(kEventClasses, [&](const EventClass& known) { return className == known.name; });
    if (eventClass == std::end(kEventClasses)) {
        TRACE_FAILURE("Unepected event - __CLASS: '%s'", className.c_str());
        return;
    }
    if (eventClass->eventFormat)
        TRACE_AT(eventClass->eventLevel, eventClass->eventFormat,
                 ReadWmiText(object, L"InstanceName").value_or("").c_str());
    if (const auto name = ReadWmiText(object, eventClass->nameProperty); name && m_Callback)
        m_Callback(*name, eventClass->event);
}

} // namespace tavrix
