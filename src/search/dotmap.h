// The dot map: where one chosen atom lies in every structure of a
// multi-structure file once each structure is superimposed on the one in
// view. The structures 2..n of the input file are read one at a time, each
// turned by the least-squares fit of its comparison atoms onto those of the
// structure in view (structure 1, which stays where it is), and a marker
// atom is left at the place of its dot atom. Atom i of every structure is
// taken to be atom i of the structure in view.
#pragma once

#include "base/status.h"

#include <string>
#include <vector>

// The atom numbers of a typed list: numbers separated by blanks or commas.
std::vector<int> parse_dot_atoms(const std::string& text);

struct DotMapResult {
    int markers = 0;      // marker atoms made
    int stopped = 0;      // 1 when Cancel ended the run early
    std::string message;  // empty, or why the run did not start or ended
    std::string caption;
    Status refusal;       // why a marker atom could not be made, shown before message
};

// Whether the dot map reads files of format fmt.
bool dot_map_reads(int fmt);

// The run over the input file (indir\inname, infmt, get_nstruct records),
// with the progress window ("Structure %d of %d"). The comparison atoms
// (at least three) and the dot atom are atom numbers of the structure in
// view. A record with fewer atoms than those numbers, or one that cannot be
// read, adds no marker. The markers take the dot atom's type and element and
// belong with the structure in view.
DotMapResult run_dot_map(const std::vector<int>& dotlist, int dotatom);
