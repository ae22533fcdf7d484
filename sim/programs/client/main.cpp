// Sends one request to the running service and prints the reply block in hexadecimal.

#include "sim/client.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: client SLOT MAC CODE [HEXADECIMAL DATA]\n", stderr);
        return EXIT_FAILURE;
    }
    sim::Client client(std::atoi(argv[1]));
    const sim::Reply reply = client.Send(sim::Bytes::FromHex(argv[2]).MacAt(0), std::atoi(argv[3]),
                                         sim::Bytes::FromHex(argc > 4 ? argv[4] : ""));
    std::puts(reply.block.Hex().c_str());
    return reply.Answered() ? EXIT_SUCCESS : EXIT_FAILURE;
}
