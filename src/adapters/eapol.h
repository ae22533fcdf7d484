#pragma once

#include "base/bytes.h"
#include "base/wipe.h"

// 802.1X frames as the service delivers and takes them.

namespace tavrix {

inline constexpr size_t kMaxFrameSize = 2346;
inline constexpr size_t kFrameHeaderSize = 8; // The peer's address and the EtherType.

enum class EapolType : uint8_t { EapPacket = 0, Start = 1, Logoff = 2, Key = 3 };

inline constexpr size_t kEapolHeaderSize = 4; // Version, type and body length.
inline constexpr size_t kEapolTypeOffset = 9;
inline constexpr size_t kEapCodeOffset = 12;
inline constexpr size_t kEapTypeOffset = 16;

// Nothing for a frame that ends before its type.
inline std::optional<EapolType> EapolTypeOf(ByteSpan frame)
{
    return ReadAt<EapolType>(frame, kEapolTypeOffset);
}

inline bool IsEapIdentityRequest(ByteSpan frame)
{
    constexpr uint8_t kRequest = 1;
    constexpr uint8_t kIdentity = 1;
    return EapolTypeOf(frame) == EapolType::EapPacket && ReadAt<uint8_t>(frame, kEapCodeOffset) == kRequest &&
           ReadAt<uint8_t>(frame, kEapTypeOffset) == kIdentity;
}

// A frame that comes behind the address it goes to, as plug-ins hand frames over: the address takes the place of the
// frame's own first one. Nothing for a frame without an EAPOL header, or too long to send.
std::optional<SecretBytes> ReaddressFrame(ByteSpan addressedFrame);

} // namespace tavrix
