// serd, the LV2 tools' Turtle reader, from the sources the framework ships: the
// renderer reads the LV2 states and presets that hosts save with it. Its sources are
// the framework's, so the build gives them their own quiet compile.
#include <juce_core/system/juce_TargetPlatform.h>

#include "juce_lv2_config.h"

extern "C"
{
#include <math.h>

#define is_windows_path serd_is_windows_path

#include "serd/src/base64.c"
#include "serd/src/byte_source.c"
#include "serd/src/env.c"
#include "serd/src/n3.c"
#undef TRY
#include "serd/src/node.c"
#include "serd/src/reader.c"
#include "serd/src/string.c"
#include "serd/src/system.c"
#include "serd/src/uri.c"
#include "serd/src/writer.c"
}
