// lilv with serd, sord and sratom, from the sources JUCE ships, for the offline LV2
// host. The shared code is built without LV2 hosting, so nothing is defined twice.
#define JUCE_PLUGINHOST_LV2 1
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
