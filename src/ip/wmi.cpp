#include "ip/wmi.h"

#include "base/system_text.h"

namespace tavrix {
namespace {

std::wstring JoinTexts(SAFEARRAY* array)
{
    std::wstring joined;
    LONG first = 0;
    LONG last = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &first)) || FAILED(SafeArrayGetUBound(array, 1, &last)))
        return joined;

    for (LONG index = first; index <= last; ++index) {
        Bstr element;
        if (FAILED(SafeArrayGetElement(array, &index, element.Put())) || element.View().empty())
            continue;
        if (!joined.empty())
            joined += L' ';
        joined += element.View();
    }
    return joined;
}

Variant OneElementArray(VARTYPE type, void* element)
{
    Variant value;
    Owner<SAFEARRAY*, &SafeArrayDestroy> array(SafeArrayCreateVector(type, 0, 1));
    LONG index = 0;
    if (array && SUCCEEDED(SafeArrayPutElement(array.Get(), &index, element))) {
        value.vt = VT_ARRAY | type;
        value.parray = array.Release();
    }
    return value;
}

} // namespace

HRESULT ConnectWmiNamespace(IWbemLocator& locator, std::wstring_view name, ComPtr<IWbemServices>& services)
{
    return locator.ConnectServer(Bstr(name).Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Put());
}

HRESULT SetWmiProxyBlanket(IWbemServices& services)
{
    return CoSetProxyBlanket(&services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

std::optional<std::string> ReadWmiText(IWbemClassObject& object, const wchar_t* property)
{
    Variant value;
    if (FAILED(object.Get(property, 0, value.Put(), nullptr, nullptr)))
        return std::nullopt;
    return value.vt == (VT_ARRAY | VT_BSTR) ? ToNarrow(JoinTexts(value.parray)) : ToNarrow(value.Text());
}

std::optional<uint32_t> ReadWmiNumber(IWbemClassObject& object, const wchar_t* property)
{
    Variant value;
    if (FAILED(object.Get(property, 0, value.Put(), nullptr, nullptr)))
        return std::nullopt;
    if (value.vt == VT_BOOL)
        return value.boolVal != VARIANT_FALSE;
    // WMI hands out its unsigned numbers as signed ones.
    if (value.vt == VT_I4 || value.vt == VT_UI4)
        return value.ulVal;
    return std::nullopt;
}

Variant WmiTextArray(std::string_view text)
{
    const Bstr element(ToWide(text));
    return element ? OneElementArray(VT_BSTR, element.Get()) : Variant();
}

Variant WmiNumberArray(uint16_t number)
{
    return OneElementArray(VT_UI2, &number);
}

} // namespace tavrix
