#pragma once

#include "ip/wmi.h"

#include <functional>

#include "ip/com_sink.h"

namespace tavrix {

enum class MediaEvent : uint32_t { Connect, Disconnect, AdapterArrival, AdapterRemoval, RadioSwitch };

// Receives the NDIS events of ROOT\WMI, on WMI's threads, and hands each to a callback.
class CWmiMediaEvents final : public ComSink<IWbemObjectSink> {
public:
    // The name is that of the instance or, for an arrival or a removal, of the device; it may be empty.
    using Callback = std::function<void(const std::string& name, MediaEvent event)>;

    // To be set before subscribing.
    void SetCallback(Callback callback) { m_Callback = std::move(callback); }
    // Tries every event class; true when all are subscribed to.
    bool Subscribe(IWbemServices& services);

    HRESULT STDMETHODCALLTYPE Indicate(LONG count, IWbemClassObject** objects) override;
    HRESULT STDMETHODCALLTYPE SetStatus(LONG, HRESULT, BSTR, IWbemClassObject*) override { return WBEM_S_NO_ERROR; }

private:
    void Classify(const std::string& className, IWbemClassObject& object) const;

    Callback m_Callback;
};

} // namespace tavrix
