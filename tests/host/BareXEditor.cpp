// Opens the LV2 plug-in's window the way a small host does: no window manager on the
// X server, no X error handler of the host's own (Xlib's default one ends the process
// on any error), a plain parent window, the plug-in and its window made through their
// LV2 descriptors. Exits 0 when the window was made, shown, idled and closed.
//
// Usage: sibilo_bare_x_editor PLUGIN-BINARY PLUGIN-URI

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

namespace
{
// Takes the plug-in from dlopen to a closed window in one straight run: descriptors, instance,
// then a UI that is given both that instance and the parent window, then idle rounds. Plug-in and
// UI share one URID map, kept in this list, so a URI has the same number for both. Each check that
// fails ends the run through fail() with exit code 1.
std::deque<std::string> mappedUris;

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    // An id is the list index plus one, because 0 means no URID in LV2. The first URI gets 1, and
    // gets 1 again when asked for later.
    for (size_t i = 0; i < mappedUris.size(); ++i)
        if (mappedUris[i] == uri)
            return (LV2_URID) i + 1;
    mappedUris.emplace_back (uri);
    return (LV2_URID) mappedUris.size();
}

int fail (const char* what)
{
    std::fprintf (stderr, "sibilo_bare_x_editor: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
        return fail ("usage: sibilo_bare_x_editor PLUGIN-BINARY PLUGIN-URI");

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no X display");
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 960, 566, 0, 0, 0);
    XMapWindow (display, parent);
    // Xlib buffers requests. Waiting here makes the parent exist on the server before its id is
    // handed to code that may use another connection.
    XSync (display, False);

    // RTLD_NOW resolves functions at load, so a missing one is reported here by dlerror() and not
    // in the middle of a later call.
    auto* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return fail (dlerror());
    const auto pluginDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    const auto uiDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    if (pluginDescriptor == nullptr || uiDescriptor == nullptr)
        return fail ("the binary has no LV2 descriptors");
    const auto* plugin = pluginDescriptor (0);
    const auto* ui = uiDescriptor (0);
    if (plugin == nullptr || ui == nullptr || std::strcmp (plugin->URI, argv[2]) != 0)
        return fail ("the binary does not describe the plug-in");

    LV2_URID_Map map { nullptr, mapUri };
    int32_t blockLength = 512;
    float sampleRate = 48000.0f;
    // Entries point at the locals above, and the zeroed entry ends the list. The map is still
    // empty here, so the block length key becomes 1, Int 2, the sample rate key 3 and Float 4.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          mapUri (nullptr, "http://lv2plug.in/ns/ext/atom#Int"), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float),
          mapUri (nullptr, "http://lv2plug.in/ns/ext/atom#Float"), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    // Carries no data: its presence alone promises that blocks stay within the maximum given in
    // the options.
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* pluginFeatures[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
    auto* instance = plugin->instantiate (plugin, sampleRate, "", pluginFeatures);
    if (instance == nullptr)
        return fail ("the plug-in was not made");

    // The X window id itself travels in the data pointer; it is not the address of a variable.
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) parent) };
    const LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, instance };
    const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
    const LV2_Feature* uiFeatures[] = { &mapFeature,  &parentFeature,  &instanceFeature,
                                        &idleFeature, &optionsFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    // Port writes from the UI are dropped, as no ports are connected here.
    const auto ignoreWrites = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    auto* window = ui->instantiate (ui, argv[2], "", ignoreWrites, nullptr, &widget, uiFeatures);
    if (window == nullptr)
        return fail ("the plug-in's window was not made");

    // A host's idle calls while the window is up, as an event loop would make them.
    const auto* idle = ui->extension_data != nullptr
                           ? static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface))
                           : nullptr;
    // Thirty rounds of 20 ms keep the window up for at least 600 ms, even when the UI offers no
    // idle interface.
    for (int i = 0; i < 30; ++i)
    {
        if (idle != nullptr)
            idle->idle (window);
        // Collects errors for this connection's requests while the window is still up, so they end
        // the process here.
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // The UI was given the instance and the parent window, so it must go before either of them.
    ui->cleanup (window);
    plugin->cleanup (instance);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    std::puts ("the window opened, idled and closed on a bare X server");
    return 0;
}
