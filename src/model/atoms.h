// The current structure: the atom table, the derived bond list, the selection
// and the substructure bookkeeping. Every subsystem reads and writes these
// tables directly; atoms are numbered from 1 and slot 0 is never an atom.
#pragma once

#include <array>
#include <cstdint>

constexpr int MAXATOM = 20000;          // records in the atom table
constexpr int MAXATOM_USABLE = 19990;   // makeatom refuses the atom that would reach this count
constexpr int MAXATOM_READ = MAXATOM_USABLE - 1;   // the most atoms any structure file may bring
constexpr int MAXIAT = 15;              // neighbour slots per atom
constexpr int MAXBOND = 20000;          // entries of the derived bond list
constexpr int MAXSUBSTR = 32;           // substructure slots (one bit each in atoms.substr)
constexpr int MAXRES = 1000;            // residue list entries

// Flag bits of the 32-bit atom flag word.
enum : uint32_t {
    AF_PI = 0x1,          // pi atom
    AF_HBH = 0x2,         // hydrogen-bond hydrogen
    AF_AROM = 0x4,        // atom of an aromatic 5- or 6-ring
    AF_COORD = 0x8,       // carries a coordinated bond read from a file
    AF_METAL1 = 0x10,     // metal setting, first value (0 -> 0x10, 2 -> 0x20, 1 -> both)
    AF_METAL2 = 0x20,
    AF_METAL3 = 0x40,     // metal setting, second value (0 -> 0x40, 1 -> 0x80, 2 -> both)
    AF_METAL4 = 0x80,
    DF_MARK = 0x100,      // marked atom (typing never retypes it)
    DF_HIDDEN = 0x200,    // hidden (dummy) atom
    DF_NOMIN = 0x400,     // not minimized
    DF_CPK = 0x800,       // drawn as a space-filling sphere
    DF_DOTS = 0x1000,     // drawn with a dot surface
    AP_NTERM = 0x2000,    // template attach points
    AP_CTERM = 0x4000,
    AP_OTERM = 0x8000,
    AP_OCTERM = 0x10000,
    AP_FG = 0x20000,
    AP_5PRIME = 0x40000,
    AP_3PRIME = 0x80000,
};

// The flag word seen byte by byte, as some code tests it.
inline uint32_t atom_dflags(uint32_t flags) { return (flags >> 8) & 0xff; }
inline uint32_t atom_tflags(uint32_t flags) { return (flags >> 16) & 0xff; }

struct Atom {
    double x, y, z;          // Cartesian coordinates, Angstrom
    int type;                // active type: the column named by fftyped; >= 300 is a metal
    int tclass;              // class of the active type in the loaded parameter file
    int type_qfx;            // QFX column (also the MM2 test set); 20 = lone pair, 5 = hydrogen
    int type_mm3;
    int type_amber;
    int type_mmff;
    int type_oplsua;
    int type_oplsaa;
    int atnum;               // atomic number; 0 for a lone pair
    int serial;              // serial number in the source file (PDB connections)
    int molnum;              // molecule number inside a periodic box
    int resnum;              // residue number
    int restype;             // RES_* residue type code, 0 = none
    double mass;             // atomic mass units
    float energy;            // the atom's share of the steric energy
    int active;              // 1 = takes part in the calculation
    int color;               // display colour index COL_*
    int qcolor;              // charge colour index; COL_GREY (7) after a reset
    int iat[MAXIAT];         // neighbour atom numbers, 0 = empty slot
    int bo[MAXIAT];          // bond order per slot: 1..4, 9 = coordinated
    char name[8];            // label, NUL-terminated, at most 7 characters
    double charge;           // partial charge, electrons
    float fcharge;           // formal charge
    float qpi;               // charge used by the pi calculation
    float radius;            // bonding radius of a metal atom, Angstrom
    float vdwrad;            // covalent radius when made by symbol; display radius later
    uint32_t flags;          // AF_*, DF_*, AP_* bits
    uint32_t substr;         // substructure membership mask
};

extern char title[101];   // title of the current structure ("Untitled" at start-up)
extern std::array<Atom, MAXATOM> atoms;  // index 0 unused
extern int natom;                        // number of atoms

// The bond list derived from the neighbour slots by rebuild_bond_list.
struct BondList {
    std::array<int, MAXBOND> ia;   // lower atom of bond k
    std::array<int, MAXBOND> ib;   // higher atom of bond k
    std::array<int, MAXBOND> bo;   // order of bond k
    // Entries 0..used-1 may be filled; every entry from used on is 0. Kept
    // by rebuild_bond_list so a clear goes only over the entries in use.
    int used;
};
extern BondList bondlist;
extern int nbond;                  // -1 after a reset

// Selection: entries 1..natom hold selected atom numbers or 0.
extern std::array<int, MAXATOM> selected;

struct Substructures {
    int used[MAXSUBSTR];           // 1 = slot in use
    char name[MAXSUBSTR][32];      // 31 characters and a terminator
    int cur;                       // current substructure, -1 = none
};
extern Substructures substr;

// Residue list: per residue its index, residue type and first atom.
struct ResidueList {
    int count;
    int index[MAXRES];
    int restype[MAXRES];
    int first_atom[MAXRES];
};
extern ResidueList reslist;

// Puts the structure tables into their empty state: no atoms, every record
// cleared (qcolor grey), no selection, no substructures, no bond list.
void empty_structure_tables();

// The title back to "Untitled", blank-padded to its full length.
void reset_title();
// No atoms (natom 0) and no bond list (nbond -1); the records are kept.
void clear_structure_counts();
// No residues.
void clear_residues();
// Every atom record and selection slot cleared, no substructure in use or
// current (names, bond list and residues are left to the callers).
void clear_atoms();
// No current substructure.
void clear_substructure_choice();
// Every atom back in substructure 1, the only one in use (none without atoms).
void reset_substructures();
// The display marks and the hydrogen-bond hydrogen marks of atoms 1..natom off.
void clear_display_marks();
void clear_hbond_marks();

// Clears one atom record to its empty state (model/atomclear.h keeps the
// highest record so made).
void clear_atom_record(int i);
// For code that writes the table wholesale (a kept copy put back): the next
// empty_structure_tables_in_use goes over every record.
void note_atom_records_used();

// Whether a file of adding atoms fits beside the natom already present (at
// most MAXATOM_READ in all). Every reader checks this before it makes an
// atom; atom_limit_text gives the one message they all show when it does not.
bool atoms_fit(int adding);
void atom_limit_text(int adding, char* out, int size);
// atoms_fit, telling the user with atom_limit_text when the file does not fit.
bool check_atom_room(int adding, const char* caption);

// Sum of the atom's bond orders, coordinated bonds left out.
int order_sum(int atom);

// Bond order in a's neighbour slot holding b (9 for a coordinated bond); 0
// when b is not among a's neighbours.
int slot_order(int a, int b);
