#include "editor/SibiloEditor.h"

#include "processor/SibiloProcessor.h"

namespace sibilo
{
SibiloEditor::SibiloEditor (SibiloProcessor& p)
    : juce::AudioProcessorEditor (p),
      owner (p)
{
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

SibiloEditor::~SibiloEditor() = default;

void SibiloEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF1C2023));
    g.setColour (juce::Colour (0xFFC1C9C9));
    g.setFont (juce::Font (28.0f));
    g.drawText (owner.getName(), getLocalBounds().removeFromTop (80), juce::Justification::centred);
}

void SibiloEditor::resized() {}
} // namespace sibilo
