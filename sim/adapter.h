#pragma once

#include "sim/driver.h"
#include "sim/registry.h"

#include <atomic>

namespace sim {

// The values are the adapter type codes that clients see.
enum class Generation : uint32_t {
    Basicabg = 7,
    Dovrin,
    Harvo,
    Cyrrel,
    Pelno,
    Aldane,
    Fyrna,
    Eskolt,
    Istren,
    Galdet,
    Brevel,
    BrevelBT,
};

struct GenerationInfo {
    Generation generation;
    const char* name;
    const char* classGuid;
};

inline constexpr GenerationInfo kGenerations[] = {
    {Generation::Basicabg, "Basicabg", "{AA7636EC-77CB-4e5a-9C1C-43950899EAAA}"},
    {Generation::Dovrin, "Dovrin", "{4E82578B-20D2-4709-B663-CC9C3EA9C74A}"},
    {Generation::Harvo, "Harvo", "{09F89A23-8DEB-4ec1-A674-9C8A1C1E00F6}"},
    {Generation::Cyrrel, "Cyrrel", "{FB326D29-7731-4ece-83C0-D47F8D1BF0FF}"},
    {Generation::Pelno, "Pelno", "{7E60CB96-0AEF-4405-AC61-4F6198834EA4}"},
    {Generation::Aldane, "Aldane", "{C55AE514-9E49-4aef-B31E-70CC7B450144}"},
    {Generation::Fyrna, "Fyrna", "{3B3B2612-1CC9-4116-AFCC-6FAB08F007FD}"},
    {Generation::Eskolt, "Eskolt", "{254CF178-922C-4250-870D-72D95D84AFCE}"},
    {Generation::Istren, "Istren", "{BC8E4978-A13C-41b0-A232-88E977540EB6}"},
    {Generation::Galdet, "Galdet", "{3EB44811-CF93-4691-8CBA-0DF24950F028}"},
    {Generation::Brevel, "Brevel", "{38875D37-1338-42fa-82E9-1705E2B296F5}"},
    {Generation::BrevelBT, "BrevelBT", "{1AFC28D5-96FE-474e-A6DD-F5DB37DF328C}"},
};

constexpr const GenerationInfo& Info(Generation generation)
{
    return kGenerations[static_cast<uint32_t>(generation) - static_cast<uint32_t>(Generation::Basicabg)];
}

class Service;

// An installed adapter: its identity, its registry keys and its driver. It outlives its removal and can arrive again.
struct Adapter {
    Adapter(Service& service, unsigned index, Generation kind, Adapter* physicalAdapter);

    // The service's handle of the adapter.
    HANDLE Handle() const { return const_cast<Adapter*>(this); }

    const Generation generation;
    // Null unless this is a virtual station.
    Adapter* const physical;
    const Mac mac;
    const GUID guid;
    const std::string guidText;
    const std::string pnpId;
    const Key classKey;
    const Key connectionKey;
    // Read at arrival.
    std::string description;
    Driver driver;

    // What the DLL gave back at the last arrival.
    std::atomic<HANDLE> ihvHandle = Handle();
    std::atomic<bool> present = false;
};

} // namespace sim
