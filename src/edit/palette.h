// The drawing-tool palette's modes: what pressing a tool button does at once
// (hydrogens, the build step, bonding two selected atoms, clearing queries)
// before the view's clicks take over in that mode.
#pragma once

// Switches toolmode to a palette button's code (TOOL_SELATOM..TOOL_SELBOND)
// and does that mode's immediate work; other codes change nothing. The view
// is redrawn at the end when a redraw is pending. The Rot-B dialog is the
// window's to open.
void set_tool_mode(int code);

// The Build button: ethane on an empty structure, else hydrogens filled in
// (after scaling drawn coordinates) unless the structure has them. Returns 0
// after "Error making new atom" when a carbon of the empty case cannot be made.
int build_structure();

// The H/AD button: adds hydrogens (and lone pairs) when the structure has
// none from the tool, removes them when it has.
void toggle_hydrogens();

// Closing or cancelling the palette: the rubber line off, back to SelAtm.
void leave_drawing_tool();
