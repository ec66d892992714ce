// Definitions of the drawing tool's state with their start-up values, and
// the resets that return it to them.
#include "model/toolstate.h"

namespace {
constexpr ToolState kToolStart{0, 1, 0, 0, 0, 0, 1.0f};
constexpr int kToolModeStart = 0;
} // namespace

ToolState toolstate = kToolStart;
int toolmode = kToolModeStart;

void reset_toolstate()
{
    toolstate = kToolStart;
    toolmode = kToolModeStart;
}

void reset_drawing_tool()
{
    toolstate.drawtype = kToolStart.drawtype;
    toolstate.anchor = kToolStart.anchor;
}

void clear_hydrogens_added()
{
    toolstate.hydrogens = kToolStart.hydrogens;
}
