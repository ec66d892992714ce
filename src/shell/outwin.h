// The texts of the Output window, the status bar and the window caption,
// shared by both sides of the seam (ui/status.h).
#pragma once

#include <vector>

#include "ui/status.h"

// Text builders shared by both sides of the seam, so the formats live once.
// Each writes a NUL-terminated line into buf (size bytes at most).
void format_status_bar(char* buf, int size);
void format_title(char* buf, int size);
// Line text of the Output summary grid line n (0-based); returns 0 when the
// line is empty in the current state.
int format_output_line(int n, char* buf, int size);

// Text of the progress line for step/value/energy; sets *header_line_needed
// and header text when the block starts or wraps. Keeps the progress state.
struct ProgressLine {
    int refresh;          // 1 = repaint the summary first
    char header[32];      // header for grid line 21 when refresh is 1
    int line;             // grid line on which the text is drawn
    char text[64];
};
ProgressLine next_progress_line(int step, double value, double energy);
extern int progress_line;   // grid line of the last progress line drawn; 22 at start
