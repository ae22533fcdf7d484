#pragma once

#include "base/system_text.h"
#include "sim/network/model.h"

#include <tuple>

#define SERVES(Type) ::sim::Serves<Type, IID_##Type>
#define UNSERVED(Method, ...)                                                                                          \
    HRESULT Method(__VA_ARGS__) override                                                                               \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }

namespace sim {

template <class Served, const IID& iid>
struct Serves {
    using Type = Served;
    static constexpr const IID& kIid = iid;
};

// A counted COM object over the model, usable from any thread. It is born with one reference.
template <class... Served>
class ComObject : public Served::Type... {
public:
    explicit ComObject(NetworkModel& model) : m_Model(model) { ++m_Model.openObjects; }
    virtual ~ComObject() { --m_Model.openObjects; }

    IUnknown* Unknown() { return static_cast<std::tuple_element_t<0, std::tuple<typename Served::Type*...>>>(this); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown ? Unknown() : nullptr;
        ((iid == Served::kIid ? * object = static_cast<typename Served::Type*>(this) : nullptr), ...);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return ++m_References; }

    ULONG Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch, for the interfaces that derive from it.
    HRESULT GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { return E_NOTIMPL; }

protected:
    // Logs the call and, unless it is to fail, hands out a new object.
    template <class Object, class Place, class... Arguments>
    HRESULT HandOut(const char* function, Place** place, Arguments&&... arguments)
    {
        const HRESULT failure = m_Model.Enter(function);
        *place = failure ? nullptr : new Object(m_Model, std::forward<Arguments>(arguments)...);
        return failure;
    }

    NetworkModel& m_Model;

private:
    std::atomic<ULONG> m_References = 1;
};

// An object that stands for one interface, as it was when the object was made.
template <class... Served>
class InterfaceObject : public ComObject<Served...> {
public:
    InterfaceObject(NetworkModel& model, Interface seen) : ComObject<Served...>(model), entry(std::move(seen)) {}

    const Interface entry;
};

// An enumerator's place among the interfaces; the stand-ins hand out one at a time.
class InterfaceCursor {
public:
    explicit InterfaceCursor(std::vector<Interface> entries) : m_Entries(std::move(entries)) {}

    template <class Object, class Place>
    HRESULT Next(NetworkModel& model, Place** place, ULONG* fetched)
    {
        const bool more = m_Next < m_Entries.size();
        *place = more ? new Object(model, m_Entries[m_Next++]) : nullptr;
        if (fetched)
            *fetched = more;
        return more ? S_OK : S_FALSE;
    }

private:
    const std::vector<Interface> m_Entries;
    size_t m_Next = 0;
};

inline wchar_t* TaskText(const std::string& text)
{
    const std::wstring wide = tavrix::ToWide(text);
    return wcscpy(static_cast<wchar_t*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t))), wide.c_str());
}

inline VARIANT_BOOL ToVariantBool(bool truth)
{
    return truth ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace sim
