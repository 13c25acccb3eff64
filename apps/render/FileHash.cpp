/*
 * Hashes a file in 64 KiB pieces, so memory use does not grow with its length, and throws on a
 * failed read rather than returning the hash of a part.
 */
#include "render/FileHash.h"

#include "render/Sha256.h"

#include <stdexcept>
#include <vector>

namespace sibilo::render
{
juce::String sha256OfFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        throw std::runtime_error ("cannot read \"" + file.getFullPathName().toStdString()
                                  + "\" to hash it: " + in.getStatus().getErrorMessage().toStdString());
    Sha256 hash;
    std::vector<char> piece (1 << 16);
    for (;;)
    {
        const auto read = in.read (piece.data(), (int) piece.size());
        // Negative is an error and 0 is the end; an empty file gives the hash of no bytes.
        if (read < 0)
            throw std::runtime_error ("cannot read \"" + file.getFullPathName().toStdString() + "\" to hash it");
        if (read == 0)
            break;
        hash.add (piece.data(), (size_t) read);
    }
    return juce::String (hash.finishHex());
}
} // namespace sibilo::render
