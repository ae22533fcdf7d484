#pragma once

#include <atomic>
#include <memory>

#include "base/com.h"

namespace tavrix {

// The base of an object that the system calls back. The system may hold it longer than its maker does, so it lives
// until the last reference is gone, and must own whatever it uses.
template <typename Interface>
class ComSink : public Interface {
public:
    virtual ~ComSink() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != __uuidof(Interface))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_References; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_References;
        const std::unique_ptr<ComSink> last(left == 0 ? this : nullptr);
        return left;
    }

private:
    std::atomic<ULONG> m_References = 1;
};

template <typename Sink, typename... Arguments>
ComPtr<Sink> MakeSink(Arguments&&... arguments)
{
    return ComPtr<Sink>(std::make_unique<Sink>(std::forward<Arguments>(arguments)...).release());
}

} // namespace tavrix
