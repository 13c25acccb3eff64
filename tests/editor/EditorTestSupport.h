#pragma once

#include "editor/SibiloEditor.h"
#include "editor/about/AboutView.h"
#include "processor/SibiloProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <map>
#include <memory>

namespace sibilo::testing
{
// The first component with this ID anywhere below root.
template <typename ComponentType = juce::Component>
ComponentType* find (juce::Component& root, const juce::String& id)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            if (auto* typed = dynamic_cast<ComponentType*> (child))
                return typed;
        if (auto* found = find<ComponentType> (*child, id))
            return found;
    }
    return nullptr;
}

inline AboutView& aboutView (SibiloEditor& editor)
{
    return *find<AboutView> (editor, "about");
}

// A processor prepared like a host would, with an open editor.
struct OpenEditor
{
    explicit OpenEditor (double sampleRate = 48000.0)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, 512);
        processor.prepareToPlay (sampleRate, 512);
        editor = std::make_unique<SibiloEditor> (processor);
        aboutView (*editor).openWebPage = [this] (const juce::URL& url) { openedPages.add (url.toString (false)); };
    }

    void reopen()
    {
        editor.reset();
        editor = std::make_unique<SibiloEditor> (processor);
        aboutView (*editor).openWebPage = [this] (const juce::URL& url) { openedPages.add (url.toString (false)); };
    }

    SibiloProcessor processor;
    std::unique_ptr<SibiloEditor> editor;
    juce::StringArray openedPages;
};

inline juce::Component& channelStrip (SibiloEditor& editor)
{
    return *find<juce::Viewport> (editor, "channelViewport")->getViewedComponent();
}

inline juce::Slider& fader (SibiloEditor& editor, int bandNumber)
{
    return *find<juce::Slider> (editor, "bandGain" + juce::String (bandNumber));
}

inline juce::TextButton& buttonWithText (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return *button;
    throw std::runtime_error ("no button reads " + text.toStdString());
}

inline float plainValue (SibiloProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

inline void setPlain (SibiloProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Counts the change gestures and value changes the host would see, per parameter index.
struct HostView : juce::AudioProcessorListener
{
    explicit HostView (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostView() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++begins[index];
        ++open[index];
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++ends[index];
        --open[index];
    }

    int indexOf (const juce::String& id) const
    {
        return static_cast<SibiloProcessor&> (processor).parameters.getParameter (id)->getParameterIndex();
    }

    int gesturesBegun (const juce::String& id) { return begins[indexOf (id)]; }
    int gesturesEnded (const juce::String& id) { return ends[indexOf (id)]; }
    int changesOf (const juce::String& id) { return changes[indexOf (id)]; }

    int openGestures() const
    {
        int total = 0;
        for (const auto& [index, count] : open)
            total += count;
        return total;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends, open, changes;
};

// Puts a component on the (virtual) screen and drives it with mouse events through
// its window, the way the operating system would: JUCE picks the component under the
// pointer, counts clicks and tracks drags itself.
class ScreenMouse
{
public:
    explicit ScreenMouse (juce::Component& windowContent)
        : window (&windowContent)
    {
        ignoreXErrors();
        window->setTopLeftPosition (0, 0);
        window->addToDesktop (0);
        window->setVisible (true);
        peer = window->getPeer();
    }

    // The window may have been closed (deleted) meanwhile.
    ~ScreenMouse()
    {
        if (window == nullptr)
            return;
        leave();
        window->removeFromDesktop();
    }

    void move (juce::Point<float> p) { send (p, {}); }
    void press (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        pressed = buttons;
        send (p, buttons);
    }
    void drag (juce::Point<float> p) { send (p, pressed); }
    // Keys held with the press (control, shift) are still held at the release.
    void release (juce::Point<float> p)
    {
        const auto keys = pressed.withoutMouseButtons();
        pressed = {};
        send (p, keys);
    }

    void click (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        pause();
        move (p);
        press (p, buttons);
        release (p);
    }

    void doubleClick (juce::Point<float> p)
    {
        pause();
        move (p);
        press (p);
        release (p);
        press (p);
        release (p);
    }

    void wheel (juce::Point<float> p, float deltaX, float deltaY)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        time += 50;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, time, details);
    }

    // Moves the pointer off the window.
    void leave() { move ({ -50.0f, -50.0f }); }

    // Lets time pass so that the next press is not taken for a double-click.
    void pause() { time += 2000; }

private:
    // JUCE installs its forgiving X error handlers only in stand-alone apps; Xlib's
    // default one ends the process on the harmless errors a window raises where no
    // window manager runs (as under Xvfb).
    static void ignoreXErrors()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        static const bool installed = [] {
            if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
                if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                    setHandler ([] (void*, void*) { return 0; });
            return true;
        }();
        juce::ignoreUnused (installed);
    }

    void send (juce::Point<float> p, juce::ModifierKeys buttons)
    {
        // The window system reports held keys with every event; JUCE reads them here.
        juce::ModifierKeys::currentModifiers = buttons;
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    }

    juce::Component::SafePointer<juce::Component> window;
    juce::ComponentPeer* peer = nullptr;
    juce::ModifierKeys pressed;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Paints a component as the screen would show it.
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace sibilo::testing
