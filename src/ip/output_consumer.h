#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "ip/tcpip_settings.h"

// This file and its source need no Windows header, so that they can be fuzzed natively.

namespace tavrix {

// Receives a command's output in chunks, in order.
class CSpawnConsumer {
public:
    virtual ~CSpawnConsumer() = default;
    virtual void Consume(std::string_view chunk) = 0;
};

// The words by which ipconfig's lines are recognised. An empty label occurs in every line.
struct IpconfigLabels {
    std::string physicalAddress = "Physical Address";
    std::string dhcpEnabled = "Dhcp Enabled";
    std::string autoconfigEnabled = "Autoconfiguration Enabled";
    std::string ipAddress = "IP Address";
    std::string subnetMask = "Subnet Mask";
    std::string defaultGateway = "Default Gateway";
    std::string dhcpServer = "DHCP Server";
    std::string dnsServer = "DNS Server";
    std::string primaryWins = "Primary WINS Server";
    std::string secondaryWins = "Secondary WINS Server";
    std::string yes = "Yes";
};

// Collects the output of "ipconfig /all" and fills a record, which must outlive it, from that text.
class COutputConsumer : public CSpawnConsumer {
public:
    explicit COutputConsumer(TCPIP_V6_SETTINGS& settings) : m_Settings(settings) {}

    // A chunk ends at its first zero byte.
    void Consume(std::string_view chunk) override;
    // The lines without the white space around them.
    std::vector<std::string> SplitLines(char delimiter) const;
    // Takes the IPv6 texts from the block of the adapter with that address; the rest of the record stays.
    void ParseIpconfigAll(const MacAddress& mac, const IpconfigLabels& labels);

private:
    TCPIP_V6_SETTINGS& m_Settings;
    std::string m_Output;
};

} // namespace tavrix
