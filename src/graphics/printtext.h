// What a printed page writes beside the picture: the energy listing as text
// lines, and the hydrogen bonds the page draws. The comparison block is the
// Compare window's own (print_compare_results).
// The window code (print_win.cpp) puts them on the printer.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One text line of a block: its row, counted in line heights down from the
// block's first line, and its text.
struct PrintLine {
    int row;
    std::string text;
};

// The energy listing of the last calculation: total and components, the
// dipole moment (its row left empty when none was computed or read for the
// structure shown), the heat of formation for the QFX and MM3 parameter sets,
// then, after a gap, the dielectric constant, the constants, the print level
// and the force field.
std::vector<PrintLine> print_energy_lines();

// The hydrogen bonds of a printed page: (hydrogen, acceptor) for every
// hydrogen of an H-bond donor type and every lone pair numbered after it on
// another atom, whose atom lies within 2.25 A of the hydrogen.
std::vector<std::pair<int, int>> print_hbond_pairs();
