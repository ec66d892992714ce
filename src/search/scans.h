// Torsion scans: the dihedral driver (one or two torsions driven over a grid
// with a restrained minimization at every point), the rigid rotational
// energy scan (single points while one bond turns) and the read-back of a
// driver's structure file into the energy map (model/anglemap.h). The
// engines are portable and headless: the commands (scans_cmd.cpp) ask for
// the files and show the plot through the seam.
#pragma once

#include <string>

#include "model/anglemap.h"
#include "search/querylist.h"

// Process-wide switches of the scans (search/searchset.h holds them):
// drive_from_start (ddrunflags.flag1): 1 restores the starting coordinates
// after every driver point ("Original Structure"); outquery
// (ddrunflags.flag2): 1 writes the query table; rote_step and rote_total
// (rotescan.steps, rotescan.maxiter): the rotational scan's step and total
// rotation in whole degrees.

// The message that refuses the driven torsions (fixtor entries 0 and
// count-1, count 1 or 2) before a run: atoms missing or out of range, a step
// that never reaches the final angle, or a grid of more points than the
// energy map holds. Empty when the run can go.
std::string check_drive_setup();

struct ScanResult {
    int points = 0;          // map points recorded
    int rows = 0;            // query-table rows written
    bool aborted = false;    // Escape ended the grid
    bool setup_failed = false;
    std::string message;     // why nothing ran, or a file that could not be written
};

// The dihedral driver on the current structure with fixtor's driven
// torsions (check_drive_setup must pass). Every recorded point is written to
// outdir\outname (native format for FMT_VRX, else QFX cards), the first one
// with the current append answer and the others appended. With a table path
// the query rows of kqfxset's lists are written there at the end. The map
// is filled; minmethod and the other settings the run changes are put back.
ScanResult drive_torsions(bool from_start, const std::string& table_path);

// The atom in the first filled neighbour slot of atom that is not other; 0
// when there is none.
int first_other_neighbour(int atom, int other);

// The rotational scan's torsion about the bond b-c: a is b's first
// neighbour other than c, d c's first neighbour other than b. The message
// refuses atoms that are not bonded or a bond end without another neighbour.
std::string rot_e_torsion(int b, int c, int tors[4]);
// The message that refuses a step and total: the step must be above 0, the
// total not negative, and the steps must fit the energy map.
std::string check_rot_e_steps(int step, int total);

// The rigid scan about b-c: the torsion turned from its starting value by
// step degrees until the total is passed, a single-point energy at each
// step (one calculation set-up for the scan). The map gets the truncated
// starting angle plus the turned angle and the energy; tors gets the four
// atoms. The structure is given back exactly as it was.
ScanResult scan_rot_e(int b, int c, int step, int total, const std::string& table_path, int tors[4]);

// The points of a driver's native structure file text ("{VRX #dihd k E a1
// a2" title lines) into the map: point numbers outside the map are skipped.
// Returns the number of points (one more than the last point number read).
int read_dihedral_map_text(const std::string& text);
