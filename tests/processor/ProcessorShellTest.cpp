/*
 * Checks what the processor tells a host apart from its sound: its fixed answers, the bus layouts
 * it takes, what it does with MIDI, and its editor. Each test works on a processor of its own, and
 * only the MIDI test prepares it for playing.
 */
#include "editor/SibiloEditor.h"
#include "processor/SibiloProcessor.h"

#include <gtest/gtest.h>

using namespace sibilo;

TEST (ProcessorShell, AnswersTheHostsQuestions)
{
    SibiloProcessor p;
    EXPECT_EQ (p.getName(), "Vestral Sibilo");
    EXPECT_EQ (p.getTailLengthSeconds(), 60.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // An index past the single program still gets the same name.
    EXPECT_EQ (p.getProgramName (7), "Default");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());

    EXPECT_EQ (p.getBypassParameter(), p.parameters.getParameter ("bypass"));
    // Ties the bypass parameter to its place in the host order as well as to its ID.
    EXPECT_EQ (p.getBypassParameter(), p.getParameters()[8]);

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Noise");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorShell, AcceptsExactlyThreeLayouts)
{
    SibiloProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Input and output must match as mono or stereo, or go from mono to stereo. Stereo to mono is
    // refused, and so is a disabled input, even with an output that is otherwise fine.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::createLCR(), false },
        { Set::mono(), Set::createLCR(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorShell, DiscardsMidi)
{
    SibiloProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 10);

    p.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());

    // The first call emptied the buffer, so a new event is needed to show that the bypassed path
    // discards MIDI too.
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 0.8f), 3);
    p.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (ProcessorShell, EditorHasItsFixedSize)
{
    SibiloProcessor p;
    // createEditor() hands ownership to the caller. Declared after the processor, the editor is
    // destroyed first, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (dynamic_cast<SibiloEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 566);
}
