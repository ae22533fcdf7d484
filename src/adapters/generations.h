#pragma once

#include <memory>

#include "adapters/abg/abg_adapter.h"
#include "base/thread.h"

// The adapter generations after a/b/g. Each adds a little to the one it derives from, and most only a name.

namespace tavrix {

class CDovrinReg;

// Adds 802.11n.
class CDovrinAdapter : public CBasicabgAdapter {
public:
    using CBasicabgAdapter::CBasicabgAdapter;

    Reply HandleRequest(const Request& request) override;

protected:
    struct CHANNEL_WIDTH_RECORD {
        uint32_t Band;
        uint32_t Width;
    };
    static_assert(sizeof(CHANNEL_WIDTH_RECORD) == 8);

    virtual Reply Set11nChannelWidth(const Request& request);
    Reply ApplyChannelWidth(const CHANNEL_WIDTH_RECORD& choice, Oid oid, const CDovrinReg& settings);

private:
    struct Switch11n;

    Reply Query11nOrdinalF60D(const Request&);
    Reply Query11nOrdinalF606(const Request&);
    Reply Set11nMode(const Request& request);
    Reply Set11nFatChannelIntolerance(const Request& request);
    Reply ApplySwitch(const Switch11n& setting, uint32_t value);
};

// Adds a third antenna and wide channels at 2.4 GHz.
class CHarvoAdapter : public CDovrinAdapter {
public:
    using CDovrinAdapter::CDovrinAdapter;

protected:
    Reply SetTxAntenna(const Request& request) override;
    Reply Set11nChannelWidth(const Request& request) override;
};

// Shares its radio with another system.
class CCyrrelAdapter : public CHarvoAdapter {
public:
    using CHarvoAdapter::CHarvoAdapter;

    Reply HandleRequest(const Request& request) override;
    bool SetCoexSystemMode(uint32_t mode) override;

protected:
    void OnRegistered() override;
    void OnRetired() override;
    void ProcessAdapterSpecificEvent(const AdapterEvent& event) override;

private:
    Reply GetCoexSystemMode(const Request&);
    void FallBackToDefaultMode();

    Timer m_FallbackTimer;

protected:
    // The scan list carries the outcome of the last scan as its status (scan/last_scan_status.cpp).
    Reply GetScanResults(const Request& request) override;
    Reply GetScanListData(const Request& request) override;

private:
    Status GetLastScanStatus() const;

    Status m_LastScanStatus = Status::Success;
};

class CEskoltAdapter : public CCyrrelAdapter {
public:
    using CCyrrelAdapter::CCyrrelAdapter;
};

class CAldaneAdapter : public CHarvoAdapter {
public:
    using CHarvoAdapter::CHarvoAdapter;
};

class CFyrnaAdapter : public CHarvoAdapter {
public:
    using CHarvoAdapter::CHarvoAdapter;
};

class CIstrenAdapter : public CFyrnaAdapter {
public:
    using CFyrnaAdapter::CFyrnaAdapter;
};

class CGaldetAdapter : public CIstrenAdapter {
public:
    using CIstrenAdapter::CIstrenAdapter;
};

class CBrevelAdapter : public CGaldetAdapter {
public:
    using CGaldetAdapter::CGaldetAdapter;
};

class CBrevelBTAdapter : public CFyrnaAdapter {
public:
    using CFyrnaAdapter::CFyrnaAdapter;
};

// The object of a type's class, not yet registered. Null for the personal-area-network type, whose class lives above
// this folder, and for an unsupported one.
std::shared_ptr<CBasicAdapter> CreateAdapter(AdapterType type, AdapterHost& host, const ADAPTER_RECORD& record);

} // namespace tavrix
