// The Connolly Surface and Surface Area commands' modal dialogs.
#pragma once

// CONNOLLY; on OK the surface and its result box. 0 when cancelled.
int run_connolly_surface();
// DOTSURF; on OK the random-point area and its result box.
void run_dot_surface_area();
