#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sibilo
{
class SibiloProcessor;

// The plug-in's fixed-size window.
class SibiloEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 960;
    static constexpr int editorHeight = 566;

    explicit SibiloEditor (SibiloProcessor& p);
    ~SibiloEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    SibiloProcessor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SibiloEditor)
};
} // namespace sibilo
