// Output window, status bar and window caption. Portable code (minimizers,
// dynamics, the resets, the readers) calls these to report; they draw in the
// product and are recorded by the native tests.
#pragma once

// Draws one progress line of a minimization or dynamics run.
void print_progress(int step, double value, double energy);

// Repaints the Output window summary and returns the focus to the main window.
void refresh_output_window();

// Has the Output window summary painted afresh (after a read or a Force
// Field choice), without taking the focus or changing the cursor.
void repaint_output_window();

// Rewrites the status-bar text from the calculation settings.
void update_status_bar();

// Rewrites the main window caption from the version and the structure title.
void update_title();
