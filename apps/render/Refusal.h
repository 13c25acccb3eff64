#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <string>

namespace sibilo::render
{
// A request the renderer turns down because of what the user asked for (a bad
// option, a file it cannot use), as opposed to something failing on the way.
// The message says why, in words meant for the user.
struct Refusal : std::runtime_error
{
    using std::runtime_error::runtime_error;
    explicit Refusal (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};

[[noreturn]] inline void refuse (const juce::String& message)
{
    throw Refusal (message);
}

// A file's full path in double quotes, as every message names a file.
inline std::string quoted (const juce::File& file)
{
    std::string text (1, '"');
    text += file.getFullPathName().toStdString();
    text += '"';
    return text;
}
} // namespace sibilo::render
