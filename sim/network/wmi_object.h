#pragma once

#include "sim/network/com_object.h"

#include <wbemidl.h>

#include <variant>

namespace sim {

// A WMI class, instance or set of parameters: named values, and nothing of a schema.
class WmiObject : public ComObject<SERVES(IWbemClassObject)> {
public:
    using Texts = std::vector<std::string>;
    using Value = std::variant<bool, uint32_t, std::string, Texts>;
    using Values = std::map<std::wstring, Value>;

    explicit WmiObject(NetworkModel& model, Values initial = {}) : ComObject(model), values(std::move(initial)) {}

    // Empty for a value that is missing or no array.
    Texts TextsOf(const std::wstring& name) const;

    HRESULT Get(LPCWSTR name, LONG, VARIANT* value, CIMTYPE*, LONG*) override;
    HRESULT Put(LPCWSTR name, LONG, VARIANT* value, CIMTYPE) override;
    HRESULT SpawnInstance(LONG, IWbemClassObject** made) override { return HandOut<WmiObject>("SpawnInstance", made); }

    HRESULT GetMethod(LPCWSTR, LONG, IWbemClassObject** input, IWbemClassObject**) override
    {
        return HandOut<WmiObject>("GetMethod", input);
    }

    UNSERVED(GetQualifierSet, IWbemQualifierSet**)
    UNSERVED(Delete, LPCWSTR)
    UNSERVED(GetNames, LPCWSTR, LONG, VARIANT*, SAFEARRAY**)
    UNSERVED(BeginEnumeration, LONG)
    UNSERVED(Next, LONG, BSTR*, VARIANT*, CIMTYPE*, LONG*)
    UNSERVED(EndEnumeration)
    UNSERVED(GetPropertyQualifierSet, LPCWSTR, IWbemQualifierSet**)
    UNSERVED(Clone, IWbemClassObject**)
    UNSERVED(GetObjectText, LONG, BSTR*)
    UNSERVED(SpawnDerivedClass, LONG, IWbemClassObject**)
    UNSERVED(CompareTo, LONG, IWbemClassObject*)
    UNSERVED(GetPropertyOrigin, LPCWSTR, BSTR*)
    UNSERVED(InheritsFrom, LPCWSTR)
    UNSERVED(PutMethod, LPCWSTR, LONG, IWbemClassObject*, IWbemClassObject*)
    UNSERVED(DeleteMethod, LPCWSTR)
    UNSERVED(BeginMethodEnumeration, LONG)
    UNSERVED(NextMethod, LONG, BSTR*, IWbemClassObject**, IWbemClassObject**)
    UNSERVED(EndMethodEnumeration)
    UNSERVED(GetMethodQualifierSet, LPCWSTR, IWbemQualifierSet**)
    UNSERVED(GetMethodOrigin, LPCWSTR, BSTR*)

    Values values;
};

} // namespace sim
