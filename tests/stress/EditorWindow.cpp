/*
 * Shows a plug-in's editor in a desktop window and takes it down again, editor first.
 */
#include "EditorWindow.h"

#include "XErrors.h"

namespace sibilo::stress
{
// The comma operator runs tolerateXErrors() before the editor is created, and discards its result.
EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin)
    : content ((tolerateXErrors(), plugin.createEditorIfNeeded()))
{
    if (content == nullptr)
        return;

    window.setSize (content->getWidth(), content->getHeight());
    window.addAndMakeVisible (*content);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);
}

EditorWindow::~EditorWindow()
{
    if (content != nullptr)
        window.removeChildComponent (content.get());
    content.reset();
    window.removeFromDesktop();
}
} // namespace sibilo::stress
