# The JUCE the build uses: Debian's juce-modules-source, by default through a copy of
# its modules with the fixes in cmake/juce-patches applied (each patch says what it
# mends). The copy is made at configure time, in the build tree, and again whenever
# a patch changes; nothing is downloaded. All targets (the plug-in formats, the
# Standalone, the tests and the tools) use the same modules.
option(SIBILO_PATCH_JUCE "Build against a patched copy of Debian's JUCE modules" ON)

find_file(SIBILO_JUCE_CONFIG JUCEConfig.cmake
    PATH_SUFFIXES lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5 lib/cmake/JUCE-7.0.5
    DOC "Debian's JUCEConfig.cmake (package juce-modules-source)")
if(NOT SIBILO_JUCE_CONFIG)
    message(FATAL_ERROR "JUCE 7.0.5 not found: install juce-modules-source (scripts/setup.sh)")
endif()

if(NOT SIBILO_PATCH_JUCE)
    include("${SIBILO_JUCE_CONFIG}")
    return()
endif()

get_filename_component(juce_config_dir "${SIBILO_JUCE_CONFIG}" DIRECTORY)
file(READ "${SIBILO_JUCE_CONFIG}" juce_config)
if(NOT juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
    message(FATAL_ERROR "${SIBILO_JUCE_CONFIG} does not name its modules folder")
endif()
set(debian_modules "${CMAKE_MATCH_1}")

find_program(SIBILO_PATCH_PROGRAM patch REQUIRED)
file(GLOB juce_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
list(SORT juce_patches)

set(patched_root "${CMAKE_BINARY_DIR}/juce-patched")
set(patched_modules "${patched_root}/modules")

# A fresh copy whenever the patches or Debian's sources change.
set(stamp_text "${debian_modules}")
foreach(patch_file IN LISTS juce_patches)
    file(SHA256 "${patch_file}" patch_hash)
    string(APPEND stamp_text "\n${patch_file} ${patch_hash}")
endforeach()
file(SHA256 "${debian_modules}/juce_core/juce_core.h" core_hash)
string(APPEND stamp_text "\n${core_hash}")
set(stamp_file "${patched_root}/applied.txt")
set(previous_stamp "")
if(EXISTS "${stamp_file}")
    file(READ "${stamp_file}" previous_stamp)
endif()

if(NOT previous_stamp STREQUAL stamp_text)
    message(STATUS "Copying JUCE's modules and applying ${CMAKE_CURRENT_LIST_DIR}/juce-patches")
    file(REMOVE_RECURSE "${patched_root}")
    file(MAKE_DIRECTORY "${patched_root}")
    file(COPY "${debian_modules}/" DESTINATION "${patched_modules}")
    foreach(patch_file IN LISTS juce_patches)
        execute_process(
            COMMAND "${SIBILO_PATCH_PROGRAM}" --batch --forward --strip=1 --no-backup-if-mismatch
                    --directory "${patched_modules}" --input "${patch_file}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE "${patched_root}")
            message(FATAL_ERROR "${patch_file} does not apply to ${debian_modules}:\n${patch_output}")
        endif()
    endforeach()
    file(WRITE "${stamp_file}" "${stamp_text}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_patches})

# Debian's own config, pointed at the patched copy of its modules.
string(REPLACE "${debian_modules}" "${patched_modules}" juce_config "${juce_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${juce_config_dir}" juce_config "${juce_config}")
file(WRITE "${patched_root}/JUCEConfig.cmake" "${juce_config}")
include("${patched_root}/JUCEConfig.cmake")
