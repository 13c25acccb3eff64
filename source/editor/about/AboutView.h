#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace sibilo
{
// The About view: a panel over the whole window with the product lettering, version
// data, credits with the author link, a notice and the two logos. It lights the close
// box and the link under the pointer, opens the author's page on a still click on the
// link, and asks the editor to close it from the close box. Its coordinates are the
// editor's: it always covers the whole window.
class AboutView : public juce::Component
{
public:
    AboutView();

    // The editor's language index as stored (any value; unknown ones read as English).
    void setLanguage (int languageIndex);

    // Forgets hover and press, as when the view opens or closes.
    void resetPointer();

    bool isLinkHovered() const noexcept { return linkHovered; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Opens the author's page; tests replace it so that no browser starts.
    std::function<void (const juce::URL&)> openWebPage;
    // A click in the close box.
    std::function<void()> onClose;

private:
    juce::String authorName() const;
    juce::Point<float> linkSize() const;
    juce::Rectangle<float> linkArea() const;
    bool languageFace() const noexcept;
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                      bool inLanguageFace, uint32_t colour, juce::Justification justification) const;
    void drawParagraph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height) const;

    juce::Path wordmark;
    std::unique_ptr<juce::Drawable> makerLogo, labelLogo;
    int language = 0;

    juce::Point<float> pressPoint;
    bool linkPressed = false;
    bool linkHovered = false;
    bool closeHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutView)
};
} // namespace sibilo
