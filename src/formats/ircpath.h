// Reaction paths (IRC) of Gaussian: each point of the path is one structure
// of a multi-structure file, so that the structure list and the movie player
// step along the path: a checkpoint's points in order of the reaction
// coordinate, an output's in the order of its SUMMARY table.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct IrcPath {
    int npts = 0;                      // points of the path
    int natom = 0;                     // atoms of each point
    std::vector<int> atnum;            // atomic numbers
    std::vector<double> energy;        // hartree, per point
    std::vector<double> rxcoord;       // reaction coordinate, per point
    std::vector<std::vector<double>> geom;   // x1, y1, z1, x2, ... in Angstrom, per point
    int curpt = 0;                     // the point shown now (1-based; 0 none)
    // As an output's table gives the points: Cartesian values (zmatform 0)
    // or the Z-matrix's bond lengths of lines 2..n, angles of lines 3..n and
    // dihedrals of lines 4..n (zmatform 1, Angstrom and degrees), nvar per
    // point, with the reference lines of each Z-matrix line (1-based; 0 none).
    int zmatform = 0;
    int nvar = 0;
    std::vector<std::vector<double>> values;
    std::vector<int> bondref, angleref, dihedref;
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

struct ReadFault;

// One title per point for the structure list ("Point 3  RC -0.2000  E
// -76.0107"), the points numbered from first.
void list_irc_points(const IrcPath& path, int first, std::vector<std::string>* titles);

// Point n (from 1) of path as the current structure (merge 1: a new
// substructure), titled by its number counted from first; the path, with
// the point shown, becomes ircdata. 1 when made; 0 after telling the user
// why not (caption), the structure kept.
int make_irc_point(IrcPath& path, int n, int merge, int first, const char* caption);

// The IRC path of a Gaussian output from its SUMMARY table, the atoms from its
// first standard orientation (Z-matrix runs: the geometry values turned into
// positions through the symbolic Z-matrix's references, dummy lines left
// out). The table's rows are points 0..N of the stated count N, all kept.
// 1 when read; 0 with the fault when the path is damaged or incomplete; -1
// when the output holds no IRC path at all (neither a SUMMARY table nor the
// point count).
int parse_gaussian_irc(FILE* file, IrcPath* path, ReadFault* fault);

// Point n (from 1) of the IRC path of a Gaussian output (indir/inname) as the
// current structure; the path goes into ircdata. An output without a path is
// read orientation by orientation as any Gaussian output. 1 when read; 0
// after telling the user why not, the structure kept.
int read_gaussian_irc(int n, int merge);

// Point count and one title per point for the structure list; -1 when the
// output holds no path, 0 when its path is damaged.
int count_gaussian_irc(FILE* file, std::vector<std::string>* titles);

// For the commands that play or browse a reaction path, with the input file
// chosen as format *fmt: a Gaussian output that holds an IRC path is read as
// one (*fmt becomes the IRC output format). 0 after telling the user why the
// path of an IRC output cannot be read; 1 otherwise.
int take_gaussian_irc_input(int* fmt);

// The number held by the len characters of line from 0-based position start
// and by nothing beyond them (characters past the end of the line count as
// blanks); NaN when the field holds no number or anything besides one.
double parse_float_cols(int start, int len, const char* line);
