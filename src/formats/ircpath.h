// Reaction paths (IRC) of Gaussian: each point of the path is one structure
// of a multi-structure file, in order of the reaction coordinate, so that
// the structure list and the movie player step along the path.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct IrcPath {
    int npts = 0;                      // points of the path
    int natom = 0;                     // atoms of each point
    std::vector<int> atnum;            // atomic numbers
    std::vector<double> energy;        // hartree, per point
    std::vector<double> rxcoord;       // reaction coordinate, per point (ascending)
    std::vector<std::vector<double>> geom;   // x1, y1, z1, x2, ... in Angstrom, per point
    int curpt = 0;                     // the point shown now (1-based; 0 none)
};
extern IrcPath ircdata;

// Reads the whole path of a formatted checkpoint file of an IRC run into
// path; false with the reason when the file holds none or is damaged.
bool parse_fchk_irc(FILE* file, IrcPath* path, std::string* fault);

// Point n (from 1) of the IRC path of a formatted checkpoint file
// (indir/inname) as the current structure (merge 1: a new substructure);
// the path goes into ircdata. 1 when read; 0 after telling the user why not.
int read_fchk_irc(int n, int merge);

// Point count and one title per point ("Point 3  RC -0.2000  E -76.0107")
// for the structure list; 0 points for a file that holds no path.
int count_fchk_irc(FILE* file, std::vector<std::string>* titles);
