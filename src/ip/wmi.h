#pragma once

#include "base/win32.h"

#include <wbemidl.h>

#include <optional>
#include <string>

#include "base/com.h"

// What the users of WMI share. COM must be initialised on the calling thread.

namespace tavrix {

inline constexpr wchar_t kWmiQueryLanguage[] = L"WQL";

HRESULT ConnectWmiNamespace(IWbemLocator& locator, std::wstring_view name, ComPtr<IWbemServices>& services);
HRESULT SetWmiProxyBlanket(IWbemServices& services);

// Nothing when the property cannot be read. An array gives its non-empty elements, joined by blanks.
std::optional<std::string> ReadWmiText(IWbemClassObject& object, const wchar_t* property);
// Nothing also when the property has no value. A truth value gives 1 or 0.
std::optional<uint32_t> ReadWmiNumber(IWbemClassObject& object, const wchar_t* property);

// Method arguments: an array of one element, or an empty value when memory ran out.
Variant WmiTextArray(std::string_view text);
Variant WmiNumberArray(uint16_t number);

} // namespace tavrix
