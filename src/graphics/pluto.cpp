// PLUTO settings and their start values.
#include "graphics/pluto.h"

namespace {
constexpr PlutoSet kPlutoStart = {0, 1, 1, 15, 0.04f, 0.375f, 105.0f, -35.0f, 0.75f};
} // namespace

PlutoSet plutoset = kPlutoStart;

void reset_pluto() { plutoset = kPlutoStart; }
