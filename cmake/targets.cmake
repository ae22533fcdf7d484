# Sources are found by folder, so adding a file takes no change here.

function(find_sources result)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARGN})
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

set(empty_source "${PROJECT_BINARY_DIR}/empty.cpp")
file(CONFIGURE OUTPUT "${empty_source}" CONTENT "")

# A target that only owns a precompiled header.
function(add_precompiled_header name)
    add_library(${name} STATIC "${empty_source}")
    target_precompile_headers(${name} PRIVATE <base/win32.h> <algorithm> <array> <atomic> <chrono> <cstdint> <cstring>
        <deque> <functional> <map> <memory> <optional> <set> <span> <string> <string_view> <utility> <vector> ${ARGN})
endfunction()

add_precompiled_header(common_pch)

# add_archive(NAME SOURCES file... [USES library...])
function(add_archive name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
    add_library(${name} STATIC ${arg_SOURCES} "${empty_source}")
    target_link_libraries(${name} PUBLIC ${arg_USES})
    target_precompile_headers(${name} REUSE_FROM common_pch)
endfunction()

# add_dll(NAME file...): bin/NAME.dll. A .def among the files names its exports.
function(add_dll name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES PREFIX "" DEFINE_SYMBOL "")
    target_precompile_headers(${name} REUSE_FROM common_pch)
endfunction()
