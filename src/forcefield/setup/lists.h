// Interaction lists of a calculation: force-field bonds, angles (with metal
// angles and high-coordination triples), torsions (with allene torsions),
// coordinated bonds, 1-3 and 1-4 partners and improper torsions.
#pragma once

#include <array>

#include "base/status.h"

constexpr int MAXFFBOND = 24000;
constexpr int MAXANGLE = 48000;
constexpr int MAXMETALANGLE = 800;
constexpr int MAXHICOORD = 800;
constexpr int MAXTORS = 80000;
constexpr int MAXALLENE = 10;
constexpr int MAXCOORDBOND = 100;
constexpr int MAXIMPTOR = 48000;

// Bonds (i, j), i < j, i then j ascending.
struct FFBonds {
    int nffbond;
    std::array<std::array<int, 2>, MAXFFBOND> b;
};
extern FFBonds ffbonds;

// Angles (end, centre, end, fourth) with their out-of-plane marks, and the
// metal angles and high-coordination triples (end, centre, end).
struct Angles {
    int nangle;
    std::array<std::array<int, 4>, MAXANGLE> a;
    std::array<int, MAXANGLE> angle_oop;     // 1 = gets out-of-plane parameters
    int nmetalangle;
    std::array<std::array<int, 3>, MAXMETALANGLE> metal;
    int nhicoord;
    std::array<std::array<int, 3>, MAXHICOORD> hicoord;
};
extern Angles angles;

// Torsions live in the work matrix `torsions` (workarrays.h); the count and
// the allene torsions' indices into it are kept here.
extern int ntors;
extern int nallene;
extern std::array<int, MAXALLENE> allenetors;

// Coordinated bonds (metal, ligand, lone pair of the ligand or 0).
struct CoordBonds {
    int ncoordbond;
    std::array<std::array<int, 3>, MAXCOORDBOND> c;
};
extern CoordBonds coordbonds;

// Improper torsions (centre, outer 1, outer 2, outer 3) with the six values
// of the matching parameter row (V1..V3 and the three phases).
struct Impropers {
    int nimptor;
    std::array<std::array<int, 4>, MAXIMPTOR> t;
    std::array<std::array<float, 6>, MAXIMPTOR> v;
};
extern Impropers impropers;

// Builders. Each returns 1, or 0 when its list would pass its capacity: the
// message is then logged and put in st, and the calculation must stop (the
// program goes on).
int build_ff_bonds(Status& st);
int get_angles(Status& st);
int torsion_setup(Status& st);   // fills `torsions`, which must be allocated
int count_torsions();            // upper bound of torsion_setup's count
int build_coord_bonds(Status& st);
void build_13_14_lists();        // fills count13/partners13/count14/partners14
// Improper torsions from the parameter rows; past the list's capacity the
// rest are left out, with a warning in st.
void kimptors(Status& st);
// Empties the interaction lists (their counts), as at start-up; the set-up
// fills them again.
void clear_interaction_lists();
void set_all_active();

int is_linear_atom(int a);
int torsion_allowed(int a, int b, int c, int d);
int is_13_pair(int a, int b);
int is_metal_pi_bond(int a, int b);
