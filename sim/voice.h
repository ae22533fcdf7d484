/*
 * Builds the byte records that a voice program sends and the answer to an add request. Stream
 * holds the values a test may vary; adding and renegotiating share one description, so both
 * present the same stream.
 */
#pragma once

// A voice program's requests about traffic streams, and the access point's answers.

#include "base/win32.h"
#include "sim/bytes.h"

namespace sim::voice {

inline constexpr uint32_t kAddStream = 856;
inline constexpr uint32_t kDeleteStream = 857;
inline constexpr uint32_t kAddRawStream = 858;
inline constexpr uint32_t kRenegotiateStream = 859;

inline constexpr uint32_t kOidAddTs = 0xFFA00000;
inline constexpr uint32_t kOidDelTs = 0xFFA00001;

inline constexpr uint16_t kAddTsIndication = 0xFA03;
inline constexpr uint16_t kDelTsIndication = 0xFA04;
inline constexpr uint16_t kStatisticsIndication = 0xFA05;

// A call from 192.168.1.2:5004 to 10.0.0.9:6000, with DSCP 46 and tag 0xA005.
struct Stream {
    std::string name = "call";
    uint32_t profile = 1;
    uint32_t codec = 0;
    uint32_t intervalMs = 20;
    uint8_t mask = 0;
    uint8_t priority = 0;
    uint32_t owner = GetCurrentProcessId();

    Bytes AddRequest() const
    {
        Bytes request(128);
        request.PutU32(4, 0xC0A80102).PutU32(20, 0x0A000009).PutU16(36, 5004).PutU16(40, 6000);
        request.PutU8(44, 17).PutU8(45, 46).PutU16(48, 0xA005).PutU8(52, priority).PutU8(53, mask);
        return request.Put(64, Description());
    }

    Bytes RenegotiateRequest(uint32_t flowHandle) const { return Bytes::Words({flowHandle}).Add(Description()); }

private:
    // The name has 40 bytes, from 20 up to the owner at 60, which ends the record at 64.
    Bytes Description() const { return Bytes::Words({profile, codec, intervalMs}).PutText(20, name).PutU32(60, owner); }
};

inline Bytes AddTsAnswer(uint8_t dialogToken, uint16_t statusCode = 0)
{
    return Bytes().AddU8(dialogToken).PutU16(60, statusCode);
}

} // namespace sim::voice
