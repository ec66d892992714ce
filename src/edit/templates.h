// Template libraries of the Build menu palettes: reading an entry of a
// library in the program directory, either as the whole structure or merged
// as a new substructure placed beside the atoms there, and joining amino
// acids, sugars and functional groups to the structure at their attach atoms.
// Every reader returns 1 when the entry was read and 0 when it was not (the
// native reader has then said why and the structure is as it was); the caller
// redraws.
#pragma once

#include <string>
#include <vector>

// Entry counts of the libraries.
constexpr int RINGS_ENTRIES = 33;
constexpr int ORGMET_ENTRIES = 16;
constexpr int TS_ENTRIES = 10;
constexpr int FG_ENTRIES = 12;
constexpr int SUGAR_ENTRIES = 33;
constexpr int AA_ENTRIES = 28;
constexpr int NU_ENTRIES = 8;

// Amino-acid cap codes (amino end: acetyl, formyl; carboxyl end: N-methyl
// amide, amide).
enum { CAP_ACET = 43, CAP_FORM = 44, CAP_NME = 45, CAP_NH2 = 46 };

// Library entry of a palette button (0 when the id is none of the palette's).
int sugar_entry(int id, int anomer);
int aa_entry(int code);
int nu_entry(int id, int kind);

// Rings, organometallics, transition states and functional groups: button
// ids 101.. give entries 1..; merged when more than one atom is present.
int read_rings_template(int id);
int read_orgmet_template(int id);
int read_ts_template(int id);
// The group takes the place of the atom at selected place 1.
int read_fg_template(int id);

// Sugars: join 1 links the new sugar to the chain's anomeric end through its
// O2, O3, O4 or O6 (linkage) with glycosidic torsions phi and psi (degrees);
// anomer 11 alpha, 12 beta, -1 none.
int read_sugar_template(int id, int join, int anomer, int linkage, float phi, float psi);

// Amino acids: residue code 1..24 or cap code 43..46; join 1 makes the
// peptide bond to the chain with the backbone geometry (0 alpha helix, 1 beta
// sheet, 2 and 3 the turns, -1 none). Caps are always joined.
int read_aa_template(int code, int join, int geometry);

// Nucleosides: button 101..105, strand kind 0 DNA or 1 RNA; each is merged
// as a substructure of its own.
int read_nu_template(int id, int kind, int join, int helix);

// Heterocycles: entry n (1-based) of "hetero.sst", merged when two or more
// atoms are present.
int read_hetero_template(int entry);

// The titles of "hetero.sst", each the first word after "{VRX"; 0 (and a
// message) when the library cannot be opened.
int read_hetero_titles(std::vector<std::string>& titles);

// First atom (1..natom-1) with the carboxyl/anomeric attach mark into out_c,
// the first one after it with the amino/linking-oxygen mark into out_n; 0
// when not found.
void find_link_atoms(int* out_n, int* out_c);
// First atom (1..natom-1) with the group attach mark into out; unchanged when none.
void find_group_anchor(int* out);
