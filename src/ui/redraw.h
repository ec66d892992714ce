// Redrawing the view from anywhere in the program. Long computations call
// redraw_view between steps; commands may instead set bits of `dirty`.
#pragma once

// Draws now: sets REDRAW_SCENE, repaints, and rewrites the caption.
void redraw_view();
// Draws one frame when `dirty` is non-zero, after applying the pending view
// motions to the atoms; clears `dirty`.
void repaint_view();
// Hourglass around long commands, and back to the cursor it replaced.
void show_wait_cursor();
void restore_cursor();

// The part of a repaint that does not draw: applies the pending view motions
// and clears `dirty`. Returns 0 when nothing was pending.
int settle_view_motions();
