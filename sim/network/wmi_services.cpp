#include "base/com.h"
#include "base/text.h"
#include "sim/network/services.h"
#include "sim/network/wmi_object.h"

namespace sim {
namespace {

using tavrix::ToNarrow;

const std::string kConfigurationClass = "Win32_NetworkAdapterConfiguration";
constexpr uint32_t kInvalidParameter = 68;
constexpr uint32_t kIpNotEnabled = 84;

std::string PathOf(const Interface& entry)
{
    return Format("%s.Index=%u", kConfigurationClass.c_str(), entry.index + 100);
}

class ConfigurationInstance : public WmiObject {
public:
    ConfigurationInstance(NetworkModel& model, const Interface& entry) : WmiObject(model)
    {
        Texts addresses;
        Texts subnets;
        if (entry.HasTcpip()) {
            addresses = entry.AddressTexts();
            std::ranges::transform(entry.addresses, std::back_inserter(subnets), MaskOf);
            addresses.insert(addresses.end(), entry.ipv6.addresses.begin(), entry.ipv6.addresses.end());
            subnets.resize(addresses.size(), "64");
        }
        values = {{L"__RELPATH", PathOf(entry)},
                  {L"Caption", Format("[%08u] %s", entry.index, entry.description.c_str())},
                  {L"SettingID", tavrix::GuidToString(entry.guid)},
                  {L"InterfaceIndex", entry.index},
                  {L"IPAddress", addresses},
                  {L"IPSubnet", subnets},
                  {L"DefaultIPGateway", entry.Gateways()},
                  {L"DHCPEnabled", entry.dhcp},
                  {L"IPEnabled", entry.HasTcpip()},
                  {L"MACAddress", ToText(entry.mac)}};
    }
};

class Instances : public ComObject<SERVES(IEnumWbemClassObject)> {
public:
    Instances(NetworkModel& model, std::vector<Interface> entries) : ComObject(model), m_Cursor(std::move(entries)) {}

    HRESULT Next(LONG, ULONG, IWbemClassObject** instance, ULONG* returned) override
    {
        return m_Cursor.Next<ConfigurationInstance>(m_Model, instance, returned);
    }

    UNSERVED(Reset)
    UNSERVED(NextAsync, ULONG, IWbemObjectSink*)
    UNSERVED(Clone, IEnumWbemClassObject**)
    UNSERVED(Skip, LONG, ULONG)

private:
    InterfaceCursor m_Cursor;
};

// The methods of an adapter's configuration; each gives its ReturnValue.
struct Method {
    const char* name;
    uint32_t (*run)(Interface& entry, const WmiObject& input);
};

const Method kMethods[] = {
    {"EnableStatic",
     [](Interface& entry, const WmiObject& input) {
         const auto addresses = input.TextsOf(L"IPAddress");
         const auto masks = input.TextsOf(L"SubnetMask");
         if (addresses.size() != 1 || masks.size() != 1 || !ParseDotted(addresses[0]) || !ParseDotted(masks[0]))
             return kInvalidParameter;
         entry.UseStatic({addresses[0], PrefixLengthOf(masks[0])});
         return 0u;
     }},
    {"SetGateways",
     [](Interface& entry, const WmiObject& input) {
         const auto gateways = input.TextsOf(L"DefaultIPGateway");
         if (gateways.size() != input.TextsOf(L"GatewayCostMetric").size())
             return kInvalidParameter;
         entry.SetGateways(gateways);
         return 0u;
     }},
    {"EnableDhcp",
     [](Interface& entry, const WmiObject&) {
         entry.UseDhcp();
         return 0u;
     }},
};

class Services : public ComObject<SERVES(IWbemServices), SERVES(IClientSecurity)> {
public:
    Services(NetworkModel& model, std::string space) : ComObject(model), m_Namespace(std::move(space)) {}

    HRESULT GetObject(const BSTR path, LONG, IWbemContext*, IWbemClassObject** object, IWbemCallResult**) override
    {
        if (ToNarrow(path) != kConfigurationClass)
            return WBEM_E_NOT_FOUND;
        return HandOut<WmiObject>("GetObject", object);
    }

    HRESULT ExecQuery(const BSTR, const BSTR query, LONG, IWbemContext*, IEnumWbemClassObject** instances) override
    {
        if (QueriedClass(query, "root\\cimv2") != kConfigurationClass)
            return WBEM_E_INVALID_CLASS;
        std::vector<Interface> entries = m_Model.Interfaces();
        std::erase_if(entries, [](const Interface& entry) { return entry.stuck; });
        return HandOut<Instances>("ExecQuery", instances, std::move(entries));
    }

    HRESULT ExecMethod(const BSTR path, const BSTR method, LONG, IWbemContext*, IWbemClassObject* input,
                       IWbemClassObject** output, IWbemCallResult**) override
    {
        const WmiObject none(m_Model);
        const auto returned = Run(ToNarrow(path), ToNarrow(method), input ? static_cast<WmiObject&>(*input) : none);
        if (!returned)
            return WBEM_E_INVALID_METHOD;
        return HandOut<WmiObject>("ExecMethod", output, WmiObject::Values{{L"ReturnValue", *returned}});
    }

    HRESULT ExecNotificationQueryAsync(const BSTR, const BSTR query, LONG, IWbemContext*,
                                       IWbemObjectSink* sink) override
    {
        const std::string className = QueriedClass(query, "root\\wmi");
        if (!className.starts_with("MSNdis_"))
            return WBEM_E_INVALID_CLASS;
        const HRESULT failure = m_Model.Enter("ExecNotificationQueryAsync", className);
        if (!failure)
            m_Model.Subscribe(className, sink);
        return failure;
    }

    HRESULT CancelAsyncCall(IWbemObjectSink* sink) override
    {
        m_Model.Unsubscribe(sink);
        return S_OK;
    }

    HRESULT SetBlanket(IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, DWORD, void*, DWORD) override
    {
        return m_Model.Enter("SetBlanket");
    }

    UNSERVED(QueryBlanket, IUnknown*, DWORD*, DWORD*, OLECHAR**, DWORD*, DWORD*, void**, DWORD*)
    UNSERVED(CopyProxy, IUnknown*, IUnknown**)
    UNSERVED(OpenNamespace, BSTR, LONG, IWbemContext*, IWbemServices**, IWbemCallResult**)
    UNSERVED(QueryObjectSink, LONG, IWbemObjectSink**)
    UNSERVED(GetObjectAsync, BSTR, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(PutClass, IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**)
    UNSERVED(PutClassAsync, IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(DeleteClass, BSTR, LONG, IWbemContext*, IWbemCallResult**)
    UNSERVED(DeleteClassAsync, BSTR, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(CreateClassEnum, BSTR, LONG, IWbemContext*, IEnumWbemClassObject**)
    UNSERVED(CreateClassEnumAsync, BSTR, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(PutInstance, IWbemClassObject*, LONG, IWbemContext*, IWbemCallResult**)
    UNSERVED(PutInstanceAsync, IWbemClassObject*, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(DeleteInstance, BSTR, LONG, IWbemContext*, IWbemCallResult**)
    UNSERVED(DeleteInstanceAsync, BSTR, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(CreateInstanceEnum, BSTR, LONG, IWbemContext*, IEnumWbemClassObject**)
    UNSERVED(CreateInstanceEnumAsync, BSTR, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(ExecQueryAsync, BSTR, BSTR, LONG, IWbemContext*, IWbemObjectSink*)
    UNSERVED(ExecNotificationQuery, BSTR, BSTR, LONG, IWbemContext*, IEnumWbemClassObject**)
    UNSERVED(ExecMethodAsync, BSTR, BSTR, LONG, IWbemContext*, IWbemClassObject*, IWbemObjectSink*)

private:
    // Empty for a query of another form, or in another namespace.
    std::string QueriedClass(const wchar_t* wideQuery, std::string_view space) const
    {
        constexpr std::string_view kSelectAll = "select * from ";
        const std::string query = ToNarrow(wideQuery);
        const bool understood = m_Namespace == space && tavrix::ToLower(query).starts_with(kSelectAll);
        return understood ? query.substr(kSelectAll.size()) : "";
    }

    std::optional<uint32_t> Run(const std::string& path, const std::string& name, const WmiObject& input)
    {
        const auto detect = input.values.find(L"DeadGWDetectEnabled");
        if (path == kConfigurationClass && name == "SetDeadGWDetect" && detect != input.values.end())
            return m_Model.Enter(name, std::get<bool>(detect->second) ? "on" : "off");

        const Method* method =
            std::ranges::find(kMethods, name, [](const Method& known) { return std::string(known.name); });
        for (const Interface& entry : m_Model.Interfaces()) {
            if (PathOf(entry) != path || method == std::end(kMethods))
                continue;
            uint32_t returned = entry.HasTcpip() ? m_Model.Enter(name, entry.name) : kIpNotEnabled;
            if (returned == 0)
                m_Model.Change(entry.guid, [&](Interface& changed) { returned = method->run(changed, input); });
            return returned;
        }
        return std::nullopt;
    }

    const std::string m_Namespace;
};

class Locator : public ComObject<SERVES(IWbemLocator)> {
public:
    using ComObject::ComObject;

    HRESULT ConnectServer(const BSTR space, const BSTR, const BSTR, const BSTR, LONG, const BSTR, IWbemContext*,
                          IWbemServices** services) override
    {
        return HandOut<Services>("ConnectServer", services, tavrix::ToLower(ToNarrow(space)));
    }
};

} // namespace

IUnknown* NewWbemLocator(NetworkModel& model)
{
    return (new Locator(model))->Unknown();
}

void DeliverNdisEvent(NetworkModel& model, IUnknown* sink, const std::string& className, const std::string& name)
{
    const tavrix::ComPtr<IWbemClassObject> event(
        new WmiObject(model, {{L"__CLASS", className}, {L"InstanceName", name}, {L"DeviceName", name}}));
    IWbemClassObject* events[] = {event.Get()};
    static_cast<IWbemObjectSink*>(sink)->Indicate(1, events);
}

} // namespace sim
