// Runs the DLL in the simulated machine and tells what happens.

#include "sim/programs/demo/scene.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace sim {
namespace {

// A title to print and the function that plays the scene on a fresh machine.
struct Scene {
    const char* title;
    void (*show)(Machine&);
};

constexpr Scene kScenes[] = {
    {"Windows loads the extension, announces an adapter and shuts down", ShowStartAndStop},
    {"A program lists the adapters and changes the policies", ShowClients},
    {"A profile is built and validated, and a connection through 802.1X ends in an open port", ShowConnection},
    {"A scan is shown as a table, and a driver event reaches another process", ShowScanAndEvents},
    {"A setting reaches the driver and the registry", ShowSettings},
    {"A voice stream is requested, admitted and deleted", ShowVoiceStream},
    {"A virtual station finds its peers and negotiates a group", ShowPeerToPeer},
    {"The access point serves a client and shares the Internet", ShowAccessPoint},
};

// Each scene gets its own machine, so nothing carries over, and a failure here does not keep the
// next scene from running.
bool Play(const Scene& scene)
{
    std::printf("\n%s\n", scene.title);
    try {
        Machine machine;
        scene.show(machine);
        // Unloaded before the violations are read, so that those made during unloading count too.
        // The first violation throws, and any after it are not printed.
        machine.Unload();
        for (const std::string& violation : machine.violations.All())
            Step(false, violation);
        return true;
    } catch (const std::exception& failure) {
        std::printf("  FAILED  %s\n", failure.what());
        return false;
    }
}

} // namespace

// The same sentence serves both outcomes: it is printed after "ok", or thrown and printed by Play
// after "FAILED".
void Step(bool wentAsTold, const std::string& account)
{
    if (!wentAsTold)
        throw std::runtime_error(account);
    std::printf("  ok  %s\n", account.c_str());
    // Keeps the last good step visible if the process dies in the next one.
    std::fflush(stdout);
}

void Detail(const std::string& text)
{
    std::printf("        %s\n", text.c_str());
}

} // namespace sim

int main()
{
    int failures = 0;
    // A failed scene adds 1, so two failures among the eight scenes give 2, and the exit code is
    // still EXIT_FAILURE.
    for (const sim::Scene& scene : sim::kScenes)
        failures += !sim::Play(scene);
    std::puts(failures ? "\nNot every scene went as it should." : "\nEvery scene went as it should.");
    return failures ? EXIT_FAILURE : EXIT_SUCCESS;
}
