#pragma once

#include "adapters/settings/abg_reg.h"

namespace tavrix {

// Adds the 802.11n settings.
class CDovrinReg : public CBasicabgReg {
public:
    static constexpr uint32_t kBand24 = 1;
    static constexpr uint32_t kBand52 = 2;

    using CBasicabgReg::CBasicabgReg;

    bool SetIEEE11nMode(uint32_t mode) const { return WriteNumberText("IEEE11nMode", mode); }
    bool SetFatChannelIntolerant(uint32_t value) const { return WriteNumberText("FatChannelIntolerant", value); }

    // Only whether the width is automatic (0) is kept, and here only for the 5.2 GHz band.
    virtual bool SetChannelWidth(uint32_t band, uint32_t width) const
    {
        return band == kBand52 && WriteNumberText("ChannelWidth52", width == 0);
    }
};

// Keeps a channel width for each band.
class CHarvoReg : public CDovrinReg {
public:
    using CDovrinReg::CDovrinReg;

    bool SetChannelWidth(uint32_t band, uint32_t width) const override
    {
        return WriteNumberText(band == kBand52 ? "ChannelWidth52" : "ChannelWidth24", width == 0);
    }
};

// Adds the coexistence settings. Each operation gives a Win32 error; a missing value is none.
class CCyrrelReg : public CDovrinReg {
public:
    static constexpr uint32_t kDefaultFallbackTimeoutMs = 300000;

    using CDovrinReg::CDovrinReg;

    LSTATUS SetCoexistenceSystemMode(uint32_t mode) const { return Write("CoexistenceSystemMode", mode); }
    LSTATUS SetPanImplementationMode(uint32_t mode) const { return Write("PanImplementationMode", mode); }

    RegistryValue<uint32_t> GetCoexistenceSystemMode(uint32_t whenMissing = 0) const;
    RegistryValue<uint32_t> GetPanImplementationMode(uint32_t whenMissing = 0) const;
    RegistryValue<uint32_t> GetWifiCoExFallbackTimeout() const;

private:
    LSTATUS Write(const char* name, uint32_t value) const;
    RegistryValue<uint32_t> Read(const char* name, uint32_t whenMissing) const;
};

// The later generations store nothing new.
struct CAldaneReg : CHarvoReg {
    using CHarvoReg::CHarvoReg;
};
struct CEskoltReg : CHarvoReg {
    using CHarvoReg::CHarvoReg;
};
struct CFyrnaReg : CHarvoReg {
    using CHarvoReg::CHarvoReg;
};
struct CIstrenReg : CFyrnaReg {
    using CFyrnaReg::CFyrnaReg;
};
struct CGaldetReg : CIstrenReg {
    using CIstrenReg::CIstrenReg;
};
struct CBrevelReg : CGaldetReg {
    using CGaldetReg::CGaldetReg;
};
struct CBrevelBTReg : CFyrnaReg {
    using CFyrnaReg::CFyrnaReg;
};

} // namespace tavrix
