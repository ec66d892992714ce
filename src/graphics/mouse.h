// Mouse state of the main window and the view dials that right- and
// middle-button drags move; the selection list reset.
#pragma once

// Key-state bits of a mouse message (the window system's values).
enum : unsigned {
    KEY_RBUTTON = 0x02,
    KEY_SHIFT = 0x04,
    KEY_CONTROL = 0x08,
    KEY_MBUTTON = 0x10,
};

extern int dragging;   // 1 while the right or middle button is held with the mouse captured

int get_mouse_x();
int get_mouse_y();
int get_anchor_x();
int get_anchor_y();
void set_mouse_x(int x);
void set_mouse_y(int y);
void set_anchor_x(int x);
void set_anchor_y(int y);

// Adds delta to a dial and clamps it to -1..1.
void nudge_dial(int index, double delta);
// Adds delta to a dial and wraps it into -1..1.
void nudge_dial2(int index, double delta);

// The dial part of a drag: key state, pixel motion since the last move.
// Returns 1 when the drag is a box selection (Ctrl + middle button), which
// the window code draws; 0 otherwise.
int drag_dials(unsigned keys, int dx, int dy);

// Empties the selection list and ends any substructure motion.
void clear_selection();
