# What scripts/setup has put into the user's cache; the folders' names are those of scripts/common.sh.
if("$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(cache "$ENV{HOME}/.cache/tavrix")
else()
    set(cache "$ENV{XDG_CACHE_HOME}/tavrix")
endif()

function(import_from_cache name folder)
    if(NOT EXISTS "${cache}/${folder}")
        message(FATAL_ERROR "${cache}/${folder} is missing; run scripts/setup")
    endif()
    add_library(${name} STATIC IMPORTED)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${cache}/${folder}/lib/lib${name}.a")
    target_link_libraries(${name} INTERFACE ${ARGN})
    # For every target alike, because they share precompiled headers.
    include_directories(SYSTEM "${cache}/${folder}/include")
endfunction()

# Only those that a module calls end up in its import table.
add_library(windows INTERFACE)
target_link_libraries(windows INTERFACE advapi32 bcrypt crypt32 iphlpapi ole32 oleaut32 psapi rpcrt4 secur32 setupapi
    shell32 shlwapi user32 userenv uuid version wbemuuid wintrust wlanapi ws2_32 wtsapi32)

import_from_cache(crypto libcrypto-1 windows)
import_from_cache(gtest googletest-1)
import_from_cache(gmock googletest-1 gtest)
