# Each of our sources that includes the framework's processor and GUI headers spends
# some five seconds on them alone, whatever it holds; compiled together a few at a time
# (a unity build), a target's sources pay that once per batch. Our engine is not built
# this way (its arithmetic is compared bit for bit and its files are light), nor are
# the framework's own module sources, which set things up before their headers.
function(sibilo_compile_in_batches target batch_size)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size}
                                               UNITY_BUILD_MODE BATCH)
    # In a batch GCC sees each included source as a header, and warns that a type using
    # one of its anonymous-namespace types (a test fixture) could differ between files
    # that include it; a batch is compiled once, so it cannot.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# The framework's module sources compiled into targets of this directory stay apart,
# and quiet: our warning flags are not for them.
function(sibilo_keep_framework_sources_apart)
    file(GLOB module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
    set_source_files_properties(${module_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON COMPILE_OPTIONS -w)
endfunction()
