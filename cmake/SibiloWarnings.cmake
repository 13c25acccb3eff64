# Warnings apply to our own sources only; JUCE's module sources compiled into
# the same targets keep the framework's own settings.
set(SIBILO_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)

# Engine arithmetic must not be contracted into fused multiply-adds: results are
# compared bit for bit across builds.
set(SIBILO_ENGINE_FLAGS -ffp-contract=off)

function(sibilo_add_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${SIBILO_WARNING_FLAGS}")
endfunction()
