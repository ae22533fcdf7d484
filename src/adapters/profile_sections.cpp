#include "adapters/profile_sections.h"

#include "base/win32.h"

#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

constexpr int kMaxFragmentLength = 9999;

std::optional<SecretText> ToAnsi(std::wstring_view fragment)
{
    if (fragment.size() > kMaxFragmentLength)
        return std::nullopt;
    SecretText text(kMaxFragmentLength, '\0');
    text.resize(WideCharToMultiByte(CP_ACP, 0, fragment.data(), static_cast<int>(fragment.size()), text.data(),
                                    kMaxFragmentLength, nullptr, nullptr));
    if (text.empty() && !fragment.empty())
        return std::nullopt;
    return text;
}

SectionState Decode(std::optional<std::wstring_view> fragment, std::optional<SecretText> (*blobText)(std::string_view),
                    DigestCheck check, MutableByteSpan blob)
{
    if (!fragment)
        return SectionState::Absent;
    const auto xml = ToAnsi(*fragment);
    if (!xml)
        return SectionState::Undecodable;
    const auto text = blobText(*xml);
    if (!text)
        return SectionState::NoElement;
    const BlobResult result = CProfileMgrUtil::GetIhvBlob(*text, blob, check == DigestCheck::Verify);
    return result == BlobResult::Success ? SectionState::Read : SectionState::Undecodable;
}

} // namespace

DecodedSection<IHV_CONN_BLOB> DecodeConnectivity(const ProfileSections& sections, DigestCheck check)
{
    DecodedSection<IHV_CONN_BLOB> section;
    section.state = Decode(sections.connectivity, GetConnBlobFromIHVXmlString, check, AsWritableBytes(*section.blob));
    return section;
}

DecodedSection<IHV_SEC_BLOB> DecodeSecurity(const ProfileSections& sections, DigestCheck check)
{
    DecodedSection<IHV_SEC_BLOB> section;
    section.state = Decode(sections.security, GetSecBlobFromIHVXmlString, check, AsWritableBytes(*section.blob));
    return section;
}

} // namespace tavrix
