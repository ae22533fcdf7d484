#pragma once

// What the stand-in plug-in library calls in the machine.

#include <cstdint>
#include <map>
#include <string>

namespace sim {

class PluginLink {
public:
    static constexpr unsigned kSlotCount = 35;

    virtual long GetInfo(uint32_t* version, uint32_t* id, char* name, uint32_t nameSize) = 0;
    virtual long Initialize(void* host) = 0;
    virtual long InitializeContext(void* context, const void* table, void** object) = 0;
    virtual long ReleaseContext(void* context, void* object) = 0;
    virtual long Release() = 0;
    // Four arguments, of which only those that the slot has mean anything.
    virtual long CallSlot(void* object, unsigned slot, const uintptr_t* arguments) = 0;
    // The library has been loaded.
    virtual void Attach() = 0;

protected:
    ~PluginLink() = default;
};

// The installed plug-ins by file name.
class PluginDirectory {
public:
    virtual ~PluginDirectory() = default;

    void Add(const std::string& fileName, PluginLink& link) { m_Links[fileName] = &link; }
    // Null for a file that this machine did not install.
    virtual PluginLink* Attach(const char* path);

private:
    std::map<std::string, PluginLink*> m_Links;
};

} // namespace sim
