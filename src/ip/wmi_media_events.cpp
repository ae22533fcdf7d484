#include "ip/wmi_media_events.h"

#include "base/system_text.h"
#include "base/trace.h"

namespace tavrix {
namespace {

struct EventClass {
    const char* name;
    MediaEvent event;
    const wchar_t* nameProperty;
    const char* traceLabel; // Null for no trace.
    TraceLevel traceLevel;
    const char* failureEnding; // Of the trace of a failed subscription; null for no trace.
};

// In the order of subscription.
constexpr EventClass kEventClasses[] = {
    {"MSNdis_StatusMediaConnect", MediaEvent::Connect, L"InstanceName", "MediaConnect", TraceLevel::Information, "\n"},
    {"MSNdis_StatusMediaDisconnect", MediaEvent::Disconnect, L"InstanceName", "MediaDisconnect", TraceLevel::Failure,
     ""},
    {"MSNdis_NotifyAdapterRemoval", MediaEvent::AdapterRemoval, L"DeviceName", nullptr, TraceLevel::Information, ""},
    {"MSNdis_NotifyAdapterArrival", MediaEvent::AdapterArrival, L"DeviceName", "AdapterArrival",
     TraceLevel::Information, ""},
    {"MSNdis_StatusMediaSpecificIndication", MediaEvent::RadioSwitch, L"InstanceName", "Radio Control Switch",
     TraceLevel::Information, nullptr},
};

} // namespace

bool CWmiMediaEvents::Subscribe(IWbemServices& services)
{
    bool subscribed = true;
    for (const EventClass& eventClass : kEventClasses) {
        const Bstr query(L"SELECT * FROM " + ToWide(eventClass.name));
        const HRESULT result =
            services.ExecNotificationQueryAsync(Bstr(kWmiQueryLanguage).Get(), query.Get(), 0, nullptr, this);
        if (SUCCEEDED(result))
            continue;
        subscribed = false;
        if (eventClass.failureEnding)
            TRACE_FAILURE("ExecNotificationQueryAsync for %s failed with hresult of 0x%lx%s", eventClass.name, result,
                          eventClass.failureEnding);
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
    if (eventClass->traceLabel)
        TRACE_AT(eventClass->traceLevel, "WMI: %s [%s]", eventClass->traceLabel,
                 ReadWmiText(object, L"InstanceName").value_or("").c_str());
    if (const auto name = ReadWmiText(object, eventClass->nameProperty); name && m_Callback)
        m_Callback(*name, eventClass->event);
}

} // namespace tavrix
