// Periodic boxes of copies of one molecule, and the PBC switch.
// Reads and writes: atoms, natom, pbcbox, ffterms (periodic switches),
// extcharges (read). Uses the solvent box filler for the copies.
#include "edit/pbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "files/keepstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "model/geometry.h"
#include "model/renumber.h"

namespace {

// Used as mass * kDensityUnit / volume: 1000 g/mol in a cube of edge 10 A (1000 A^3) comes to
// 1.661 g/cm^3.
constexpr double kDensityUnit = 1.6611295681063124;   // (g/mol)/(g/cm^3) to A^3
constexpr double kPad = 0.6;                          // added to each extent, A
constexpr double kLeastExtent = 1.0;                  // extents of 0.9 A or less count as this

double atom_mass(int i)
{
    // The element table counts from 0, hence z - 1; an atom with atomic number 0 or less weighs
    // nothing and so does not pull the mass centre.
    const int z = atoms[i].atnum;
    return z > 0 ? element_mass(z - 1) : 0.0;
}

// Extents (largest minus smallest coordinate), mass and mass centre of the
// whole structure.
void measure(double ext[3], double* mass, double centre[3])
{
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, c[3] = {0, 0, 0}, m = 0.0;
    for (int i = 1; i <= natom; ++i) {
        const double p[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        const double w = atom_mass(i);
        m += w;
        for (int k = 0; k < 3; ++k) {
            // The first atom seeds both bounds. Starting from 0 instead would stretch the extents
            // to the origin for a molecule lying away from it.
            lo[k] = i == 1 ? p[k] : std::min(lo[k], p[k]);
            hi[k] = i == 1 ? p[k] : std::max(hi[k], p[k]);
            c[k] += w * p[k];
        }
    }
    *mass = m;
    for (int k = 0; k < 3; ++k) {
        ext[k] = std::fabs(hi[k] - lo[k]);
        // A structure without mass, or without atoms, gets the origin as its centre instead of a
        // division by zero.
        centre[k] = m > 0.0 ? c[k] / m : 0.0;
    }
}

// A planar or linear molecule can have an extent of 0 along an axis, which would turn a volume
// multiplied up from bare extents into 0. An extent of 0.95 passes unchanged, 0.9 becomes 1.0.
double usable_extent(double e) { return e > 0.9 ? e : kLeastExtent; }

// Molecule number 0 is the first copy, so a one-molecule box, whose atoms pbc_control_apply sets
// to 0, does not count as several.
bool several_molecules()
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].molnum != 0)
            return true;
    return false;
}

// Takes the snapshot once per session, so that Cancel goes back to the structure the dialog found
// and not to the state before the latest button. Call it before the structure is touched and
// before changed is set, since a set flag stops the snapshot.
void keep_before_change(PBoxSession* s)
{
    if (!s->changed && s->kept == nullptr)
        s->kept = std::make_shared<KeptStructure>();
}

} // namespace

void pbox_begin(PBoxSession* s)
{
    *s = PBoxSession{};
    s->atoms_at_open = natom;
    s->density = 1.0;
    // With one atom or none, mass stays 0, and pbox_read_request then returns 0 whatever is typed.
    if (natom <= 1)
        return;
    double ext[3];
    measure(ext, &s->mass, s->centre);
    s->solutevol = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double e = usable_extent(ext[k]);
        // An extent of 4.0 is shown as 8.0 and enters the volume as 4.6; an extent of 0 gives 2.0
        // and 1.6.
        s->shown[k] = 2.0 * e;
        s->dim[k] = e + kPad;
        s->solutevol *= s->dim[k];
    }
}

int pbox_read_request(PBoxSession* s, const std::string& nmol_text, const std::string& density_text)
{
    // Only leading digits count: "12abc" gives 12, "abc" gives 0 and keeps the previous number,
    // and "123456" is cut to 12345.
    const int n = std::atoi(nmol_text.substr(0, 5).c_str());
    if (n > 0)
        s->nmol = n;
    const double d = std::atof(density_text.substr(0, 5).c_str());
    if (d > 0.0)
        s->density = d;
    // Cleared first, so that an unusable request cannot leave the edge of an earlier one behind.
    s->edge = 0.0;
    if (s->nmol <= 0 || !(s->density > 0.0) || !(s->mass > 0.0))
        return 0;
    s->edge = solvent_box_edge(s->nmol, s->mass, s->density, s->solutevol);
    return s->edge > 0.0 ? 1 : 0;
}

int pbox_build(PBoxSession* s, SolvResult* res, std::string* err)
{
    *res = SolvResult{};
    if (natom == 0) {
        *err = "There is no molecule to build a box from.";
        return 0;
    }
    if (natom > MAXSOLVATOM) {
        char text[120];
        std::snprintf(text, sizeof text, "Build Cell takes a molecule of at most %d atoms; this one has %d.",
                      MAXSOLVATOM, natom);
        *err = text;
        return 0;
    }
    // Both conditions are needed: a structure in a one-molecule box may still serve as the
    // template.
    if (pbcbox.nmol > 0 && several_molecules()) {
        *err = "The structure is already a box of several molecules: Reset Cell first.";
        return 0;
    }
    if (s->nmol <= 0) {
        *err = "Number of Molecules Not Set";
        return 0;
    }
    if (!(s->density > 0.0)) {
        *err = "The density must be above 0.";
        return 0;
    }

    // The template: every atom of the molecule with its bonds, centred on
    // its mass centre.
    SolvTemplate t;
    t.name = "cell";
    t.family = FF_QFX;
    t.atom.resize(static_cast<std::size_t>(natom));
    // Charges are set aside here because the atom tables are emptied before the copies are made.
    std::vector<double> charge(static_cast<std::size_t>(natom));
    double m = 0.0, c[3] = {0, 0, 0}, lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int i = 1; i <= natom; ++i) {
        SolvAtom& a = t.atom[static_cast<std::size_t>(i - 1)];
        a.type = atoms[i].type_qfx;
        for (int k = 0; k < MAXIAT; ++k) {
            a.iat[k] = atoms[i].iat[k];
            a.bo[k] = atoms[i].bo[k];
        }
        a.x = atoms[i].x;
        a.y = atoms[i].y;
        a.z = atoms[i].z;
        a.mass = atom_mass(i);
        charge[static_cast<std::size_t>(i - 1)] = atoms[i].charge;
        m += a.mass;
        const double p[3] = {a.x, a.y, a.z};
        for (int k = 0; k < 3; ++k) {
            c[k] += a.mass * p[k];
            lo[k] = i == 1 ? p[k] : std::min(lo[k], p[k]);
            hi[k] = i == 1 ? p[k] : std::max(hi[k], p[k]);
        }
    }
    if (!(m > 0.0)) {
        *err = "The molecule has no mass.";
        return 0;
    }
    for (SolvAtom& a : t.atom) {
        a.x -= c[0] / m;
        a.y -= c[1] / m;
        a.z -= c[2] / m;
    }
    t.mass = m;
    s->mass = m;
    if (!density_allowed(s->density)) {
        *err = DENSITY_RANGE_MESSAGE;
        return 0;
    }
    s->edge = solvent_box_edge(s->nmol, s->mass, s->density, s->solutevol);
    if (!(s->edge > 0.0)) {
        *err = "Number of Molecules Not Set";
        return 0;
    }

    // Two snapshots with different lifetimes: the session's serves Cancel, while the local one
    // undoes only this build. If a build after Relax Cell places nothing, the relaxed structure
    // comes back, not the one from opening. Both must be taken before the tables are emptied.
    keep_before_change(s);
    const KeptStructure before;
    empty_structure_tables();

    SolvRequest req;
    req.nmol = s->nmol;
    req.edge = s->edge;
    // Half the longest extent: a molecule measuring 4 by 6 by 3 A gives 3.
    req.sep = 0.5 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const int ok = fill_solvent_box(t, req, res);
    log_line("Periodic box of %d copies asked for, edge %.4f A: %s\n", s->nmol, s->edge, pbox_report(*res).c_str());
    if (res->placed == 0) {
        before.restore();
        *err = "Not one copy of the molecule could be placed in the box.";
        return 0;
    }
    // Charges that came with the structure go to every copy.
    const int nt = static_cast<int>(t.atom.size());
    // The count check makes sure the atoms are whole copies before charges are dealt out by
    // position. With 3 atoms per copy, atom 5 takes index (5 - 1) % 3 = 1, the template's second
    // atom.
    if (extcharges != 0 && natom == res->placed * nt)
        for (int i = 1; i <= natom; ++i)
            atoms[i].charge = charge[static_cast<std::size_t>((i - 1) % nt)];
    // Set only once copies are in place; after a failed first build Cancel has nothing to restore.
    s->changed = true;
    return ok;
}

int pbox_relax(PBoxSession* s, const std::function<int()>& minimize)
{
    keep_before_change(s);
    // Marked before the run, so that Cancel restores the structure whatever result minimize
    // returns.
    s->changed = true;
    return minimize();
}

int pbox_reset(PBoxSession* s, std::string* err)
{
    if (pbcbox.nmol <= 0 || !several_molecules()) {
        *err = "There is no box of several molecules to reset.";
        return 0;
    }
    keep_before_change(s);
    s->changed = true;
    remove_lone_pairs(0);
    // delete_atom counts natom down and clears the hydrogens of the atom it
    // deletes; compact_atoms then counts what is left.
    const int n = natom;
    // The bound is the count saved beforehand, because natom shrinks during the loop and would end
    // it before the last copies. Type 0 marks an entry already cleared, which must not be deleted
    // again.
    for (int i = 1; i <= n; ++i)
        if (atoms[i].type != 0 && atoms[i].molnum != 0)
            delete_atom(i);
    compact_atoms();
    // Every atom: the atoms the filler makes belong to substructure 0, so
    // "the atoms in no substructure" would be none of them.
    center_atoms(-2);
    show_status(add_hydrogens());
    // Comes last so that the list includes the bonds of the hydrogens just added.
    rebuild_bond_list();
    return 1;
}

void pbox_ok(PBoxSession* s)
{
    // Dropping the snapshot makes the changes final: a later pbox_cancel on this session does
    // nothing.
    s->kept.reset();
    s->changed = false;
}

void pbox_cancel(PBoxSession* s)
{
    // A snapshot alone is not enough, since a build that placed nothing leaves one behind with
    // changed still false.
    if (s->changed && s->kept != nullptr)
        s->kept->restore();
    s->kept.reset();
    s->changed = false;
}

std::string pbox_report(const SolvResult& res)
{
    char text[300];
    std::snprintf(text, sizeof text, "%d of %d molecules placed (%d atoms); density %.4f g/cm^3.", res.placed,
                  res.requested, res.atoms_added, res.density);
    std::string s = text;
    if (res.placed < res.requested)
        s += " The box holds fewer molecules than asked for.";
    return s;
}

// ---------------------------------------------------------------------------

void pbc_control_begin(PbcControl* c)
{
    *c = PbcControl{};
    double ext[3];
    measure(ext, &c->mass, c->centre);
    // The edges of a box in force are taken as they are, not recomputed from the extents.
    if (pbcbox.nmol > 0) {
        c->edge[0] = pbcbox.a;
        c->edge[1] = pbcbox.b;
        c->edge[2] = pbcbox.c;
        c->use = c->was_on = true;
        return;
    }
    double v = 1.0, longest = 0.0;
    for (double e : ext) {
        const double d = usable_extent(e) + kPad;
        v *= d;
        longest = std::max(longest, d);
    }
    // For a long molecule the cube root is too short: padded extents of 10, 2 and 2 A give 3.42,
    // so the edge becomes 10.
    const double edge = std::max(std::cbrt(v), longest);
    c->edge[0] = c->edge[1] = c->edge[2] = edge;
}

void pbc_control_toggle(PbcControl* c) { c->use = !c->use; }

void pbc_control_apply(const PbcControl& c)
{
    // Ticking and unticking again changes nothing, and a box already in force keeps its edges and
    // density.
    if (c.use == c.was_on)
        return;
    if (!c.use) {
        // A count of 0 is what marks the box as absent; its edges stay in the record.
        pbcbox.nmol = 0;
        ffterms.use_pbc = ffterms.use_minimage = ffterms.use_ewald = ffterms.use_lattice = 0;
        return;
    }
    // The centre was measured in pbc_control_begin, so the atoms must not move between the two
    // calls. Setting molnum to 0 makes the whole structure one molecule.
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x -= c.centre[0];
        atoms[i].y -= c.centre[1];
        atoms[i].z -= c.centre[2];
        atoms[i].molnum = 0;
    }
    pbcbox.nmol = 1;
    pbcbox.a = c.edge[0];
    pbcbox.b = c.edge[1];
    pbcbox.c = c.edge[2];
    const double v = c.edge[0] * c.edge[1] * c.edge[2];
    // An edge of 0 would make the volume 0, so the density is then recorded as 0 instead of
    // dividing.
    pbcbox.density = v > 0.0 ? c.mass * kDensityUnit / v : 0.0;
}
