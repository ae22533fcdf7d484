#include "sim/pan_clients.h"

namespace sim::pan {

Bytes AssociationRequest(const Bytes& elements)
{
    return Bytes(28).Add(elements);
}

Bytes DeviceList(const std::vector<Device>& devices)
{
    Bytes list = Bytes::Words({static_cast<uint32_t>(devices.size())});
    for (const Device& device : devices) {
        const auto length = static_cast<uint32_t>(device.associationRequest.size());
        Bytes entry(length == 0 ? 40 : 39 + length);
        entry.Put(0, device.address).PutU32(8, device.authentication).PutU32(12, device.cipher);
        entry.PutU32(24, device.wordA).PutU32(28, device.wordB).PutU32(32, length).Put(36, device.associationRequest);
        list.Add(entry);
    }
    return list;
}

Clients::Clients(Driver& driver) : m_Driver(driver)
{
    driver.On(kOidDeviceList, [this](const OidRequest&) { return OidReply{DeviceList(Connected())}; });
    driver.On(kOidDeauthDevice, [this](const OidRequest& request) {
        Drop(request.data.MacAt(0));
        return OidReply{};
    });
}

void Clients::Join(const Device& device)
{
    Drop(device.address);
    {
        const std::lock_guard lock(m_Lock);
        m_Devices.push_back(device);
    }
    m_Driver.Indicate(kEventClientJoined, Bytes(6).Add(device.address));
}

void Clients::Leave(const Mac& address)
{
    Drop(address);
    m_Driver.Indicate(kEventClientLeft, address);
}

std::vector<Device> Clients::Connected() const
{
    const std::lock_guard lock(m_Lock);
    return m_Devices;
}

void Clients::Drop(const Mac& address)
{
    const std::lock_guard lock(m_Lock);
    std::erase_if(m_Devices, [&](const Device& device) { return device.address == address; });
}

} // namespace sim::pan
