// OPLS-AA residue templates and their use in typing and charges.
#include "forcefield/typing/oplsres.h"

#include <cstddef>
#include <cstring>

#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

// Caps lead the template list; everything after them is an amino acid.
constexpr int CAP_TEMPLATES = 4;

} // namespace

// Built from the included data on the first call and kept until the program ends, so references
// and pointers into it stay valid. A template's position is its identity: m.templ and the torsion
// table both index by it, so reordering one list means reordering the other.
const std::vector<AmberTemplate>& oplsaa_templates()
{
    static const std::vector<AmberTemplate> t = {
#include "forcefield/typing/oplsres_data.inc"
    };
    return t;
}

const std::vector<std::vector<ResidueTorsion>>& oplsaa_template_torsions()
{
    static const std::vector<std::vector<ResidueTorsion>> t = {
#include "forcefield/typing/oplsres_torsions.inc"
    };
    return t;
}

// Goes from atom numbers to template atom names through m.templ and m.place, then searches that
// template's torsions for the names. The result points into the static table, so the caller must
// not free it.
const ResidueTorsion* oplsaa_residue_torsion(const AmberResidueMatch& m, int a1, int a2, int a3, int a4)
{
    const int at[4] = {a1, a2, a3, a4};
    const int n = static_cast<int>(m.templ.size());
    // The first pass checks the range of a1 itself, before m.templ[a1] is read for the comparison.
    for (int a : at)
        if (a < 1 || a >= n || m.templ[static_cast<std::size_t>(a)] != m.templ[static_cast<std::size_t>(a1)] ||
            m.templ[static_cast<std::size_t>(a)] < 0)
            return nullptr;
    // The three bonds of a torsion inside one template are bonds of one
    // residue: residues join only through their links (peptide C-N, S-S),
    // which no residue torsion names twice.
    const std::size_t t = static_cast<std::size_t>(m.templ[static_cast<std::size_t>(a1)]);
    // A template beyond the end of the torsion table simply has no constants of its own.
    if (t >= oplsaa_template_torsions().size())
        return nullptr;
    const AmberTemplate& tp = oplsaa_templates()[t];
    const char* name[4];
    for (int k = 0; k < 4; ++k)
        name[k] = tp.atoms[static_cast<std::size_t>(m.place[static_cast<std::size_t>(at[k])])].name;
    for (const ResidueTorsion& r : oplsaa_template_torsions()[t]) {
        // A torsion stored as A-B-C-D fits atoms named A, B, C, D through fwd and D, C, B, A
        // through back.
        bool fwd = true, back = true;
        for (int k = 0; k < 4; ++k) {
            fwd = fwd && std::strcmp(r.names[static_cast<std::size_t>(k)], name[k]) == 0;
            back = back && std::strcmp(r.names[static_cast<std::size_t>(3 - k)], name[k]) == 0;
        }
        if (fwd || back)
            return &r;
    }
    return nullptr;
}

AmberResidueMatch match_oplsaa_residues()
{
    AmberResidueMatch m = match_residue_templates(oplsaa_templates());
    bool amino = false;
    // Indices 0 to 3 are caps, so a structure where only caps matched leaves amino false and loses
    // those matches.
    for (int i = 1; i <= natom && !amino; ++i)
        amino = m.templ[static_cast<std::size_t>(i)] >= CAP_TEMPLATES;
    if (!amino) {
        // Overwriting with -1 keeps the vectors' length, so callers can still index them by atom
        // number.
        m.templ.assign(m.templ.size(), -1);
        m.place.assign(m.place.size(), -1);
        m.residues = 0;
    }
    return m;
}

void type_oplsaa_residues()
{
    const AmberResidueMatch m = match_oplsaa_residues();
    const std::vector<AmberTemplate>& tpl = oplsaa_templates();
    for (int i = 1; i <= natom; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // Atoms at or above METAL_TYPE keep the type they have, even inside a matched residue.
        if (m.templ[k] >= 0 && atoms[i].type_qfx < METAL_TYPE)
            atoms[i].type_oplsaa = tpl[static_cast<std::size_t>(m.templ[k])].atoms[static_cast<std::size_t>(m.place[k])].type;
    }
}

std::vector<char> oplsaa_residue_charges()
{
    std::vector<char> charged(static_cast<std::size_t>(natom) + 1, 0);
    const AmberResidueMatch m = match_oplsaa_residues();
    const std::vector<AmberTemplate>& tpl = oplsaa_templates();
    for (int i = 1; i <= natom; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (m.templ[k] < 0)
            continue;
        atoms[i].charge = tpl[static_cast<std::size_t>(m.templ[k])].atoms[static_cast<std::size_t>(m.place[k])].charge;
        // The flag is needed because a template charge of zero could not be told from a charge
        // never set.
        charged[k] = 1;
    }
    return charged;
}
