#include "base/identity.h"

#include "base/win32.h"

#include <lmcons.h>

#include "base/text.h"

namespace tavrix {
namespace {

std::optional<std::string> QueryName(BOOL(WINAPI* query)(char* name, DWORD* size))
{
    char name[2 * UNLEN + 1] = {}; // A character may take two bytes.
    DWORD size = sizeof(name);
    if (!query(name, &size))
        return std::nullopt;
    return std::string(TextOf(name));
}

} // namespace

std::optional<std::string> LocalComputerName()
{
    return QueryName(GetComputerNameA);
}

std::optional<std::string> CallingUserName()
{
    return QueryName(GetUserNameA);
}

} // namespace tavrix
