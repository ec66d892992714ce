// The charge step of a calculation set-up: the charge model of the loaded
// force field, the QFX/MM3 charges from bond dipoles with their formal
// charges by type, the per-type overrides, and the copy into atoms.qpi.
#include "forcefield/assign/kcharge.h"

#include <cstddef>

#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/typing/oplsres.h"
#include "model/atoms.h"

namespace {

constexpr int METAL = 300;

Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }

bool has_pi(int i) { return (atom(i).flags & AF_PI) != 0; }

// Moment of the bond key (ta, tb): the pi-bond table's dipole when both atoms
// are pi atoms, else the dipole table's; 0 when the table searched has none.
float dipole_charge_moment(int ta, int tb, bool pi)
{
    const PKey key = bond_key(ta, tb);
    if (pi) {
        const int r = first_row_of(pibondprm, {&key});
        return r >= 0 ? pibondprm.row[static_cast<std::size_t>(r)].p[2] : 0.0f;
    }
    const int r = first_row_of(dipoleprm, {&key});
    return r >= 0 ? dipoleprm.row[static_cast<std::size_t>(r)].bmom : 0.0f;
}

bool aromatic_partner(int t) { return t == 2 || t == 3 || t == 4 || t == 40; }

// Each bond's dipole split into two equal and opposite charges,
// q = mu * 0.42 / r0 (debye over angstrom to electrons, halved per end);
// the positive end is the atom whose type comes first in the key.
void bond_dipole_charges(bool qfx)
{
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        int ta = atom(a).type, tb = atom(b).type;
        if (qfx) {
            if (ta >= METAL)
                ta = METAL;
            if (tb >= METAL)
                tb = METAL;
            // An aromatic carbon counts as an sp2 carbon except towards
            // another carbon of the pi system.
            if (ta == 40 && !aromatic_partner(tb))
                ta = 2;
            if (tb == 40 && !aromatic_partner(ta))
                tb = 2;
        }
        const float mu = dipole_charge_moment(ta, tb, has_pi(a) && has_pi(b));
        if (mu != 0.0f) {
            const double r0 = bond_r0[static_cast<std::size_t>(e)];
            const float q = r0 > 0.0 ? static_cast<float>(mu * 0.42 / r0) : 0.0f;
            if (ta <= tb) {
                atom(a).charge += 0.5 * q;
                atom(b).charge -= 0.5 * q;
            } else {
                atom(a).charge -= 0.5 * q;
                atom(b).charge += 0.5 * q;
            }
        }
        if (tb == 66) {
            if (ta == 3)
                atom(b).charge += -0.5;
            else if (ta == 18)
                atom(b).charge += -0.33;
        } else if (ta == 66) {
            if (tb == 3)
                atom(a).charge += -0.5;
            else if (tb == 18)
                atom(a).charge += -0.33;
        }
    }
}

bool has_neighbour_of_type(int i, std::initializer_list<int> types)
{
    for (int s = 0; s < MAXIAT; ++s) {
        const int k = atom(i).iat[s];
        if (k == 0)
            continue;
        for (int t : types)
            if (atom(k).type == t)
                return true;
    }
    return false;
}

int neighbour_count(int i)
{
    int n = 0;
    for (int s = 0; s < MAXIAT; ++s)
        n += atom(i).iat[s] != 0;
    return n;
}

bool has_triple_bond(int i)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atom(i).iat[s] != 0 && atom(i).bo[s] == 3)
            return true;
    return false;
}

// A halogen without a bond is a halide ion (QFX and MM3 number F, Cl, Br
// and I alike).
bool free_halide(int i)
{
    const int t = atom(i).type;
    return t >= 11 && t <= 14 && neighbour_count(i) == 0;
}

// Formal charges of the ionic QFX/MM3 types (atoms outside the pi system).
void formal_charges_by_type()
{
    for (int i = 1; i <= natom; ++i) {
        if (has_pi(i))
            continue;
        Atom& a = atom(i);
        switch (a.type) {
        case 16:
        case 30:
        case 58: a.charge += 1.0; break;
        case 41:
            if (!has_neighbour_of_type(i, {42, 4, 66}))
                a.charge += 1.0;
            break;
        case 46:
            if (!has_triple_bond(i))
                a.charge += 1.0;
            break;
        case 27:
        case 42:
        case 48: a.charge -= 1.0; break;
        case 11:
        case 12:
        case 13:
        case 14:
            if (free_halide(i))
                a.charge -= 1.0;
            break;
        case 25:
        case 47:
            if (neighbour_count(i) == 6)
                a.charge -= 1.0;
            break;
        default: break;
        }
    }
}

// MM3 types a charge-separated nitro group's oxygens as the amine oxide
// oxygen (69, no charge) and the carboxylate oxygen (47, -0.5): the group is
// neutral, and the carboxylate's half charge on its N=O oxygen would leave
// each nitro compound -0.5 short.
bool mm3_nitro_oxygen(int i)
{
    return ffchoice.ffparm == FF_MM3 && atom(i).type == 47 && has_neighbour_of_type(i, {46});
}

// A "charge" row of the atom's type replaces whatever the model gave.
void per_type_charges()
{
    for (int i = 1; i <= natom; ++i) {
        if (mm3_nitro_oxygen(i))
            continue;
        for (int r = 0; r < chargeprm.count; ++r) {
            if (chargeprm.row[static_cast<std::size_t>(r)].type == atom(i).type) {
                atom(i).charge = chargeprm.row[static_cast<std::size_t>(r)].charge;
                break;
            }
        }
    }
}

// Bond increments of the general table and the atoms' own formal charges,
// every atom (metals too) by the adjustment formula; atoms marked in skip
// (charged by their residue) and their bonds are left out.
void increment_charges_general(const std::vector<char>& skip)
{
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        if (skip[static_cast<std::size_t>(a)] || skip[static_cast<std::size_t>(b)])
            continue;
        const int ta = atom(a).type, tb = atom(b).type;
        const int lo = ta < tb ? ta : tb, hi = ta < tb ? tb : ta;
        const int r = lookup_key_row(bndchrgprm, lo * 100 + hi);
        if (r < 0)
            continue;
        const double w = bndchrgprm.row[static_cast<std::size_t>(r)].incr;
        const int gets = ta < tb ? b : a, gives = ta < tb ? a : b;
        atom(gives).charge -= w;
        atom(gets).charge += w;
    }
    for (int i = 1; i <= natom; ++i) {
        if (skip[static_cast<std::size_t>(i)])
            continue;
        Atom& a = atom(i);
        const int t = a.type;
        const bool ok = t >= 0 && t < MAXPRMTYPE;
        const double u = ok ? chargeprm.row[static_cast<std::size_t>(t)].mmff_fcadj : 0.0;
        const int v = ok ? atomprm[static_cast<std::size_t>(t)].valence : 0;
        a.charge += (1.0 - v * u) * a.fcharge;
        for (int s = 0; s < MAXIAT; ++s) {
            const int k = a.iat[s];
            if (k == 0 || atom(k).fcharge >= 0.0f)
                continue;
            const int tk = atom(k).type;
            const double uk = tk >= 0 && tk < MAXPRMTYPE ? chargeprm.row[static_cast<std::size_t>(tk)].mmff_fcadj : 0.0;
            a.charge += uk * atom(k).fcharge;
        }
    }
}

} // namespace

bool charges_from_bond_dipoles()
{
    const int ff = ffchoice.ffparm;
    return (ff == FF_QFX || ff == FF_MM3) && ffchoice.elecmode == ELEC_QQ;
}

bool charges_of_ions_only()
{
    const int ff = ffchoice.ffparm;
    return (ff == FF_QFX || ff == FF_MM3) && ffchoice.elecmode != ELEC_QQ;
}

void kcharge(Status& st)
{
    const int ff = ffchoice.ffparm;
    for (int i = 1; i <= natom; ++i) {
        atom(i).qpi = 0.0f;
        if (!(ff == FF_QFX && atom(i).type >= METAL))
            atom(i).charge = 0.0;
    }
    if (ff == FF_MMFF94) {
        mmff_charges();
        mmff_bci_charges();
    } else if (ff == FF_AMBER) {
        // Residues of the AMBER library take their template charges; any
        // other atom its formal charge and the increments (and, when no
        // residue matched at all, the user is told the charges are not
        // residue charges).
        const std::vector<char> charged = amber_residue_charges(st);
        increment_charges_general(charged);
        bool any = false;
        for (int i = 1; i <= natom && !any; ++i)
            any = charged[static_cast<std::size_t>(i)] != 0;
        if (natom > 0 && !any)
            st.warn("AMBER residue charges are not assigned: each atom has only its formal charge.", "Assign Amber");
    } else if (charges_from_bond_dipoles()) {
        bond_dipole_charges(ff == FF_QFX);
        formal_charges_by_type();
        per_type_charges();
    } else if (charges_of_ions_only()) {
        // The bond dipoles carry the molecule's polarity; the atoms only the
        // charges of ions. QFX's ionic types carry theirs; MM3 numbers its
        // types otherwise and has per-type rows for its ions, but no type
        // for a halide ion: a halogen without a bond is one.
        if (ff == FF_QFX) {
            formal_charges_by_type();
        } else {
            for (int i = 1; i <= natom; ++i)
                if (free_halide(i))
                    atom(i).charge -= 1.0;
        }
        per_type_charges();
    } else if (ff == FF_OPLSAA) {
        st.take(opls_charges());
        // The residues of a peptide take their residue charges.
        const std::vector<char> residue_atoms = oplsaa_residue_charges();
        // Regions whose groups do not add up take bond increments.
        opls_keep_formal_charge(residue_atoms);
    } else if (ff == FF_OPLSUA) {
        gasteiger_charges();
    } else {
        // MM2-Test's ions are its per-type rows; a halide ion, typed as a
        // covalent halogen, is a halogen without a bond as under QFX.
        if (ff == FF_MM2TEST)
            for (int i = 1; i <= natom; ++i)
                if (free_halide(i))
                    atom(i).charge -= 1.0;
        per_type_charges();
    }
    for (int i = 1; i <= natom; ++i)
        atom(i).qpi = static_cast<float>(atom(i).charge);
}
