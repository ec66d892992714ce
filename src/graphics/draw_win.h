// Window-side state of the drawing primitives: the printer device context
// and the printer pen colours, the pens of a stroke.
#pragma once

#include <windows.h>

extern HDC printer_dc;               // printer device context while a page is printed, else nullptr
extern COLORREF pen_colours[12];     // printer pen and text colour per colour index (all black)
extern HPEN cur_pen, old_pen;        // pen of the stroke in progress and the pen it replaced

void move_to_dc(HDC dc, int x, int y);
void line_to_dc(HDC dc, int x, int y);
