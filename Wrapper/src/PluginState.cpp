#include "TamsorDrelixLite/Plugin.h"

// Process-wide by design: the host shares one plug-in image between every
// instance of the effect, and so does the engine.
extern "C" {
AEGP_PluginID pluginId = 0;
A_long storedWidth = 0;
A_long storedHeight = 0;
A_long storedRowBytes = 0;
int sourceFetchOutOfMemory = 0;
}
