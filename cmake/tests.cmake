# Each tests/<folder>/<topic>_test.cpp is one program and one test, named <folder>_<topic>_test. The other sources
# under tests/ form one library that all of them link.

# The folders of src/ that a file includes, itself or through files of tests/. A test links no others, so one that
# goes through the DLL's outside is not linked again when the DLL's inside changes.
function(find_included_layers result file)
    set(found "")
    set(pending "${file}")
    set(seen "")
    while(pending)
        list(POP_FRONT pending file)
        if(file IN_LIST seen OR NOT EXISTS "${file}")
            continue()
        endif()
        list(APPEND seen "${file}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
        file(STRINGS "${file}" includes REGEX "^#include \"")
        foreach(include IN LISTS includes)
            if(include MATCHES "\"(tests/.*)\\.h\"")
                set(stem "${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}")
                list(APPEND pending "${stem}.h" "${stem}.cpp")
            elseif(include MATCHES "\"([a-z]+)/" AND CMAKE_MATCH_1 IN_LIST layers)
                list(APPEND found ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES found)
    set(${result} ${found} PARENT_SCOPE)
endfunction()

add_precompiled_header(test_pch <condition_variable> <mutex> <thread> <gmock/gmock.h> <gtest/gtest.h>)

find_sources(support tests/*.cpp)
set(tests ${support})
list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
list(FILTER support EXCLUDE REGEX "_test\\.cpp$")

add_library(test_support STATIC ${support})
target_link_libraries(test_support PUBLIC sim gmock)
target_precompile_headers(test_support REUSE_FROM test_pch)

foreach(source IN LISTS tests)
    file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}/tests" "${source}")
    string(REGEX REPLACE "\\.cpp$" "" name "${name}")
    string(REPLACE "/" "_" name "${name}")
    find_included_layers(included "${source}")

    add_executable(${name} "${source}")
    target_link_libraries(${name} PRIVATE test_support ${included})
    target_precompile_headers(${name} REUSE_FROM test_pch)
    add_dependencies(${name} ${machine_targets})
    add_test(NAME ${name} COMMAND ${name})
    # Beyond the program's own limit in scripts/run-in-wine, in case what ends it hangs.
    set_tests_properties(${name} PROPERTIES TIMEOUT 400)
endforeach()

add_test(NAME release_image_test
    COMMAND "${PROJECT_SOURCE_DIR}/tests/release_image_test.sh" "${PROJECT_BINARY_DIR}/../release/bin/TavrixIhv.dll")
