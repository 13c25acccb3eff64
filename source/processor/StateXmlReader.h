#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace sibilo
{
// Reads the XML text of a saved state: elements with attributes, nested at most
// `maximumNesting` deep, with the XML declaration, processing instructions, comments,
// character data and text between them skipped. Every step moves forward through
// the text, so it finishes on any input, in time proportional to its length (the
// framework's own parser spins forever on some damaged texts). Anything else, a
// document type declaration among them, and any unclosed or mismatched element make
// it return nothing.
std::unique_ptr<juce::XmlElement> readStateXml (const juce::String& text, int maximumNesting);
} // namespace sibilo
