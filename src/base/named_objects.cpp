#include "base/named_objects.h"

namespace tavrix {
namespace {

// Built at compile time, so that it exists before the first load-time object asks for it and cannot fail.
constinit SECURITY_DESCRIPTOR g_OpenDescriptor = {
    SECURITY_DESCRIPTOR_REVISION, 0, SE_DACL_PRESENT, nullptr, nullptr, nullptr, nullptr};
constinit SECURITY_ATTRIBUTES g_OpenAttributes = {sizeof(SECURITY_ATTRIBUTES), &g_OpenDescriptor, TRUE};

} // namespace

SECURITY_ATTRIBUTES* SharedSecurityAttributes()
{
    return &g_OpenAttributes;
}

Event::Event(ResetMode mode, const char* name) : m_Handle(CreateEventA(nullptr, mode == ResetMode::Manual, FALSE, name))
{
}

Event Event::Shared(ResetMode mode, const std::string& name)
{
    Event event;
    event.m_Handle.Reset(CreateEventA(SharedSecurityAttributes(), mode == ResetMode::Manual, FALSE, name.c_str()));
    return event;
}

void Event::Set() const
{
    if (m_Handle)
        SetEvent(Get());
}

void Event::Reset() const
{
    if (m_Handle)
        ResetEvent(Get());
}

void Event::Pulse() const
{
    if (m_Handle)
        PulseEvent(Get());
}

bool Event::Wait(DWORD timeoutMs) const
{
    return m_Handle && WaitForSingleObject(Get(), timeoutMs) == WAIT_OBJECT_0;
}

void PulseNamedEvent(const std::string& name)
{
    Event::Shared(ResetMode::Manual, name).Pulse();
}

SharedSection::SharedSection(const std::string& name, size_t size) : m_Size(size)
{
    m_Mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, SharedSecurityAttributes(), PAGE_READWRITE, 0,
                                       static_cast<DWORD>(size), name.c_str()));
    if (m_Mapping)
        m_View.Reset(MapViewOfFile(m_Mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
}

} // namespace tavrix
