#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace sibilo::stress
{
// A hosted plug-in's editor on the desktop, as a host shows it: created on the
// message thread, put in a window of its own, and deleted with the window.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& plugin);
    ~EditorWindow();

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    juce::AudioProcessorEditor* editor() const { return content.get(); }

private:
    juce::Component window;
    std::unique_ptr<juce::AudioProcessorEditor> content;
};
} // namespace sibilo::stress
