// Species of normal modes without character tables: a mode keeps the
// elements of the structure's group for which its species has character
// +1, so the group of the displaced structure names the species, with
// tests of single elements where two species lower the group alike.
#include "calc/modesym.h"

#include <cmath>
#include <cstring>

#include "calc/pointgroup.h"
#include "model/atoms.h"

// Turns the point groups of a structure before and after displacement along a mode into an index
// into this table. classify_mode_symmetry takes a branch by the structure's group and compares the
// displaced group with the subgroup a species leaves. Where the group name alone does not settle
// it, helpers build a 3x3 matrix and keeps checks that the displaced coordinates match their own
// image under it. The choice is made as text and index_of turns it into a position, so a species
// must be spelled here as in the branches, and moving an entry changes the numbers returned.
const char* const species_names[NSPECIES] = {
    "A",   "A'",  "A''", "Ag",  "Au",  "A1",  "A2",  "A1'", "A2'", "A1''", "A2''", "A1g", "A2g", "A1u", "A2u", "B",
    "B1",  "B2",  "B3",  "Bg",  "Bu",  "B1g", "B1u", "B2g", "B2u", "B3g",  "B3u",  "E",   "E1",  "E2",  "E3",  "E'",
    "E''", "Eg",  "Eu",  "E1'", "E1''", "E2'", "E2''", "E1g", "E1u", "E2g", "E2u", "T",   "Tg",  "Tu"};

namespace {

int index_of(const char* name)
{
    for (int i = 0; i < NSPECIES; ++i)
        if (std::strcmp(species_names[i], name) == 0)
            return i;
    // A name missing from the table comes back as 0, which is also the index of "A", so the caller
    // cannot tell the two apart.
    return 0;
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Whether t maps onto itself under the 3x3 matrix m.
bool keeps(double** t, const double m[3][3])
{
    // The image is built in a table of its own because match_coords compares it with the unchanged
    // rows of t. The matrix carries no shift, so t has to be centred on the origin; otherwise a
    // true symmetry element would still move the atoms off each other.
    double** w = alloc_sym_table();
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k)
            w[i][k] = m[k][0] * t[i][0] + m[k][1] * t[i][1] + m[k][2] * t[i][2];
    const int ok = match_coords(t, w);
    free_sym_table(w);
    return ok != 0;
}

// Half turn about coordinate axis a (0 x, 1 y, 2 z).
bool keeps_c2(double** t, int a)
{
    // Starting from the inversion and restoring one sign gives the half turn: for a = 2 the matrix
    // becomes diag(-1, -1, 1).
    double m[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    m[a][a] = 1;
    return keeps(t, m);
}

// Reflection through the plane normal to coordinate axis a.
bool keeps_mirror(double** t, int a)
{
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m[a][a] = -1;
    return keeps(t, m);
}

bool keeps_inversion(double** t)
{
    const double m[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    return keeps(t, m);
}

// Atoms lying in the plane normal to axis a, and on axis a.
int atoms_in_plane(double** t, int a)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += std::fabs(t[i][a]) <= SYM_TOL;
    return n;
}

int atoms_on_axis(double** t, int a)
{
    int n = 0;
    // Works with the squared distance from the axis, hence the squared tolerance. An atom at the
    // origin counts for each of the three axes, so it does not tip a comparison between them.
    for (int i = 1; i <= natom; ++i) {
        const double p = t[i][(a + 1) % 3], q = t[i][(a + 2) % 3];
        n += p * p + q * q <= SYM_TOL * SYM_TOL;
    }
    return n;
}

// The coordinate axes of a D2 or D2h structure as (x, y, z) = which
// coordinate index of the frame.
void d2_axes(double** ref, int axes[3])
{
    // The strict comparison below keeps the frame's own z unless another axis holds more atoms, so
    // a tie leaves z at index 2.
    int z = 2;
    for (int a = 0; a < 3; ++a)
        if (atoms_on_axis(ref, a) > atoms_on_axis(ref, z))
            z = a;
    const int p = (z + 1) % 3, q = (z + 2) % 3;
    double sp = 0.0, sq = 0.0;
    for (int i = 1; i <= natom; ++i) {
        sp += ref[i][p] * ref[i][p];
        sq += ref[i][q] * ref[i][q];
    }
    // The smaller sum of squares marks the direction the atoms lie closest to. For a planar
    // molecule in the frame's xz plane with z = 2, p is 0 and q is 1; sq is 0 and sp is not, so
    // axes becomes {1, 0, 2} and x is the normal.
    axes[0] = sp <= sq ? p : q;
    axes[1] = sp <= sq ? q : p;
    axes[2] = z;
}

// "1", "2", "3" for the kept two-fold axis along z, y, x; 0 when none.
int d2_b_number(double** moved, const int axes[3])
{
    // The first axis kept wins. A structure that keeps all three would also give 1, so callers
    // must sort out D2 and D2h by the displaced group's name before they use the number.
    if (keeps_c2(moved, axes[2]))
        return 1;
    if (keeps_c2(moved, axes[1]))
        return 2;
    if (keeps_c2(moved, axes[0]))
        return 3;
    return 0;
}

// Whether a two-fold axis perpendicular to z through an off-axis atom of
// the structure lying in the xy plane is kept by the displaced structure.
bool keeps_c2_through_atom(double** ref, double** moved)
{
    for (int i = 1; i <= natom; ++i) {
        const double x = ref[i][0], y = ref[i][1];
        // Atoms out of the xy plane are passed over, and so are atoms on the main axis, which have
        // no defined angle phi.
        if (std::fabs(ref[i][2]) > SYM_TOL || x * x + y * y <= SYM_TOL * SYM_TOL)
            continue;
        const double phi = std::atan2(y, x);
        const double c = std::cos(2.0 * phi), s = std::sin(2.0 * phi);
        // Half turn about the axis at angle phi in the xy plane.
        const double m[3][3] = {{c, s, 0}, {s, -c, 0}, {0, 0, -1}};
        // The first suitable atom in table order decides; later ones are not tried. At phi = 0 the
        // matrix is diag(1, -1, -1), the half turn about x, and at 90 degrees it is diag(-1, 1,
        // -1), the half turn about y.
        return keeps(moved, m);
    }
    return false;
}

} // namespace

int classify_mode_symmetry(const char* g, const char* d, double** reference, double** moved)
{
    // This value stands when g matches none of the branches, so such a group yields index 0.
    const char* s = "A";
    // Wrapped in a lambda so that the inversion test, which allocates a table and matches the
    // atoms, runs just in the branches that call it.
    auto inv = [moved]() { return keeps_inversion(moved); };
    if (is(g, "C1")) {
        s = "A";
    } else if (is(g, "Cs")) {
        s = is(d, "Cs") ? "A'" : "A''";
    } else if (is(g, "Ci")) {
        s = is(d, "Ci") ? "Ag" : "Au";
    } else if (is(g, "C2")) {
        s = is(d, "C2") ? "A" : "B";
    } else if (is(g, "C3")) {
        s = is(d, "C3") ? "A" : "E";
    } else if (is(g, "C4")) {
        // B changes sign under the quarter turn but not under its square, so the half turn
        // survives and the displaced group is C2. E reverses under the half turn and keeps
        // neither.
        s = is(d, "C4") ? "A" : is(d, "C2") ? "B" : "E";
    } else if (is(g, "C5")) {
        s = is(d, "C5") ? "A" : "E1";
    } else if (is(g, "C6")) {
        s = is(d, "C6") ? "A" : is(d, "C3") ? "B" : "E";
    } else if (is(g, "C2v")) {
        if (is(d, "C2v"))
            s = "A1";
        else if (is(d, "C2"))
            s = "A2";
        else {
            // yz: of the two vertical planes the one holding more atoms.
            const int yz_normal = atoms_in_plane(reference, 0) >= atoms_in_plane(reference, 1) ? 0 : 1;
            // B2 is symmetric to the yz plane. If a bent three-atom molecule lies in the frame's
            // xz plane, one atom has x = 0 and three have y = 0, so yz_normal is 1 and the mirror
            // tested is the molecular plane. Equal counts choose axis 0.
            s = keeps_mirror(moved, yz_normal) ? "B2" : "B1";
        }
    } else if (is(g, "C3v")) {
        s = is(d, "C3v") ? "A1" : is(d, "C3") ? "A2" : "E";
    } else if (is(g, "C4v")) {
        s = is(d, "C4v") ? "A1" : is(d, "C4") ? "A2" : is(d, "C2v") ? "B1" : "E";
    } else if (is(g, "C5v")) {
        s = is(d, "C5v") ? "A1" : is(d, "C5") ? "A2" : "E1";
    } else if (is(g, "C6v")) {
        s = is(d, "C6v") ? "A1" : is(d, "C6") ? "A2" : is(d, "C3v") ? "B1" : "E1";
    } else if (is(g, "C2h")) {
        // Each species other than Ag keeps one element besides the identity: Au the axis, Bg the
        // inversion, and Bu the mirror plane, which is what remains for the last case.
        s = is(d, "C2h") ? "Ag" : is(d, "C2") ? "Au" : is(d, "Ci") ? "Bg" : "Bu";
    } else if (is(g, "C3h")) {
        s = is(d, "C3h") ? "A'" : is(d, "C3") ? "A''" : is(d, "Cs") ? "E'" : "E''";
    } else if (is(g, "C4h")) {
        // Bg keeps the half turn, the inversion and the horizontal plane, which make C2h; Bu keeps
        // the fourfold improper axis, which makes S4. The two E species share no such name, so the
        // inversion separates them.
        if (is(d, "C4h"))
            s = "Ag";
        else if (is(d, "C2h"))
            s = "Bg";
        else if (is(d, "C4"))
            s = "Au";
        else if (is(d, "S4"))
            s = "Bu";
        else
            s = inv() ? "Eg" : "Eu";
    } else if (is(g, "C5h")) {
        s = is(d, "C5h") ? "A'" : is(d, "C5") ? "A''" : is(d, "Cs") ? "E1'" : "E1''";
    } else if (is(g, "C6h")) {
        if (is(d, "C6h"))
            s = "Ag";
        else if (is(d, "C6"))
            s = "Au";
        else if (is(d, "S6"))
            s = "Bg";
        else if (is(d, "C3h"))
            s = "Bu";
        else if (is(d, "C2"))
            s = inv() ? "E2g" : "E2u";
        else
            s = inv() ? "E1g" : "E1u";
    } else if (is(g, "D2") || is(g, "D2h")) {
        int axes[3];
        d2_axes(reference, axes);
        // Taken from the displaced table but with axes chosen on the reference, so that the labels
        // x, y, z do not change from mode to mode.
        const int b = d2_b_number(moved, axes);
        if (is(g, "D2")) {
            static const char* const names[4] = {"A", "B1", "B2", "B3"};
            s = is(d, "D2") ? "A" : names[b];
        } else {
            static const char* const g_names[4] = {"Ag", "B1g", "B2g", "B3g"};
            static const char* const u_names[4] = {"Au", "B1u", "B2u", "B3u"};
            // The order matters: D2h and D2 keep all three axes and would get b = 1. After them
            // the inversion picks the g or u row and b the entry, so a mode that keeps the
            // inversion and the half turn about y is B2g.
            s = is(d, "D2h") ? "Ag" : is(d, "D2") ? "Au" : (inv() ? g_names[b] : u_names[b]);
        }
    } else if (is(g, "D3")) {
        s = is(d, "D3") ? "A1" : is(d, "C3") ? "A2" : "E";
    } else if (is(g, "D4")) {
        s = is(d, "D4") ? "A1" : is(d, "C4") ? "A2" : is(d, "C1") ? "E" : is(d, "D2") ? "B1" : "B2";
    } else if (is(g, "D5")) {
        s = is(d, "D5") ? "A1" : is(d, "C5") ? "A2" : "E1";
    } else if (is(g, "D6")) {
        s = is(d, "D6")   ? "A1"
            : is(d, "C6") ? "A2"
            : is(d, "D3") ? "B1"
            : is(d, "C3") ? "B2"
            : is(d, "C2") ? "E2"
                          : "E1";
    } else if (is(g, "D3h")) {
        s = is(d, "D3h")   ? "A1'"
            : is(d, "C3h") ? "A2'"
            : is(d, "Cs")  ? "E'"
            : is(d, "D3")  ? "A1''"
            : is(d, "C3v") ? "A2''"
                           : "E''";
    } else if (is(g, "D4h")) {
        if (is(d, "D4h"))
            s = "A1g";
        else if (is(d, "C4h"))
            s = "A2g";
        else if (is(d, "D4"))
            s = "A1u";
        else if (is(d, "C4v"))
            s = "A2u";
        else if (inv())
            s = is(d, "D2h") ? "B1g" : "Eg";
        else
            s = is(d, "D2d") ? "B1u" : "Eu";
    } else if (is(g, "D5h")) {
        s = is(d, "D5h") ? "A1'" : is(d, "C5h") ? "A2'" : is(d, "D5") ? "A1''" : is(d, "C5v") ? "A2''" : "E1''";
    } else if (is(g, "D6h")) {
        // B1 and B2 lower D6h to the same group, D3d for g and D3h for u, so the name cannot tell
        // them apart and the axis through an atom has to. The half turn about z is tested after
        // the one-dimensional species, since A1 and A2 keep it too.
        const bool through_atoms = keeps_c2_through_atom(reference, moved);
        if (is(d, "D6h"))
            s = "A1g";
        else if (is(d, "C6h"))
            s = "A2g";
        else if (is(d, "D3d"))
            s = through_atoms ? "B1g" : "B2g";
        else if (is(d, "D6"))
            s = "A1u";
        else if (is(d, "C6v"))
            s = "A2u";
        else if (is(d, "D3h"))
            s = through_atoms ? "B1u" : "B2u";
        else if (keeps_c2(moved, 2))   // E2 keeps the half turn about the main axis, E1 reverses it
            s = inv() ? "E2g" : "E2u";
        else
            s = inv() ? "E1g" : "E1u";
    } else if (is(g, "D2d")) {
        // Each one-dimensional species keeps a different half of the group: A2 the improper axis,
        // B1 the perpendicular two-fold axes, B2 the diagonal planes. What keeps none of these is
        // E.
        s = is(d, "D2d") ? "A1" : is(d, "S4") ? "A2" : is(d, "D2") ? "B1" : is(d, "C2v") ? "B2" : "E";
    } else if (is(g, "D3d")) {
        // The inversion is settled first, so each half needs to compare just the groups possible
        // there: D3d and S6 contain the inversion, D3 and C3v do not.
        if (inv())
            s = is(d, "D3d") ? "A1g" : is(d, "S6") ? "A2g" : "Eg";
        else
            s = is(d, "D3") ? "A1u" : is(d, "C3v") ? "A2u" : "Eu";
    } else if (is(g, "D4d")) {
        s = is(d, "D4d") ? "A1" : is(d, "S8") ? "A2" : is(d, "D4") ? "B1" : is(d, "C4v") ? "B2" : "E";
    } else if (is(g, "D5d")) {
        if (inv())
            s = is(d, "D5d") ? "A1g" : is(d, "S10") ? "A2g" : "Eg";
        else
            s = is(d, "D5") ? "A1u" : is(d, "C5v") ? "A2u" : "Eu";
    } else if (is(g, "D6d")) {
        s = is(d, "D6d") ? "A1" : is(d, "S12") ? "A2" : is(d, "D6") ? "B1" : is(d, "C6v") ? "B2" : "E";
    } else if (is(g, "S4")) {
        s = is(d, "S4") ? "A" : is(d, "C2") ? "B" : "E";
    } else if (is(g, "S6")) {
        if (inv())
            s = is(d, "S6") ? "Ag" : "Eg";
        else
            s = is(d, "C3") ? "Au" : "Eu";
    } else if (is(g, "S8")) {
        s = is(d, "S8") ? "A" : is(d, "C4") ? "B" : "E";
    } else if (is(g, "T")) {
        s = is(d, "T") || is(d, "C3") ? "A" : is(d, "D2") || is(d, "C2") ? "E" : "T";
    } else if (is(g, "Th")) {
        if (is(d, "Th"))
            s = "Ag";
        else if (is(d, "T"))
            s = "Au";
        else if (inv())
            s = is(d, "D2h") || is(d, "D2") ? "Eg" : "Tg";
        else
            s = is(d, "D2") || is(d, "C2") ? "Eu" : "Tu";
    } else if (is(g, "Td")) {
        s = is(d, "Td") ? "A1" : is(d, "T") ? "A2" : is(d, "D2") || is(d, "D2d") ? "E" : "T";
    } else if (is(g, "O")) {
        s = is(d, "O") ? "A1" : is(d, "T") ? "A2" : is(d, "D2") ? "E" : "T";
    }
    return index_of(s);
}
