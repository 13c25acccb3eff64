#include "render/FileHash.h"

#include <juce_cryptography/juce_cryptography.h>

#include <stdexcept>

namespace sibilo::render
{
juce::String sha256OfFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        throw std::runtime_error ("cannot read \"" + file.getFullPathName().toStdString()
                                  + "\" to hash it: " + in.getStatus().getErrorMessage().toStdString());
    return juce::SHA256 (in).toHexString();
}
} // namespace sibilo::render
