// Atom-typing driver and type columns: which typer runs for the loaded force
// field, and the copy of a force field's column into the active type.
#include "forcefield/typing/typing.h"

#include "forcefield/typing/lonepairs.h"

#include <cassert>
#include <cstdio>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/ambersmall.h"
#include "forcefield/typing/ambertyping.h"
#include "forcefield/typing/oplsres.h"
#include "forcefield/typing/qfxtyping.h"
#include "forcefield/typing/typerules.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

constexpr int HCHECK_ATOMS = 16;   // carbon and oxygen atoms the hydrogen test looks at

bool valid_atom(int a) { return a >= 1 && a < MAXATOM; }

// Sum of the bond orders of an atom's ordinary bonds (coordinated ones excluded).
int ordinary_valence(const Atom& at)
{
    int sum = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] != 0 && at.bo[k] != 9)
            sum += at.bo[k];
    return sum;
}

int hydrogen_neighbours(const Atom& at)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (valid_atom(at.iat[k]) && atoms[at.iat[k]].atnum == 1)
            ++n;
    return n;
}

// The carbon of an isonitrile drawn R-N+#C-: complete with its triple bond.
bool isonitrile_carbon(const Atom& at)
{
    if (at.atnum != 6 || at.fcharge > -0.5f)
        return false;
    for (int k = 0; k < MAXIAT; ++k)
        if (at.iat[k] != 0 && at.bo[k] == 3 && atoms[at.iat[k]].atnum == 7)
            return true;
    return false;
}

// A carbon or oxygen with fewer bonds than its QFX type needs: the
// structure was drawn without its hydrogens.
bool lacks_hydrogens(const Atom& at)
{
    int sum = ordinary_valence(at);
    if (at.atnum == 6)
        return (at.type_qfx == 40 || isonitrile_carbon(at)) ? sum < 3 : sum < 4;
    return sum < 1 || (sum == 1 && at.type_qfx == 6);
}

bool has_type_column(int ffcode)
{
    return ffcode == FF_QFX || ffcode == FF_MM3 || ffcode == FF_AMBER || ffcode == FF_MMFF94 ||
           ffcode == FF_OPLSUA || ffcode == FF_OPLSAA;
}

} // namespace

const int* ff_type_column(const Atom& at, int ffcode)
{
    switch (ffcode) {
    case FF_QFX: return &at.type_qfx;
    case FF_MM3: return &at.type_mm3;
    case FF_AMBER: return &at.type_amber;
    case FF_MMFF94: return &at.type_mmff;
    case FF_OPLSUA: return &at.type_oplsua;
    case FF_OPLSAA: return &at.type_oplsaa;
    default: return nullptr;
    }
}

int* ff_type_column(Atom& at, int ffcode)
{
    return const_cast<int*>(ff_type_column(static_cast<const Atom&>(at), ffcode));
}

int* type_column(int atom, int ffcode)
{
    assert(valid_atom(atom));
    return ff_type_column(atoms[atom], ffcode);
}

TypingPlan plan_typing()
{
    TypingPlan plan{};
    if (ffchoice.ffparm == FF_OPLSUA) {
        plan.qfx_typing = 1;   // fills the OPLS-UA column; the set-up activates it
        return plan;
    }

    int seen = 0;              // carbon and oxygen atoms looked at
    int carbons = 0;
    int carbons_with_h = 0;
    for (int i = 1; i <= natom && seen < HCHECK_ATOMS; ++i) {
        const Atom& at = atoms[i];
        if (at.atnum != 6 && at.atnum != 8)
            continue;
        // The first carbon or oxygen of the table is never tested.
        if (seen > 0 && lacks_hydrogens(at)) {
            plan.qfx_typing = 1;
            plan.activate = ffchoice.ffparm;
            return plan;
        }
        ++seen;
        if (at.atnum == 6) {
            ++carbons;
            if (hydrogen_neighbours(at) > 0)
                ++carbons_with_h;
        }
    }
    if (carbons > 0 && carbons_with_h == 0) {
        plan.rules = 1;
        plan.activate = ffchoice.ffparm;
        return plan;
    }

    switch (ffchoice.ffparm) {
    case FF_QFX:
        plan.rules = 1;
        plan.activate = FF_QFX;
        break;
    case FF_MM3:
    case FF_MMFF94:
    case FF_AMBER:
    case FF_OPLSAA:
        for (int i = 1; i <= natom; ++i) {
            if (atoms[i].type_qfx == LONE_PAIR) {
                plan.remove_lp = 1;
                break;
            }
        }
        plan.rules = 1;
        plan.activate = ffchoice.ffparm;
        break;
    default:
        plan.unsupported = 1;
        break;
    }
    return plan;
}

Status type_atoms()
{
    Status st;
    TypingPlan plan = plan_typing();
    if (plan.unsupported) {
        st.warn("No typing rules for this force field are implemented!", "ERROR");
        return st;
    }
    if (plan.qfx_typing)
        st.take(type_qfx_atoms());
    if (plan.remove_lp)
        remove_lone_pairs(1);
    if (plan.rules)
        st.take(apply_typing_rules());
    if (plan.activate != 0)
        st.take(FField(plan.activate));
    return st;
}

Status FField(int ffcode)
{
    Status st;
    // The AMBER column of residues comes from their templates, not from the
    // cross-reference of QFX types (which has no AMBER type for, e.g., the
    // hydrogen of an amide nitrogen); every other atom gets its ff94 type by
    // the small-molecule rules, or none, and the user is told which.
    std::vector<int> amber_untyped;
    if (ffcode == FF_AMBER)
        amber_untyped = type_amber_small_molecules(type_amber_residues(), st);
    // Likewise the OPLS-AA column of a peptide's residues: GROMACS's residue
    // types, which the element rules cannot tell from the small-molecule ones.
    if (ffcode == FF_OPLSAA)
        type_oplsaa_residues();
    if (has_type_column(ffcode)) {
        for (int i = 1; i <= natom; ++i) {
            Atom& at = atoms[i];
            int t = *type_column(i, ffcode);
            at.type = t;
            // A type's class comes from its own atom line; files have gaps
            // in their type numbers, so the count of lines read says nothing.
            int cls = t;
            if (t >= 0 && t < MAXPRMTYPE && atomprm[t].type == t)
                cls = ffcode == FF_OPLSUA ? atomprm[t].oplsclass : atomprm[t].tclass;
            at.tclass = cls;
        }
        ffchoice.fftyped = ffcode;
    }
    if (!amber_untyped.empty()) {
        st.warn(amber_untyped_message(amber_untyped), "ERROR");
        return st;
    }
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "Error setting atom types in FField: %d %d %d %d\n", ffcode, i,
                          atoms[i].type, atoms[i].atnum);
            st.warn(msg, "ERROR");
            break;
        }
    }
    return st;
}
