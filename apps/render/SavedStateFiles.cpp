#include "render/SavedStateFiles.h"

#include "render/AudioFiles.h"
#include "render/Refusal.h"

namespace sibilo::render
{
namespace
{
std::string quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName().toStdString() + "\"";
}
} // namespace

juce::MemoryBlock readSavedState (const juce::File& fileOrFolder)
{
    // A saved state is a few kilobytes; the processor refuses anything near this size anyway.
    constexpr juce::int64 largestState = 16 << 20;

    juce::MemoryBlock data;
    if (! fileOrFolder.existsAsFile() || fileOrFolder.getSize() > largestState || ! fileOrFolder.loadFileAsData (data))
        throw Refusal ("cannot read the state file " + quoted (fileOrFolder));
    return savedStateFromBytes (data, quoted (fileOrFolder));
}

juce::MemoryBlock savedStateFromBytes (const juce::MemoryBlock& bytes, const juce::String&)
{
    return bytes;
}

void writeSavedState (const juce::MemoryBlock& state, const juce::File& target)
{
    replaceFileAtomically (target, state.getData(), state.getSize());
}
} // namespace sibilo::render
