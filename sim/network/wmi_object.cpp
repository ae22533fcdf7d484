#include "sim/network/wmi_object.h"

#include "base/com.h"

namespace sim {
namespace {

void Store(VARIANT& variant, bool truth)
{
    variant.vt = VT_BOOL;
    variant.boolVal = ToVariantBool(truth);
}

void Store(VARIANT& variant, uint32_t number)
{
    variant.vt = VT_I4;
    variant.ulVal = number;
}

void Store(VARIANT& variant, const std::string& text)
{
    variant.vt = VT_BSTR;
    variant.bstrVal = tavrix::Bstr(tavrix::ToWide(text)).Release();
}

void Store(VARIANT& variant, const WmiObject::Texts& texts)
{
    variant.vt = VT_NULL;
    if (texts.empty())
        return;
    variant.vt = VT_ARRAY | VT_BSTR;
    variant.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    for (LONG index = 0; index < std::ssize(texts); ++index)
        SafeArrayPutElement(variant.parray, &index, tavrix::Bstr(tavrix::ToWide(texts[index])).Get());
}

} // namespace

WmiObject::Texts WmiObject::TextsOf(const std::wstring& name) const
{
    const auto found = values.find(name);
    const Texts* texts = found == values.end() ? nullptr : std::get_if<Texts>(&found->second);
    return texts ? *texts : Texts();
}

HRESULT WmiObject::Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE*, LONG*)
{
    const auto found = values.find(name);
    if (found == values.end())
        return WBEM_E_NOT_FOUND;
    std::visit([&](const auto& held) { Store(*value, held); }, found->second);
    return S_OK;
}

HRESULT WmiObject::Put(LPCWSTR name, LONG, VARIANT* value, CIMTYPE)
{
    if (value->vt == VT_BOOL) {
        values[name] = value->boolVal == VARIANT_TRUE;
        return S_OK;
    }
    if (value->vt != (VT_ARRAY | VT_BSTR))
        return WBEM_E_TYPE_MISMATCH;
    Texts texts;
    for (const BSTR text : std::span(static_cast<BSTR*>(value->parray->pvData), value->parray->rgsabound->cElements))
        texts.push_back(tavrix::ToNarrow(text));
    values[name] = texts;
    return S_OK;
}

} // namespace sim
