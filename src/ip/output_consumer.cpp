#include "ip/output_consumer.h"

#include "base/text.h"

namespace tavrix {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kKeyEnd = " :";

// Applies the lines of one adapter's block to a record.
class BlockReader {
public:
    BlockReader(TCPIP_V6_SETTINGS& settings, const IpconfigLabels& labels) : m_Settings(settings), m_Labels(labels) {}

    void Apply(std::string_view key, std::string_view value)
    {
        if (Contains(key, m_Labels.dhcpEnabled))
            m_Settings.DhcpEnabled = Contains(value, m_Labels.yes);
        else if (Contains(key, m_Labels.autoconfigEnabled))
            m_Settings.AutoconfigEnabled = Contains(value, m_Labels.yes);
        else if (Contains(value, ":")) // IPv4 addresses stand under the same labels.
            ApplyAddress(key, value);
    }

private:
    void ApplyAddress(std::string_view key, std::string_view address)
    {
        if (Contains(key, m_Labels.ipAddress)) {
            AppendAddress(m_Settings, address);
        } else if (Contains(key, m_Labels.subnetMask)) {
            CopyText(m_Settings.Prefix, address);
        } else if (Contains(key, m_Labels.defaultGateway)) {
            AppendGateway(m_Settings, address);
        } else if (Contains(key, m_Labels.dhcpServer)) {
            CopyText(m_Settings.DhcpServer, address);
        } else if (Contains(key, m_Labels.dnsServer)) {
            if (m_DnsCount < 2)
                CopyText(m_DnsCount++ == 0 ? m_Settings.PrimaryDns : m_Settings.SecondaryDns, address);
            m_Settings.HaveDns = 1;
        } else if (Contains(key, m_Labels.primaryWins)) {
            CopyText(m_Settings.PrimaryWins, address);
            m_Settings.NetbiosOrWins = 1;
        } else if (Contains(key, m_Labels.secondaryWins)) {
            CopyText(m_Settings.SecondaryWins, address);
        }
    }

    TCPIP_V6_SETTINGS& m_Settings;
    const IpconfigLabels& m_Labels;
    int m_DnsCount = 0;
};

} // namespace

void COutputConsumer::Consume(std::string_view chunk)
{
    m_Output += chunk.substr(0, chunk.find('\0'));
}

std::vector<std::string> COutputConsumer::SplitLines(char delimiter) const
{
    std::vector<std::string> lines;
    for (std::string_view rest = m_Output; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find(delimiter));
        lines.emplace_back(Trim(line, kWhiteSpace));
        rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    }
    return lines;
}

void COutputConsumer::ParseIpconfigAll(const MacAddress& mac, const IpconfigLabels& labels)
{
    const std::string macText = ToHex(mac, "-");
    BlockReader block(m_Settings, labels);
    bool inBlock = false;
    std::string key;
    for (const std::string& line : SplitLines('\n')) {
        // A line without a label continues the one above it, but not across a blank line: the next adapter's heading
        // ends in a colon and would pass for an address.
        std::string_view value = line;
        if (const size_t keyEnd = line.find(kKeyEnd); keyEnd != std::string::npos) {
            key = line.substr(0, keyEnd);
            value = Trim(value.substr(keyEnd + kKeyEnd.size()), kWhiteSpace);
        } else if (line.empty()) {
            key.clear();
        }
        if (key.empty())
            continue;
        if (Contains(key, labels.physicalAddress))
            inBlock = EqualsIgnoringCase(value.substr(0, macText.size()), macText);
        if (inBlock)
            block.Apply(key, value);
    }
}

} // namespace tavrix
