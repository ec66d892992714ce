// The restraint tables as the Mark menu's dialogs edit them.
#include "edit/fixtables.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "model/restraints.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"

namespace {

constexpr double RAD_TO_DEG = 57.29577951308232;

// Atom numbers run from 1 to natom, so this refuses 0, an empty selection entry, and also a number
// above natom that a table entry may still hold.
bool valid_atom(int a) { return a >= 1 && a <= natom; }

double distance_of(int a, int b)
{
    if (!valid_atom(a) || !valid_atom(b))
        return 0.0;
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Angle a-b-c at b in degrees; 0 when two of the atoms coincide.
double angle_of(int a, int b, int c)
{
    if (!valid_atom(a) || !valid_atom(b) || !valid_atom(c))
        return 0.0;
    const double u[3] = {atoms[a].x - atoms[b].x, atoms[a].y - atoms[b].y, atoms[a].z - atoms[b].z};
    const double v[3] = {atoms[c].x - atoms[b].x, atoms[c].y - atoms[b].y, atoms[c].z - atoms[b].z};
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // An arm of zero length has no direction, and the division below would be 0/0.
    if (uu <= 0.0 || vv <= 0.0)
        return 0.0;
    double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / std::sqrt(uu * vv);
    // Rounding can carry the quotient just past 1 or -1 for atoms in a line, where acos would
    // return NaN. Arms (1,0,0) and (0,2,0) give cosine 0 and so 90 degrees.
    cosine = cosine > 1.0 ? 1.0 : cosine < -1.0 ? -1.0 : cosine;
    return std::acos(cosine) * RAD_TO_DEG;
}

bool refuse(const char* text, const char* caption)
{
    show_error(text, caption);
    return false;
}

// A dialog that does not open.
int refuse_open(const char* text, const char* caption)
{
    show_error(text, caption);
    return 0;
}

// Orders the pair before the search, so picking 7 then 3 finds an existing 3-7 entry and adds
// nothing. An empty selection entry or the same atom twice is dropped silently, which lets
// open_distance call this with an incomplete selection.
void add_distance(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    if (a == 0 || b == 0 || a == b)
        return;
    for (int e = 0; e < fixdist.count; ++e)
        if (fixdist.a[e] == a && fixdist.b[e] == b)
            return;
    // The room check stands after the duplicate search, so a pair already in a full table raises
    // no message. open_distance still opens the dialog after this box.
    if (fixdist.count >= MAXFIXDIST) {
        show_error("Maximum number of 300 fixed distances exceeded", "Fix Distance Setup");
        return;
    }
    const int e = fixdist.count++;
    fixdist.a[e] = a;
    fixdist.b[e] = b;
    // A new restraint holds the distance the atoms have: a target of 0
    // would pull them onto each other at the next minimization.
    fixdist.r0[e] = static_cast<float>(distance_of(a, b));
    fixdist.k[e] = 100.0f;
}

// Only the ends are swapped, as b is the vertex: 9-4-2 is stored as 2-4-9, the same angle. There
// is no room check here, so the caller must make sure that the count is below MAXFIXANG, as
// open_angle does.
void add_angle(int a, int b, int c)
{
    if (a > c)
        std::swap(a, c);
    if (a == 0 || b == 0 || c == 0)
        return;
    for (int e = 0; e < fixang.count; ++e)
        if (fixang.a[e] == a && fixang.b[e] == b && fixang.c[e] == c)
            return;
    const int e = fixang.count++;
    fixang.a[e] = a;
    fixang.b[e] = b;
    fixang.c[e] = c;
    // Like a distance, a new angle restraint holds the angle the atoms have:
    // a target of 0 would fold the three atoms onto a line at the next
    // minimization.
    fixang.theta0[e] = static_cast<float>(angle_of(a, b, c));
    fixang.k[e] = 5.0f;
}

// Reversing a torsion means swapping both pairs: 9-4-2-1 becomes 1-2-4-9, which has the same
// dihedral, while swapping the ends alone would name another one. The caller must have checked the
// count against MAXFIXTOR.
void add_torsion(int a, int b, int c, int d)
{
    if (!(a < d)) {
        std::swap(a, d);
        std::swap(b, c);
    }
    if (a == 0 || b == 0 || c == 0 || d == 0)
        return;
    for (int e = 0; e < fixtor.count; ++e)
        if (fixtor.a[e] == a && fixtor.b[e] == b && fixtor.c[e] == c && fixtor.d[e] == d)
            return;
    const int e = fixtor.count++;
    fixtor.a[e] = a;
    fixtor.b[e] = b;
    fixtor.c[e] = c;
    fixtor.d[e] = d;
    // The torsion the atoms have, in whole degrees: a target of 0 would
    // turn them eclipsed at the next minimization.
    fixtor.start[e] = fixtor.target[e] = static_cast<int>(std::lround(dihedral_angle(a, b, c, d)));
}

} // namespace

// Finds the order of the atoms from the ends the bonds share, whichever way round each was picked.
// Bonds (2,1), (2,3), (4,3) share 2 and then 3, so out becomes 1, 2, 3, 4. The bonds must be
// picked in chain order, since each is compared only with its neighbour in the list.
void torsion_from_bonds(int out[4])
{
    const int p0 = bond_marks.a[0], q0 = bond_marks.b[0];
    const int p1 = bond_marks.a[1], q1 = bond_marks.b[1];
    const int p2 = bond_marks.a[2], q2 = bond_marks.b[2];
    const bool p0_shared = p0 == p1 || p0 == q1;
    out[0] = p0_shared ? q0 : p0;
    out[1] = p0_shared ? p0 : q0;
    out[2] = (p1 == p0 || p1 == q0) ? q1 : p1;
    out[3] = (p2 == p1 || p2 == q1) ? q2 : p2;
}

namespace {

int open_distance()
{
    const int s1 = selected[1], s2 = selected[2];
    // An incomplete selection is enough when the table has entries: the dialog then opens on them
    // and add_distance adds nothing.
    if ((s1 == 0 || s2 == 0) && fixdist.count == 0)
        return refuse_open("You must select two atoms.", "Fix Distance Setup");
    add_distance(s1, s2);
    return 1;
}

int open_angle()
{
    // A full table keeps the dialog closed, even when the selection repeats an entry; add_angle
    // relies on this check.
    if (fixang.count >= MAXFIXANG)
        return refuse_open("Maximum number of 10 fixed angles exceeded", "Fix Angle Setup");
    const int s1 = selected[1], s2 = selected[2], s3 = selected[3];
    if ((s1 == 0 || s2 == 0 || s3 == 0) && fixang.count == 0)
        return refuse_open("You must select three atoms.", "Fix Angle Setup");
    add_angle(s1, s2, s3);
    return 1;
}

int open_torsion()
{
    const bool four_atoms = selected[1] != 0 && selected[2] != 0 && selected[3] != 0 && selected[4] != 0;
    const bool three_bonds = bond_marks.a[0] != 0 && bond_marks.a[1] != 0 && bond_marks.a[2] != 0;
    if (!four_atoms && !three_bonds && fixtor.count == 0)
        return refuse_open("You must select four atoms first", "Fix Torsion Setup");
    if (fixtor.count >= MAXFIXTOR)
        return refuse_open("Ten angles already set.  Select Reset from Mark Menu to start again.", "Fix Torsion Setup");
    int t[4] = {selected[1], selected[2], selected[3], selected[4]};
    // The marked bonds are used only when the first selection entry is empty. Without three bonds
    // either, the table must have entries to have come this far, so the dialog opens on them
    // unchanged.
    if (selected[1] == 0) {
        if (!three_bonds)
            return 1;
        torsion_from_bonds(t);
    }
    add_torsion(t[0], t[1], t[2], t[3]);
    return 1;
}

void show_number(DlgHandle dlg, int id, double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.3f", v);
    set_dlg_text(dlg, id, buf);
}

void show_values(FixKind kind, DlgHandle dlg, int e)
{
    switch (kind) {
    case FIX_DISTANCE:
        show_number(dlg, FIX_VALUE, static_cast<double>(fixdist.r0[e]));
        show_number(dlg, FIX_FORCE, static_cast<double>(fixdist.k[e]));
        break;
    case FIX_ANGLE:
        show_number(dlg, FIX_VALUE, static_cast<double>(fixang.theta0[e]));
        show_number(dlg, FIX_FORCE, static_cast<double>(fixang.k[e]));
        break;
    case FIX_TORSION: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", fixtor.start[e]);
        set_dlg_text(dlg, FIX_VALUE, buf);
        break;
    }
    }
}

// Change: false after a refusal (a value stored before it stays).
bool change_values(FixKind kind, DlgHandle dlg, int e)
{
    switch (kind) {
    case FIX_DISTANCE: {
        const float r0 = static_cast<float>(get_dlg_double(dlg, FIX_VALUE));
        // The negated comparison refuses NaN as well as zero and negative numbers.
        if (!(r0 > 0.0f))
            return refuse("You must input a distance to fix.", "Fix Distance Setup");
        // Stored before the force is read, so a refused force leaves the new distance with the old
        // force.
        fixdist.r0[e] = r0;
        const float k = static_cast<float>(get_dlg_double(dlg, FIX_FORCE));
        if (!(k > 0.0f))
            return refuse("You must input a force constant to fix this distance (100Md/A is a good value).",
                          "Fix Distance Setup");
        fixdist.k[e] = k;
        return true;
    }
    case FIX_ANGLE: {
        const float t = static_cast<float>(get_dlg_double(dlg, FIX_VALUE));
        if (!(t > 0.0f))
            return refuse("You must input an angle to fix.", "Fix Angle Setup");
        fixang.theta0[e] = t;
        const float k = static_cast<float>(get_dlg_double(dlg, FIX_FORCE));
        if (!(k > 0.0f))
            return refuse("You must input a force constant to fix this angle (5.0 is a good value).",
                          "Fix Angle Setup");
        fixang.k[e] = k;
        return true;
    }
    case FIX_TORSION:
        // Any integer is accepted, as 0 and negative dihedrals are valid; start and target stay
        // equal, as add_torsion sets them.
        fixtor.start[e] = fixtor.target[e] = get_dlg_int(dlg, FIX_VALUE);
        return true;
    }
    return false;
}

// Closes the gap by moving the later entries down one, which keeps the order the list rows depend
// on. Deleting entry 1 of 4 copies 2 to 1 and 3 to 2, then clears slot 3. The index must be a
// current one, because the count drops whatever e is.
void delete_entry(FixKind kind, int e)
{
    switch (kind) {
    case FIX_DISTANCE:
        for (int j = e; j + 1 < fixdist.count; ++j) {
            fixdist.a[j] = fixdist.a[j + 1];
            fixdist.b[j] = fixdist.b[j + 1];
            fixdist.r0[j] = fixdist.r0[j + 1];
            fixdist.k[j] = fixdist.k[j + 1];
        }
        --fixdist.count;
        fixdist.a[fixdist.count] = fixdist.b[fixdist.count] = 0;
        fixdist.r0[fixdist.count] = fixdist.k[fixdist.count] = 0.0f;
        break;
    case FIX_ANGLE:
        for (int j = e; j + 1 < fixang.count; ++j) {
            fixang.a[j] = fixang.a[j + 1];
            fixang.b[j] = fixang.b[j + 1];
            fixang.c[j] = fixang.c[j + 1];
            fixang.theta0[j] = fixang.theta0[j + 1];
            fixang.k[j] = fixang.k[j + 1];
        }
        --fixang.count;
        fixang.a[fixang.count] = fixang.b[fixang.count] = fixang.c[fixang.count] = 0;
        fixang.theta0[fixang.count] = fixang.k[fixang.count] = 0.0f;
        break;
    case FIX_TORSION:
        // The driver's end and step stay with their index.
        for (int j = e; j + 1 < fixtor.count; ++j) {
            fixtor.a[j] = fixtor.a[j + 1];
            fixtor.b[j] = fixtor.b[j + 1];
            fixtor.c[j] = fixtor.c[j + 1];
            fixtor.d[j] = fixtor.d[j + 1];
            fixtor.start[j] = fixtor.start[j + 1];
            fixtor.target[j] = fixtor.target[j + 1];
        }
        --fixtor.count;
        fixtor.a[fixtor.count] = fixtor.b[fixtor.count] = fixtor.c[fixtor.count] = fixtor.d[fixtor.count] = 0;
        fixtor.start[fixtor.count] = fixtor.target[fixtor.count] = 0;
        break;
    }
}

} // namespace

int fix_dialog_open(FixKind kind)
{
    switch (kind) {
    case FIX_DISTANCE: return open_distance();
    case FIX_ANGLE: return open_angle();
    case FIX_TORSION: return open_torsion();
    }
    return 0;
}

int fix_count(FixKind kind)
{
    switch (kind) {
    case FIX_DISTANCE: return fixdist.count;
    case FIX_ANGLE: return fixang.count;
    case FIX_TORSION: return fixtor.count;
    }
    return 0;
}

const char* fix_header(FixKind kind)
{
    switch (kind) {
    case FIX_DISTANCE: return "    #      #        Dist    Fix At     Force:";
    case FIX_ANGLE: return "    #     #     #   Angle    Fix At     Force:";
    case FIX_TORSION: return "    #     #     #     #   Angle    Fix At";
    }
    return "";
}

// Measures the current values from the coordinates at each call, so a rebuilt list shows where the
// atoms are now. The row number equals the table index, which fix_command relies on when it takes
// the list selection as an entry.
std::vector<std::string> fix_rows(FixKind kind)
{
    std::vector<std::string> rows;
    char buf[128];
    for (int e = 0; e < fix_count(kind); ++e) {
        switch (kind) {
        case FIX_DISTANCE:
            std::snprintf(buf, sizeof buf, "%6i %6i %7.3f %7.3f %7.2f", fixdist.a[e], fixdist.b[e],
                          distance_of(fixdist.a[e], fixdist.b[e]), static_cast<double>(fixdist.r0[e]),
                          static_cast<double>(fixdist.k[e]));
            break;
        case FIX_ANGLE:
            std::snprintf(buf, sizeof buf, "%6i %6i %6i %7.3f %7.3f %7.2f", fixang.a[e], fixang.b[e], fixang.c[e],
                          angle_of(fixang.a[e], fixang.b[e], fixang.c[e]), static_cast<double>(fixang.theta0[e]),
                          static_cast<double>(fixang.k[e]));
            break;
        case FIX_TORSION:
            std::snprintf(buf, sizeof buf, "%6i %6i %6i %6i %7.3f %6i", fixtor.a[e], fixtor.b[e], fixtor.c[e],
                          fixtor.d[e], dihedral_angle(fixtor.a[e], fixtor.b[e], fixtor.c[e], fixtor.d[e]),
                          fixtor.start[e]);
            break;
        }
        rows.emplace_back(buf);
    }
    return rows;
}

// The highlighted row and the row whose values are in the fields can differ: after Edit on row 0,
// highlighting row 2 and pressing Change still writes to row 0. Both indices are checked against
// the current count before use.
int fix_command(FixKind kind, FixDialogState& state, DlgHandle dlg, int id)
{
    const int n = fix_count(kind);
    switch (id) {
    case FIX_EDIT:
        if (state.pending >= 0 && state.pending < n) {
            state.edited = state.pending;
            show_values(kind, dlg, state.edited);
        }
        return 0;
    case FIX_CHANGE:
        if (state.edited < 0 || state.edited >= n)
            return 0;
        // The result is ignored because a refusal can follow a stored distance or angle; returning
        // 1 rebuilds the list in either case.
        change_values(kind, dlg, state.edited);
        redraw_view();
        return 1;
    case FIX_DELETE:
        if (state.pending < 0 || state.pending >= n)
            return 0;
        state.edited = state.pending;
        delete_entry(kind, state.edited);
        // The rows have moved, so an old index would name another entry or none. Change does
        // nothing until Edit is used again.
        state.pending = state.edited = -1;
        return 1;
    default:
        return 0;
    }
}

// Dropping the count is enough to empty the table, since the loops and checks here stop at it; the
// old numbers stay in the arrays until add_torsion overwrites them.
void fix_torsion_close() { fixtor.count = 0; }
