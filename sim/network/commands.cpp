// netsh and ipconfig's renewal, when they are started by their full path, work on the model and are logged as "netsh"
// and "ipconfig" with their arguments. The caller gets a real process that ends with the command's exit code, at once
// or when the model's hold is set.
// "ipconfig /all" becomes a real child of the command interpreter that prints the model's report.

#include "base/library.h"
#include "base/system_text.h"
#include "base/text.h"
#include "sim/module.h"
#include "sim/network/services.h"

#include <fstream>

namespace sim {
namespace {

constexpr DWORD kCommandFailed = 1;
// Goes into a command line without quotes, so it must not contain a space.
constexpr char kReportFile[] = "C:\\ipconfig.txt";

// Cuts the prefix off only when it is there. After a false the text is unchanged, and the caller
// can try another prefix.
bool Consume(std::string& text, std::string_view prefix)
{
    const bool found = text.starts_with(prefix);
    if (found)
        text.erase(0, prefix.size());
    return found;
}

// Returns whether the command was meant for this interface and worked. The index is part of the
// compared text, so with index 3 only "name=3 " matches. For a deletion, Consume leaves the bare
// address, and the number of erased entries becomes the result: deleting an address that the
// interface lacks fails.
bool RunNetsh(Interface& entry, std::string arguments)
{
    const std::string set = Format("interface ip set address name=%u ", entry.index);
    if (arguments == set + "source=dhcp")
        entry.UseDhcp();
    else if (arguments == set + "gateway=none")
        entry.SetGateways({});
    else if (Consume(arguments, Format("interface ip delete address name=%u addr=", entry.index)))
        return std::erase_if(entry.addresses, [&](const IpAddress& address) { return address.text == arguments; });
    else
        return false;
    return true;
}

bool RunIpconfig(Interface& entry, std::string arguments)
{
    // The name is compared first, so no other interface is renewed. A renewal that fails makes the
    // command fail.
    return arguments == "/renew \"" + entry.name + "\"" && entry.Renew();
}

DWORD Run(NetworkModel& model, const char* tool, const std::string& arguments, bool (*run)(Interface&, std::string))
{
    // A failure set up in the model becomes the exit code, and no interface is touched.
    if (const DWORD failure = model.Enter(tool, arguments))
        return failure;
    bool done = false;
    // The command is offered to each interface in turn until one accepts it; after that, done
    // keeps run from being called again. If none accepts, the exit code is 1.
    for (const Interface& entry : model.Interfaces())
        model.Change(entry.guid, [&](Interface& changed) { done = done || run(changed, arguments); });
    return done ? 0 : kCommandFailed;
}

// The exit code; nothing for any other command.
std::optional<DWORD> Serve(NetworkModel& model, std::string command)
{
    // Works on its own copy, from the left: first the quote and the system folder, then the tool's
    // name with its closing quote, so that only the arguments remain. A tool started without its
    // full path is not served.
    if (!Consume(command, '"' + tavrix::SystemFolder()))
        return std::nullopt;
    if (Consume(command, "netsh.exe\" "))
        return Run(model, "netsh", command, RunNetsh);
    // "/renew" is tested but not cut, since RunIpconfig compares the whole argument text. "/all"
    // falls through to Substitute.
    if (Consume(command, "ipconfig.exe\" ") && command.starts_with("/renew"))
        return Run(model, "ipconfig", command, RunIpconfig);
    return std::nullopt;
}

// As the systems before Windows XP print it.
std::string IpconfigReport(const NetworkModel& model)
{
    std::string report;
    // Prints one line per value and none for an empty list. The label is padded to 34 characters
    // plus " :", which makes 36; exchange empties it after the first value, so a second one stands
    // under the first behind 36 blanks.
    const auto print = [&](std::string label, const std::vector<std::string>& values) {
        label = Format("%-34s :", label.c_str());
        for (const std::string& value : values)
            report += Format("        %-36s %s\n", std::exchange(label, "").c_str(), value.c_str());
    };
    for (const Interface& entry : model.Interfaces()) {
        report += "\nEthernet adapter " + entry.name + ":\n\n";
        print("Description", {entry.description});
        print("Physical Address", {tavrix::ToHex(entry.mac, "-")});
        print("Dhcp Enabled", {entry.dhcp ? "Yes" : "No"});
        print("Autoconfiguration Enabled", {entry.autoconfigEnabled ? "Yes" : "No"});
        print("IP Address", entry.AddressTexts());
        print("IP Address", entry.ipv6.addresses);
        print("Default Gateway", entry.ipv6.gateways);
        print("DNS Servers", entry.ipv6.dnsServers);
    }
    return report;
}

// The command line that runs in the given one's place.
std::optional<std::string> Substitute(NetworkModel& model, const std::string& command)
{
    // The model has already been changed when Serve returns. The process started in the command's
    // place only delivers the exit code, after waiting if a hold is set.
    if (const auto exitCode = Serve(model, command)) {
        if (const std::string hold = model.CommandHold(); !hold.empty())
            return Format("\"%stool.exe\" wait %s exit %lu", ProgramFolder().c_str(), hold.c_str(), *exitCode);
        return Format("%scmd.exe /c exit %lu", tavrix::SystemFolder().c_str(), *exitCode);
    }

    const std::string listAll = '"' + tavrix::SystemFolder() + "ipconfig.exe\" /all";
    // Only the tail is replaced, so whatever stands before it, such as the command interpreter and
    // its switch, still runs and has the tool as its child.
    if (!command.ends_with(listAll))
        return std::nullopt;
    // The stream is closed at the end of this statement, before the process that reads the file
    // can start. If the model makes the call fail, the file is left empty, so no old report
    // remains.
    std::ofstream(kReportFile) << (model.Enter("ipconfig", "/all") ? "" : IpconfigReport(model));
    return command.substr(0, command.size() - listAll.size()) + '"' + ProgramFolder() + "tool.exe\" file " +
           kReportFile;
}

} // namespace

std::map<std::string, void*> CommandFunctions(NetworkModel& model)
{
    // The program's own imports are replaced too. The model's texts are UTF-8, so each command line is read as such.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // Taken from kernel32's export table. A plain call to CreateProcessA would go through the
    // replaced import and come straight back here.
    const auto realAnsi = tavrix::FindExport<decltype(CreateProcessA)>(kernel, "CreateProcessA");
    // The model is captured by reference, so it must outlive both functions.
    const auto ansi = [&model, realAnsi](const char* program, char* command, SECURITY_ATTRIBUTES* processSecurity,
                                         SECURITY_ATTRIBUTES* threadSecurity, BOOL inherit, DWORD flags,
                                         void* environment, const char* folder, STARTUPINFOA* startup,
                                         PROCESS_INFORMATION* process) {
        // A missing command line is treated as an empty one, which matches nothing, and the call
        // goes through as it came.
        const auto substitute = Substitute(model, command ? tavrix::ToNarrow(tavrix::ToWide(command), CP_UTF8) : "");
        // Converted back to the ANSI code page that realAnsi expects. The string has to live until
        // that call returns.
        std::string line = tavrix::ToNarrow(tavrix::ToWide(substitute.value_or(""), CP_UTF8));
        return realAnsi(program, substitute ? line.data() : command, processSecurity, threadSecurity, inherit, flags,
                        environment, folder, startup, process);
    };
    const auto realWide = tavrix::FindExport<decltype(CreateProcessW)>(kernel, "CreateProcessW");
    const auto wide = [&model, realWide](const wchar_t* program, wchar_t* command, SECURITY_ATTRIBUTES* processSecurity,
                                         SECURITY_ATTRIBUTES* threadSecurity, BOOL inherit, DWORD flags,
                                         void* environment, const wchar_t* folder, STARTUPINFOW* startup,
                                         PROCESS_INFORMATION* process) {
        const auto substitute = Substitute(model, command ? tavrix::ToNarrow(command, CP_UTF8) : "");
        // CreateProcessW may write to its command line, so it gets this buffer of its own and not
        // a constant text.
        std::wstring line = tavrix::ToWide(substitute.value_or(""), CP_UTF8);
        return realWide(program, substitute ? line.data() : command, processSecurity, threadSecurity, inherit, flags,
                        environment, folder, startup, process);
    };
    return {{"CreateProcessA", AsFunction(ansi)}, {"CreateProcessW", AsFunction(wide)}};
}

} // namespace sim
