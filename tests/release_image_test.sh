#!/bin/bash
# Checks the image that ships: its exports, imports, protections, version resource and size.
set -euo pipefail
dll=$1
headers=$(x86_64-w64-mingw32-objdump -p "$dll")
status=0

expect() {
    local what=$1
    shift
    "$@" || { echo "FAILED: $what" && status=1; }
}
has() { grep -Eq "$1" <<<"$headers"; }
holds_text() { grep -q "$2" <(x86_64-w64-mingw32-strings -e "$1" "$dll"); }

exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' <<<"$headers" | sort | xargs)
expect "exactly the three entry points are exported, not: $exports" \
    test "$exports" = "Dot11ExtIhvGetVersionInfo Dot11ExtIhvInitService Dot11ExtIhvInitVirtualStation"

# Not iphlpapi: it is bound at run time, so that the DLL loads where it lacks some functions.
windows=" advapi32 bcrypt cfgmgr32 crypt32 kernel32 msvcrt ntdll ole32 oleaut32 psapi rpcrt4 secur32 setupapi
    shell32 shlwapi user32 userenv version wintrust wlanapi ws2_32 wtsapi32 gdi32 "
for import in $(sed -n 's/^\s*DLL Name: //p' <<<"${headers}" | tr '[:upper:]' '[:lower:]'); do
    expect "$import is one of Windows' own libraries" grep -qwF "${import%.dll}" <<<"$windows"
done

expect "the image is x64" has 'file format pei-x86-64'
expect "ASLR is on" has '^\s+DYNAMIC_BASE$'
expect "ASLR uses the whole address space" has '^\s+HIGH_ENTROPY_VA$'
expect "DEP is on" has '^\s+NX_COMPAT$'
expect "the symbols are stripped" has '^\s+symbols stripped$'
expect "the stack protector is linked in" holds_text s 'stack smashing detected'
expect "there is a version resource" holds_text l VS_VERSION_INFO
expect "the image is under 6 MB" test "$(stat -c %s "$dll")" -lt 6000000
exit $status
