# The simulated machine: the library sim, a DLL for each folder of sim/standins, a program for each of sim/programs.
# Leaves the names of the DLLs and programs in machine_targets.

function(find_folders result parent)
    find_sources(files ${parent}/*)
    list(TRANSFORM files REPLACE "^.*/${parent}/" "")
    list(FILTER files INCLUDE REGEX "/.*(\\.cpp|CMakeLists\\.txt)$")
    list(TRANSFORM files REPLACE "/.*" "")
    list(REMOVE_DUPLICATES files)
    set(${result} ${files} PARENT_SCOPE)
endfunction()

# add_standin(NAME file...): also for a stand-in whose folder has a CMakeLists.txt of its own.
function(add_standin name)
    # A target named like one of Windows' import libraries would be linked in its place.
    add_dll(standin_${name} ${ARGN} "${PROJECT_SOURCE_DIR}/sim/standins/no_exception_handler.cpp")
    set_target_properties(standin_${name} PROPERTIES OUTPUT_NAME ${name})
    target_include_directories(standin_${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(standin_${name} PRIVATE base)
endfunction()

find_sources(sources sim/*.cpp)
list(FILTER sources EXCLUDE REGEX "/sim/(standins|programs)/")
add_archive(sim SOURCES ${sources} USES base)
target_include_directories(sim PUBLIC "${PROJECT_SOURCE_DIR}")

set(machine_targets TavrixIhv)

find_folders(standins sim/standins)
foreach(name IN LISTS standins)
    set(folder sim/standins/${name})
    if(EXISTS "${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt")
        add_subdirectory(${folder})
        get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
        list(APPEND machine_targets ${targets})
    else()
        find_sources(sources ${folder}/*.cpp ${folder}/*.def)
        add_standin(${name} ${sources})
        list(APPEND machine_targets standin_${name})
    endif()
endforeach()

set(libraries ${machine_targets})
find_folders(programs sim/programs)
foreach(name IN LISTS programs)
    find_sources(sources sim/programs/${name}/*.cpp)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE sim)
    target_precompile_headers(${name} REUSE_FROM common_pch)
    add_dependencies(${name} ${libraries})
    list(APPEND machine_targets ${name})
endforeach()

# The profile guard cannot be reached from outside the DLL, so the benchmark links its code.
target_link_libraries(bench PRIVATE adapters)
