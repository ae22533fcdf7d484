#pragma once

// The Windows headers, in the one order in which they work together. The heavier COM headers stay with their users.

// Windows 7: later versions lengthen records that the service hands over.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <wlanapi.h>
#include <wlanihvtypes.h>
#include <objbase.h>
#include <oleauto.h>
// clang-format on
