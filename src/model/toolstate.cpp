// Definitions of the drawing tool's state with their start-up values.
#include "model/toolstate.h"

ToolState toolstate{0, 1, 0, 0, 0, 0, 1.0f};
int toolmode = 0;
