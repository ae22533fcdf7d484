#pragma once

#include <functional>

#include "pan/p2p/frame_cache.h"
#include "pan/p2p/records.h"
#include "platform/paged_reply.h"

namespace tavrix {

// The items of the driver's list of discovered devices, up to the first that is cut short or too small to be one.
std::vector<ByteSpan> SplitDiscoveryItems(ByteSpan driverList);

// The devices around the adapter, gathered once and handed to a client in pieces.
class DiscoveryList {
public:
    static constexpr size_t kMaxRecords = 63;
    static constexpr size_t kMaxPieceSize = 4336;

    enum class Match { DeviceAddress, InterfaceAddress, Either };

    enum class Outcome {
        Complete,
        DeviceWithoutWps, // The list is whole all the same.
    };

    // Is shown the WPS elements of each device in turn, until it returns true for that device.
    using WpsElementVisitor = std::function<bool(const MacAddress& device, ByteSpan element)>;

    // Empties the list and sets the room for a full one aside; false when memory ran out.
    bool StartOver();
    // Adds the driver's discovered devices and the clients that the group owners among them announce. What an item
    // does not tell is taken from the device's last probe response; a device without any P2P attribute is passed over.
    Outcome AddDiscoveredDevices(ByteSpan driverList, const CFrameCache& responses, const WpsElementVisitor& visit);
    // Replaces the record of the same device, or takes a free one while there is any.
    void Add(const PAN_P2P_DEVICE_RECORD& record);
    // The first match, valid until the next addition; else null.
    PAN_P2P_DEVICE_RECORD* FindDevice(const MacAddress& address, Match match);
    std::span<const PAN_P2P_DEVICE_RECORD> Records() const { return m_Records; }

    // The data of the next reply. The list must not change between its first piece and its last.
    Bytes NextPiece();
    bool IsCopyInProgress() const { return m_Copy.InProgress(); }
    void Clear() { *this = {}; }

private:
    struct Sighting;

    PAN_P2P_DEVICE_RECORD AddSightedDevice(const Sighting& sighting);
    void AddAnnouncedClients(const Sighting& sighting, const PAN_P2P_DEVICE_RECORD& announcer);
    void AddClient(PAN_P2P_DEVICE_RECORD client, const PAN_P2P_DEVICE_RECORD& announcer, bool count);
    size_t TotalSize() const;

    std::vector<PAN_P2P_DEVICE_RECORD> m_Records;
    PagedReply m_Copy{kMaxPieceSize};
};

} // namespace tavrix
