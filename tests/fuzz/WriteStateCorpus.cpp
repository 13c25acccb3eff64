// Writes the state fuzzer's seed corpus: states made by the processor itself.
//
//   sibilo_state_corpus DIR

#include "support/StateCorpus.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Saves each entry of seedStates() under its own name in DIR, replacing a file already there. The
// first failed write ends the run with 1, so earlier files stay.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: sibilo_state_corpus DIR\n";
        return 2;
    }
    // Lives until main returns, so JUCE's message manager exists while seedStates() runs.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "sibilo_state_corpus: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& [name, state] : sibilo::testing::seedStates())
        if (! folder.getChildFile (name).replaceWithData (state.getData(), state.getSize()))
        {
            std::cerr << "sibilo_state_corpus: cannot write " << name << "\n";
            return 1;
        }
    return 0;
}
