#pragma once

#include <juce_graphics/juce_graphics.h>

namespace sibilo
{
// The two faces the interface is designed with.
inline constexpr const char* latinFaceName = "Helvetica";
inline constexpr const char* cjkFaceName = "PingFang SC";

// The font of every editor text, in the regular style: the CJK face for texts of a
// Chinese or Japanese interface (callers say which texts are), the Latin face for
// everything else, digits, units and product data included. Where a face lacks a
// character (Latin text in a CJK face, CJK text in JUCE's controls) it comes from the
// other face.
juce::Font editorFont (bool cjkFace, float height);

// The installed face that draws a named face: the face itself where it exists, else
// the closest installed substitute (a metric twin of the Latin face where there is
// one, a CJK face for the CJK face), else the name as it is.
juce::String installedFaceFor (const juce::String& faceName);

// Lets every text drawn by JUCE in this process show Chinese and Japanese: sets JUCE's
// fallback typeface to the installed CJK face, and makes the default sans-serif face
// (popup menus and other default fonts) the Latin face with CJK characters from the
// CJK face. Needed where the system does no glyph substitution of its own (Linux).
void installEditorTypefaces();
} // namespace sibilo
