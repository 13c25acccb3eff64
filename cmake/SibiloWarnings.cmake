# Warnings apply to our own sources only; JUCE's module sources compiled into
# the same targets keep the framework's own settings.
set(SIBILO_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)

# Engine arithmetic must not be contracted into fused multiply-adds: results are
# compared bit for bit across builds.
set(SIBILO_ENGINE_FLAGS -ffp-contract=off)

function(sibilo_add_sources target)
    cmake_parse_arguments(ARG "ENGINE" "" "" ${ARGN})
    target_sources(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
    set(flags ${SIBILO_WARNING_FLAGS})
    if(ARG_ENGINE)
        list(APPEND flags ${SIBILO_ENGINE_FLAGS})
    endif()
    set_source_files_properties(${ARG_UNPARSED_ARGUMENTS} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
