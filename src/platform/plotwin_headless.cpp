// Headless plot window: the request is recorded as a "plot" record whose
// text is the kind and the atoms, whose caption is the window caption.
#include "ui/plotwin.h"

#include <cstdio>

#include "platform/headless.h"

void show_energy_plot(int kind, const int atoms[4], const char* caption)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d %d", kind, atoms[0], atoms[1], atoms[2], atoms[3]);
    headless::shown().push_back({"plot", text, caption != nullptr ? caption : ""});
}
