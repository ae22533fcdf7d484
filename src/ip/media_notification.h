#pragma once

#include "ip/wmi_media_events.h"

#include <memory>

#include "base/named_objects.h"

namespace tavrix {

// Follows the media state of the maker's USB adapters through WMI, and passes it on as signal events and provider
// events. Initialize and Uninitialize (or the destruction) belong on one thread; the rest is safe from any.
class CMediaNotification {
public:
    CMediaNotification();
    ~CMediaNotification();

    bool Initialize();
    // False when not initialised.
    bool Uninitialize();

    // False when not initialised, or already signalling.
    bool EnableSignals();
    void DisableSignals();
    // Auto-reset, and set only while signals are enabled.
    const Event& Signal(MediaEvent event) const;

    size_t GetAdapterCount() const;
    std::optional<std::string> GetAdapterDescription(size_t index) const;
    bool IsMediaConnected(size_t index) const;

    static bool IsSupportedAdapter(std::string_view guidText);

private:
    // Shared with the sink, whose call under way may outlast this object.
    struct State;
    struct Subscription;

    const std::shared_ptr<State> m_State;
    std::unique_ptr<Subscription> m_Subscription;
};

} // namespace tavrix
