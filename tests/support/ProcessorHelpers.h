#pragma once

#include "processor/SibiloProcessor.h"

namespace sibilo::testing
{
// Sets a parameter of a processor by its plain value, as the host would.
inline void setParameter (SibiloProcessor& p, const juce::String& id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace sibilo::testing
