#include "tests/support/release_dll.h"

#include "base/win32.h"

namespace tavrix {

std::string ReleaseDllPath()
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string path = program;
    return path.substr(0, path.rfind("\\checked\\bin\\")) + "\\release\\bin\\TavrixIhv.dll";
}

} // namespace tavrix
