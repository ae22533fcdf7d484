#pragma once

#include "base/win32.h"

#include <string>
#include <string_view>

#include "base/handles.h"

namespace tavrix {

// Initialises COM on this thread for the scope, and undoes that only when it succeeded.
class ComScope {
public:
    explicit ComScope(COINIT model) : m_Result(CoInitializeEx(nullptr, model)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    ~ComScope()
    {
        if (SUCCEEDED(m_Result))
            CoUninitialize();
    }

    HRESULT Result() const { return m_Result; }
    // A thread that already lives in the other kind of apartment can use COM all the same.
    bool IsUsable() const { return SUCCEEDED(m_Result) || m_Result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_Result;
};

template <typename T>
void ReleaseInterface(T* object)
{
    object->Release();
}

// The owner of one reference to a COM interface.
template <typename T>
class ComPtr : public Owner<T*, &ReleaseInterface<T>> {
public:
    using Owner<T*, &ReleaseInterface<T>>::Owner;

    void** PutVoid() { return reinterpret_cast<void**>(this->Put()); }

    HRESULT Create(REFCLSID clsid, REFIID iid, DWORD context = CLSCTX_ALL)
    {
        return CoCreateInstance(clsid, nullptr, context, iid, PutVoid());
    }

    template <typename U>
    HRESULT Query(REFIID iid, ComPtr<U>& other) const
    {
        return this->Get()->QueryInterface(iid, other.PutVoid());
    }
};

class Bstr : public Owner<BSTR, &SysFreeString> {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text) : Owner(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

    std::wstring_view View() const { return {Get(), SysStringLen(Get())}; }
};

// A VARIANT that is cleared with its owner.
class Variant : public VARIANT {
public:
    Variant() { VariantInit(this); }
    Variant(Variant&& other) noexcept : VARIANT(other) { VariantInit(&other); }
    Variant& operator=(Variant&&) = delete;
    ~Variant() { VariantClear(this); }

    VARIANT* Put()
    {
        VariantClear(this);
        return this;
    }

    // Empty unless the value is a text.
    std::wstring_view Text() const
    {
        return vt == VT_BSTR ? std::wstring_view(bstrVal, SysStringLen(bstrVal)) : std::wstring_view();
    }
};

} // namespace tavrix
