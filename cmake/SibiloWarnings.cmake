# Warnings apply to our own sources only; JUCE's module sources compiled into the
# same targets are kept quiet (see sibilo_keep_framework_sources_apart).
set(SIBILO_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter)

# Engine arithmetic must not be contracted into fused multiply-adds: results are
# compared bit for bit across builds.
set(SIBILO_ENGINE_FLAGS -ffp-contract=off)
