#include "editor/look/EditorFont.h"

#include "editor/look/MixedScriptTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace sibilo
{
namespace
{
constexpr const char* regularStyle = "Regular";

// Faces that stand in for the design's, best first. Liberation Sans and Arimo have
// Helvetica's (through Arial's) advance widths, so texts fit where they were laid out.
constexpr std::initializer_list<const char*> latinSubstitutes { "Helvetica",  "Helvetica Neue", "Liberation Sans",
                                                                "Arimo",      "Nimbus Sans",    "Nimbus Sans L",
                                                                "DejaVu Sans" };
// JUCE 7 loads only single-face font files (.ttf, .otf), which rules out the
// collections (.ttc) most distributions ship their CJK faces in.
constexpr std::initializer_list<const char*> cjkSubstitutes { "PingFang SC",         "Noto Sans CJK SC",
                                                              "Noto Sans SC",        "Source Han Sans SC",
                                                              "Droid Sans Fallback", "WenQuanYi Micro Hei",
                                                              "Noto Sans CJK JP" };

juce::String firstInstalled (std::initializer_list<const char*> candidates, const juce::StringArray& installed)
{
    for (const auto* name : candidates)
        if (installed.contains (name))
            return name;
    return {};
}

struct EditorTypefaces
{
    EditorTypefaces()
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        latinName = firstInstalled (latinSubstitutes, installed);
        cjkName = firstInstalled (cjkSubstitutes, installed);

#if ! (JUCE_MAC || JUCE_IOS) // macOS substitutes missing glyphs itself
        if (latinName.isNotEmpty() && cjkName.isNotEmpty())
        {
            auto latin = juce::Font (latinName, regularStyle, 10.0f).getTypefacePtr();
            auto cjk = juce::Font (cjkName, regularStyle, 10.0f).getTypefacePtr();
            // The Latin-first face doubles as the default sans-serif face: named so that
            // a font rebuilt by name finds it again.
            latinFirst = new MixedScriptTypeface (juce::Font::getDefaultSansSerifFontName(), latin, cjk);
            cjkFirst = new MixedScriptTypeface (cjkName, cjk, latin);
        }
#endif
    }

    juce::String latinName, cjkName;
    juce::Typeface::Ptr latinFirst, cjkFirst;
};

const EditorTypefaces& editorTypefaces()
{
    static const EditorTypefaces faces;
    return faces;
}
} // namespace

juce::String installedFaceFor (const juce::String& faceName)
{
    const auto& faces = editorTypefaces();
    const auto& substitute = faceName == latinFaceName ? faces.latinName
                             : faceName == cjkFaceName ? faces.cjkName
                                                       : faceName;
    return substitute.isNotEmpty() ? substitute : faceName;
}

juce::Font editorFont (bool cjkFace, float height)
{
    const auto& faces = editorTypefaces();
    if (const auto& mixed = cjkFace ? faces.cjkFirst : faces.latinFirst; mixed != nullptr)
        return juce::Font (mixed).withHeight (height);
    return juce::Font (installedFaceFor (cjkFace ? cjkFaceName : latinFaceName), regularStyle, height);
}

void installEditorTypefaces()
{
#if ! (JUCE_MAC || JUCE_IOS)
    const auto& faces = editorTypefaces();
    if (faces.cjkName.isNotEmpty() && juce::Font::getFallbackFontName() != faces.cjkName)
    {
        juce::Font::setFallbackFontName (faces.cjkName);
        juce::Font::setFallbackFontStyle (regularStyle);
    }

    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    if (faces.latinFirst != nullptr && defaultLook.getTypefaceForFont (juce::Font()) != faces.latinFirst)
        defaultLook.setDefaultSansSerifTypeface (faces.latinFirst);
#endif
}
} // namespace sibilo
