// The server of the network's COM classes. The objects themselves are the machine's.

#include "sim/network/model.h"
#include "sim/standin.h"

namespace {

class Factory final : public IClassFactory {
public:
    explicit Factory(REFCLSID clsid) : m_Clsid(clsid) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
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

    HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override
    {
        *object = nullptr;
        sim::NetworkModel* const model = sim::Reach<sim::NetworkModel>();
        return model ? model->CreateObject(m_Clsid, iid, object) : CLASS_E_CLASSNOTAVAILABLE;
    }

    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    const CLSID m_Clsid;
    std::atomic<ULONG> m_References = 1;
};

} // namespace

SIM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    // COM would otherwise load and unload the library around every operation.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "netcom.dll", &self);

    Factory* const factory = new Factory(clsid);
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}
