#pragma once

#include "processor/UiLanguage.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace sibilo
{
// The saved state: JUCE's binary wrapper ("VC2!", a little-endian length, the XML
// text, a zero byte) around the parameter tree plus the interface language.
namespace StatePersistence
{
inline constexpr const char* stateType = "VestralSibiloState";
inline constexpr const char* languageAttribute = "uiLanguage";

// Reads the XML out of a saved block without ever reading past it, in time
// proportional to its length: nothing for a block that is too short, carries another
// magic number or a length of 0 or less, or whose text is not a well-formed element.
// Invalid UTF-8 becomes U+FFFD; documents with a DTD, too deeply nested or larger than
// any state this plug-in writes are refused.
std::unique_ptr<juce::XmlElement> unwrapStateXml (const void* data, int64_t sizeInBytes);

// Brings a loaded tree of an earlier version up to date: adds missing band gains and
// later parameters with fixed values, drops band gains beyond 128, clamps the band count.
void migrateState (juce::ValueTree& tree);

// A saved state read for loading: the parameter tree brought up to date and the
// interface language it names.
struct LoadedState
{
    juce::ValueTree tree;
    UiLanguage language = UiLanguage::english;
};

// Everything loading does before the parameters take the values: the XML read out of
// the block, its root checked (in any letter case), the tree migrated, the language
// decoded. Nothing for a block that is not a state of this plug-in.
std::optional<LoadedState> readState (const void* data, int64_t sizeInBytes);

// The decimal integer at the start of text: leading white space skipped, an optional
// sign, digits up to the first other character; 0 if there are none. Saturates
// instead of overflowing.
int64_t leadingInteger (const juce::String& text);
} // namespace StatePersistence
} // namespace sibilo
