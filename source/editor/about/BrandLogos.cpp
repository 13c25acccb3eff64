/*
 * Turns the two embedded SVG logos into drawables; both go through parseLogo(), which gives null
 * instead of failing, so callers must check the result.
 */
#include "editor/about/BrandLogos.h"

#include <OrvaneBrandData.h>

namespace sibilo
{
std::unique_ptr<juce::Drawable> parseLogo (const char* data, int sizeInBytes)
{
    // A first byte of zero counts as no data, even when the size is positive.
    if (data == nullptr || sizeInBytes <= 0 || data[0] == 0)
        return {};

    const auto text = juce::String::fromUTF8 (data, sizeInBytes);
    if (auto document = juce::XmlDocument::parse (text))
        return juce::Drawable::createFromSVG (*document);
    return {};
}

std::unique_ptr<juce::Drawable> makerLogoDrawable()
{
    return parseLogo (OrvaneBrandData::orvanebrumelith_svg, OrvaneBrandData::orvanebrumelith_svgSize);
}

std::unique_ptr<juce::Drawable> labelLogoDrawable()
{
    return parseLogo (OrvaneBrandData::vestrallabs_svg, OrvaneBrandData::vestrallabs_svgSize);
}
} // namespace sibilo
