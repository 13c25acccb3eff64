// Every parameter as a host sees it: its text and value agree both ways, a saved state
// restores every value to within one step, and the state read back after a restore is
// the state that was restored, byte for byte.

#include "HostedParameters.h"
#include "StressFixture.h"
#include "StressSignals.h"

#include <cmath>

using namespace sibilo::stress;

namespace
{
class Parameters : public FormatStress
{
protected:
    // A few blocks, so that the values set by the host reach the plug-in.
    void settle (StressPlugin& plugin)
    {
        audio.run ([&] {
            juce::AudioBuffer<float> buffer (2, 64);
            for (int b = 0; b < 4; ++b)
            {
                buffer.clear();
                plugin.process (buffer);
            }
        });
    }
};
} // namespace

// value -> text -> value -> text: the second text is the first, and the value read back
// from a text reads as that text again.
TEST_P (Parameters, TextAndValueRoundTrip)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = matchParameters (plugin->plugin());
    ASSERT_EQ (parameters.size(), 145u);

    int failures = 0;
    for (const auto& [parameter, spec] : parameters)
        for (const float v : { 0.0f, 0.1f, 0.25f, 0.5f, 0.625f, 0.9f, 1.0f })
        {
            const auto text = parameter->getText (v, 1024);
            const float back = parameter->getValueForText (text);
            const auto textAgain = parameter->getText (back, 1024);
            EXPECT_FALSE (text.isEmpty()) << spec->id;
            EXPECT_EQ (textAgain, text) << spec->id << " at " << v << " -> " << back;
            EXPECT_NEAR (parameter->getValueForText (textAgain), back, 1.0e-6f) << spec->id << " at " << v;
            failures += textAgain != text ? 1 : 0;
            if (failures > 10)
                return;
        }
}

TEST_P (Parameters, StateRestoresEveryValueAndReadsBackIdentically)
{
    auto source = load();
    ASSERT_NE (source, nullptr);
    source->prepare (48000.0, 64);
    auto parameters = matchParameters (source->plugin());
    ASSERT_EQ (parameters.size(), 145u);

    std::mt19937 random (11);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    for (const auto& p : parameters)
        source->setParameter (*p.parameter, anywhere (random));
    settle (*source);

    std::vector<double> saved;
    for (const auto& p : parameters)
        saved.push_back (plainValue (format(), *p.spec, p.parameter->getValue()));
    juce::MemoryBlock state;
    source->plugin().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto target = load();
    ASSERT_NE (target, nullptr);
    target->prepare (48000.0, 64);
    target->plugin().setStateInformation (state.getData(), (int) state.getSize());
    settle (*target);

    const auto restored = matchParameters (target->plugin());
    ASSERT_EQ (restored.size(), parameters.size());
    for (size_t i = 0; i < restored.size(); ++i)
    {
        const auto& spec = *restored[i].spec;
        ASSERT_EQ (&spec, parameters[i].spec);
        const double value = plainValue (format(), spec, restored[i].parameter->getValue());
        EXPECT_LE (std::abs (value - saved[i]), plainStep (spec) * 1.0001) << spec.id << ": saved " << saved[i];
    }

    juce::MemoryBlock readBack;
    target->plugin().getStateInformation (readBack);
    EXPECT_TRUE (readBack == state) << "the state read back after a restore differs from the one restored ("
                                    << readBack.getSize() << " and " << state.getSize() << " bytes)";
}

SIBILO_FOR_BOTH_FORMATS (Parameters);
