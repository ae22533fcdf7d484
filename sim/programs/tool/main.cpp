// A child process that does as its arguments say, in order:
//     out TEXT, err TEXT   write to standard output or standard error
//     file PATH            write the file to standard output
//     sleep MS, wait NAME  pause for a time, or until the named event is set
//     pulse NAME           set the event NAME_AWAITED, and end with code 1 unless NAME is then pulsed
//     exit CODE

#include "sim/handle.h"
#include "sim/wait.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

void Write(DWORD stream, const std::string& text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A pulse reaches only those who are waiting, so the word that this process does is given in the same step.
bool AwaitPulse(const std::string& name)
{
    const sim::Handle event(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    const sim::Handle awaited(CreateEventA(nullptr, TRUE, FALSE, (name + "_AWAITED").c_str()));
    return SignalObjectAndWait(awaited.get(), event.get(), sim::kPatienceMs, FALSE) == WAIT_OBJECT_0;
}

} // namespace

int main(int count, char** arguments)
{
    for (int i = 1; i + 1 < count; i += 2) {
        const std::string step = arguments[i];
        const std::string value = arguments[i + 1];
        if (step == "out")
            Write(STD_OUTPUT_HANDLE, value);
        else if (step == "err")
            Write(STD_ERROR_HANDLE, value);
        else if (step == "file")
            Write(STD_OUTPUT_HANDLE, Contents(value));
        else if (step == "sleep")
            Sleep(std::stoul(value));
        else if (step == "wait")
            WaitForSingleObject(sim::Handle(OpenEventA(SYNCHRONIZE, FALSE, value.c_str())).get(), sim::kPatienceMs);
        else if (step == "pulse" && !AwaitPulse(value))
            return 1;
        else if (step == "exit")
            return std::stoi(value);
    }
    return 0;
}
