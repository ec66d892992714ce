// The drawing tool's state and mode: what a click in the view picks and
// places, and the flags of a structure drawn by hand that the readers and
// the hydrogen and lone-pair routines keep up to date.
#pragma once

// Drawing-tool state: what the tool picks and places, the anchor new atoms
// are drawn from, and the flags of a structure drawn by hand.
struct ToolState {
    int pickkind;        // what hovering and clicking pick: 0 an atom, 1 a bond, 2 either
    int drawtype;        // type TOOL_ELEMENT gives a clicked atom (QFX below 300, metal from 300)
    int anchor;          // last atom drawn, picked or made by symbol in a native file; 0 = none
    int pickcount;       // atoms picked so far by the two-click move and the query tool
    int hydrogens;       // 1 = hydrogens and lone pairs have been added
    int rescale;         // 1 = drawn coordinates still wait to be scaled to Angstrom
    float bondscale;     // that scale factor
};
extern ToolState toolstate;

// Drawing-tool modes: what a left-button release in the view does.
enum {
    TOOL_SELATOM = 101,
    TOOL_DRAW = 102,
    TOOL_BUILD = 103,
    TOOL_UPDATE = 104,
    TOOL_MOVE = 105,
    TOOL_IN = 106,
    TOOL_OUT = 107,
    TOOL_DELETE = 108,
    TOOL_HYDROGENS = 109,
    TOOL_ROTBOND = 110,
    TOOL_ADDBOND = 111,
    TOOL_QUERY = 112,
    TOOL_SELBOND = 113,
    TOOL_ELEMENT = 122,
};
extern int toolmode;     // TOOL_* code of the drawing tool

// The tool state and the tool mode back to their start-up values.
void reset_toolstate();
// Element drawing (type 1) and no anchor atom.
void reset_drawing_tool();
// The "hydrogens added" flag off.
void clear_hydrogens_added();
