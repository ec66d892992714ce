// Output window, status bar and window caption. Portable code (minimizers,
// dynamics, the resets) calls these to report; they draw in the product and
// are recorded by the native tests.
#pragma once

// Draws one progress line of a minimization or dynamics run.
void print_progress(int step, double value, double energy);

// Repaints the Output window summary and returns the focus to the main window.
void refresh_output_window();

// Rewrites the status-bar text from the calculation settings.
void update_status_bar();

// Rewrites the main window caption from the version and the structure title.
void update_title();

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
