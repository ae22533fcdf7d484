/*
 * Plays a WPA2 enterprise connection from the building of its profile to the disconnection, with a
 * session plug-in that takes part in the key exchange. ShowProfile checks the network's profile,
 * Associate brings the link up, and ShowKeyExchange follows post-association until the port opens.
 * The network, the adapter and the plug-in are passed along, so the steps work only in this order.
 */
#include "sim/programs/demo/scene.h"

#include "sim/connection.h"

namespace sim {
namespace {

void ShowProfile(Service& service, Adapter& adapter, const Network& network)
{
    const std::wstring& section = *network.profile.security;
    Step(service.ValidateProfile(adapter, network).result == ERROR_SUCCESS,
         "A program has the DLL build a WPA2 profile's two sections, and Windows has them validated");
    // Shows the first 100 characters; the section must be at least that long.
    Detail(std::string(section.begin(), section.begin() + 100) + "...");

    // A copy, so that the capability match below and the later connection still use the intact
    // profile.
    Network altered = network;
    wchar_t& digit = altered.profile.security->at(section.size() / 2);
    // Always yields a different digit: 0 becomes 1, and anything else, such as 7, becomes 0.
    digit = digit == L'0' ? L'1' : L'0';
    Step(service.ValidateProfile(adapter, altered).result == ERROR_INVALID_DATA,
         "With one digit changed the profile is refused");

    const Outcome match = service.PerformCapabilityMatch(adapter, network);
    Step(match.result == ERROR_SUCCESS && match.reason == 0, "The network \"" + network.ssid + "\" suits the profile");
}

void ShowKeyExchange(Service& service, Adapter& adapter, Plugin& session)
{
    // The script has to be in place before post-association, since that call starts the
    // supplicant.
    service.ScriptSupplicant(OneXResult{}, 1);
    const Outcome step = service.PerformPostAssociate(adapter);
    Step(step.result == ERROR_SUCCESS && service.Calls(Api::StartOneX).size() == 1,
         "Post-association finds the port closed and starts Windows' 802.1X supplicant");

    // The key frame comes in ahead of the identity request, at a time when the plug-in has no keys
    // yet. The DLL must keep it, and the frame event below shows that it was not lost.
    service.ReceivePacket(adapter, KeyFrame());
    service.ReceivePacket(adapter, IdentityRequestFrame());
    const auto keys = session.WaitForEvent(kKeysEvent);
    // A default result like the one given to the script, so it holds the plain keys to expect. In
    // the event they start at byte 16, the send key before the receive key.
    const OneXResult made;
    Step(keys && keys->data.From(16) == Bytes(made.sendKey).Add(made.receiveKey),
         "The supplicant authenticates; its protected keys reach the plug-in decrypted");
    const auto frame = session.WaitForEvent(kFrameEvent);
    Step(frame && frame->data == KeyFrame(), "A key frame that overtook the supplicant follows them");

    // Sending the answer must not complete post-association; that waits for the plug-in's own
    // result, indicated next.
    Step(session.Send(adapter.mac, KeyFrame(2)) == S_OK && service.Completions(step).empty(),
         "The plug-in answers it; the port is still closed");
    session.IndicateResult(adapter.mac, kExchangeSucceeded);
    const auto completion = service.WaitForCompletion(step);
    Step(completion && completion->result == ERROR_SUCCESS, "The plug-in reports success, and the port is open");
    Detail(Format("peer %s, result %lu, reason %lu", ToText(completion->peer).c_str(), completion->result,
                  completion->reason));
}

} // namespace

void ShowConnection(Machine& machine)
{
    // Installed before the start, because the DLL loads its plug-ins while it starts.
    Plugin& session = InstallPlugin(machine, kSessionPlugin);
    Step(machine.Start() == ERROR_SUCCESS && session.IsLoaded(),
         "The service starts the DLL, which checks the session plug-in's signature and loads it");
    Adapter& adapter = machine.AddAdapter();
    const Network network = EnterpriseNetwork(machine.service, adapter);
    ShowProfile(machine.service, adapter, network);

    Step(Associate(machine, adapter, network) && session.Calls(Plugin::kStart).size() == 1,
         "Pre-association sets the algorithms and starts the plug-in, and the link comes up");
    ShowKeyExchange(machine.service, adapter, session);

    Disconnect(machine, adapter);
    Step(session.Calls(Plugin::kStop).size() == 1, "Windows disconnects, and the plug-in is stopped");
}

} // namespace sim
