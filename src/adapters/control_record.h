#pragma once

#include "base/bytes.h"
#include "platform/status.h"

// The buffers of the service's control call, by which the maker's programs reach the module.

namespace tavrix {

enum class ControlCode : uint32_t {
    BuildConnectionSection = 4096,
    ReadConnectionSection = 4097,
    BuildSecuritySection = 4098,
    ReadSecuritySection = 4099,
    GetAdapterKind = 4100,
    GetVirtualStation = 4101,
};

// The head of both buffers; the data follows. An input has its outer two fields, an output its inner three.
struct IHV_CONTROL_RECORD {
    ControlCode Code;
    uint32_t Success;
    Status StatusWord;
    uint32_t OutputLength;
    uint32_t InputLength;
};
static_assert(sizeof(IHV_CONTROL_RECORD) == 20 && offsetof(IHV_CONTROL_RECORD, InputLength) == 16);

inline constexpr uint32_t kControlHeaderSize = sizeof(IHV_CONTROL_RECORD);

struct ControlRequest {
    ControlCode code;
    ByteSpan data;
};

// Nothing when the input is shorter than its header or than its own length field.
inline std::optional<ControlRequest> ReadControlRequest(ByteSpan input)
{
    const auto header = ReadAt<IHV_CONTROL_RECORD>(input);
    const auto data = header ? Slice(input, kControlHeaderSize, header->InputLength) : std::nullopt;
    if (!data)
        return std::nullopt;
    return ControlRequest{header->Code, *data};
}

// For an output that holds at least the header. Returns the size of the answer.
inline uint32_t WriteControlSuccess(MutableByteSpan output, ByteSpan data)
{
    auto header = ReadPadded<IHV_CONTROL_RECORD>(output);
    header.Success = 1;
    header.StatusWord = Status::Success;
    header.OutputLength = static_cast<uint32_t>(CopyBytes(output.subspan(kControlHeaderSize), data));
    WriteAt(output, 0, header);
    return kControlHeaderSize + header.OutputLength;
}

inline uint32_t WriteControlFailure(MutableByteSpan output, Status status)
{
    WriteAt(output, 0, IHV_CONTROL_RECORD{ReadPadded<ControlCode>(output), 0, status, 0, 0});
    return kControlHeaderSize;
}

} // namespace tavrix
