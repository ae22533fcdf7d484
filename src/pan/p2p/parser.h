#pragma once

#include <string>
#include <string_view>

#include "pan/p2p/attributes.h"

namespace tavrix {

// What the bytes given to a collector begin with.
enum class FrameKind {
    PublicAction,       // The body of a P2P public action frame.
    VendorAction,       // The body of a P2P vendor-specific action frame.
    Beacon,             // The body of a beacon or a probe response.
    AssociationRequest, // With its MAC header.
};

struct ProvisionRequest {
    MacAddress peer;
    uint16_t configMethods;
};

struct NegotiationRequest {
    MacAddress peer;
    PasswordId passwordId;
};

// Reads and builds P2P and WPS elements. Whatever it reads may come from anyone in radio range; spans in a result
// borrow from the input. Safe on any thread.
class CPelnoP2PParser {
public:
    static constexpr size_t kMaxElements = 10;
    static constexpr size_t kMaxGroupClients = 8;

    // These three are all that needs Windows, and are kept apart so that the rest builds anywhere.
    CPelnoP2PParser();
    // Nothing when it cannot be had or is too long for a device name.
    static std::optional<std::string> ComputerName();
    // The computer's name, else the brand.
    static std::string AdvertisedName();

    const std::string& DeviceName() const { return m_DeviceName; }

    // Empty when the frame holds none, or is not of its kind.
    static ElementList ProcessP2PFrameAndFindWPSIEs(ByteSpan frame, FrameKind kind);
    static ElementList ProcessP2PFrameAndFindP2PIEs(ByteSpan frame, FrameKind kind);
    // An attribute may continue from one element into the next, so their areas are joined before a search.
    static Bytes ExtractAttributesFromIes(const ElementList& elements);

    // The first attribute of the type.
    static std::optional<Attribute> LocateSubelement(ByteSpan attributes, AttributeType type);
    static std::optional<Attribute> LocateWpsSubelement(const ElementList& elements, AttributeType type);

    // The body of the attribute at the cursor, if that has the type and is no longer. Only then does the cursor move.
    static std::optional<ByteSpan> ProcessAttributeFixed(AttributeType type, size_t maxLength, ByteReader& cursor);
    static std::optional<ByteSpan> ProcessAttributeVar(AttributeType type, size_t maxLength, ByteReader& cursor);

    // These take a whole attribute. The first fails without a readable name, the second when the last client has none.
    static std::optional<PAN_P2P_DEVICE_RECORD> ProcessP2PDeviceInfoSubElement(ByteSpan attribute);
    static std::optional<std::vector<PAN_P2P_DEVICE_RECORD>> ProcessP2PGroupInfoSubElement(ByteSpan attribute);

    // The payloads of the driver's events. Only one that is too short fails; what its frame lacks stays zero.
    static std::optional<PAN_PROVISION_RESPONSE_RECORD> ProcessPDResponseData(ByteSpan payload);
    static std::optional<ProvisionRequest> ProcessPDRequestData(ByteSpan payload);
    static std::optional<NegotiationRequest> ProcessGONRequestData(ByteSpan payload);
    static std::optional<PAN_INVITATION_RECORD> ProcessInvitationRequestData(ByteSpan payload);
    static std::optional<PAN_GO_NEGOTIATION_COMPLETE_RECORD> ProcessGONCompleteData(ByteSpan payload);

    // Nothing when the attributes do not fit one element.
    static std::optional<Bytes> ConstructP2PIE(ByteSpan attributes);
    // Names and SSIDs are cut to 32 characters, so these always fit.
    static Bytes ConstructP2PIEForDeviceInfo(const PAN_SECONDARY_DEVICE_TYPES& types, const MacAddress& address,
                                             std::string_view name);
    static Bytes ConstructP2PDeviceInfoSubElement(const PAN_SECONDARY_DEVICE_TYPES& types, const MacAddress& address,
                                                  std::string_view name);
    static Bytes ConstructP2PGroupIDSubElement(const MacAddress& groupOwner, std::string_view ssid);
    // Nothing for an empty body, or one too long for the attribute.
    static std::optional<Bytes> ConstructWPSAttribute(AttributeType type, ByteSpan body);
    static std::optional<Bytes> ConstructWPSDeviceNameSubElement(std::string_view name);
    static Bytes ConstructWPSIEForProvisionDiscovery(uint8_t configMethod);
    static Bytes ConstructWPSIEForGONegotiation(uint8_t passwordId);

private:
    std::string m_DeviceName = kBrandDeviceName;
};

} // namespace tavrix
