#include "adapters/generations.h"

namespace tavrix {

std::shared_ptr<CBasicAdapter> CreateAdapter(AdapterType type, AdapterHost& host, const ADAPTER_RECORD& record)
{
    switch (type) {
    case AdapterType::Basicabg:
        return std::make_shared<CBasicabgAdapter>(host, record);
    case AdapterType::Dovrin:
        return std::make_shared<CDovrinAdapter>(host, record);
    case AdapterType::Harvo:
        return std::make_shared<CHarvoAdapter>(host, record);
    case AdapterType::Cyrrel:
        return std::make_shared<CCyrrelAdapter>(host, record);
    case AdapterType::Aldane:
        return std::make_shared<CAldaneAdapter>(host, record);
    case AdapterType::Fyrna:
        return std::make_shared<CFyrnaAdapter>(host, record);
    case AdapterType::Eskolt:
        return std::make_shared<CEskoltAdapter>(host, record);
    case AdapterType::Istren:
        return std::make_shared<CIstrenAdapter>(host, record);
    case AdapterType::Galdet:
        return std::make_shared<CGaldetAdapter>(host, record);
    case AdapterType::Brevel:
        return std::make_shared<CBrevelAdapter>(host, record);
    case AdapterType::BrevelBT:
        return std::make_shared<CBrevelBTAdapter>(host, record);
    default:
        return nullptr;
    }
}

} // namespace tavrix
