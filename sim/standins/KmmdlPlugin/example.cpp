// A status plug-in as an author would write it, with nothing of this project but the one header. Its state is the
// number of times that the adapter's link came up.

#include "security/plugins/kmmdl_plugin.h"

#include <atomic>
#include <cstdio>
#include <list>

namespace tavrix {
namespace {

class LinkCounter final : public CKmmdlStatusPluginIf {
public:
    KmmdlResult Start(const void*, uint32_t) override { return 0; }
    KmmdlResult Stop() override { return 0; }

    KmmdlResult OnEvent(KmmdlEvent event, const void*, uint32_t) override
    {
        m_Links += event == KmmdlEvent::LinkUp;
        return 0;
    }

    KmmdlResult GetState(uint32_t* state) override
    {
        *state = m_Links;
        return 0;
    }

private:
    std::atomic<uint32_t> m_Links = 0;
};

std::list<LinkCounter> g_Counters;

} // namespace

KmmdlResult KmmdlGetPluginInfo(uint32_t* version, KmmdlPluginId* id, char* name, uint32_t nameSize)
{
    *version = 1;
    *id = KmmdlPluginId::eKmmdlStatus;
    std::snprintf(name, nameSize, "Link counter");
    return 0;
}

KmmdlResult KmmdlInitialize(CKmmdlIf* host)
{
    return host->GetInterfaceVersion() == kKmmdlInterfaceVersion ? 0 : kKmmdlRequestNotServed;
}

KmmdlResult KmmdlInitializeContext(_KMMDL_ADAPTER_CONTEXT*, CKmmdlPluginIf** plugin)
{
    *plugin = &g_Counters.emplace_back();
    return 0;
}

KmmdlResult KmmdlReleaseContext(_KMMDL_ADAPTER_CONTEXT*, CKmmdlPluginIf* plugin)
{
    g_Counters.remove_if([plugin](const LinkCounter& counter) { return &counter == plugin; });
    return 0;
}

KmmdlResult KmmdlRelease()
{
    g_Counters.clear();
    return 0;
}

} // namespace tavrix
