// OPLS-AA residue templates and their use in typing and charges.
#include "forcefield/typing/oplsres.h"

#include <cstddef>

#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

// Caps lead the template list; everything after them is an amino acid.
constexpr int CAP_TEMPLATES = 4;

} // namespace

const std::vector<AmberTemplate>& oplsaa_templates()
{
    static const std::vector<AmberTemplate> t = {
#include "forcefield/typing/oplsres_data.inc"
    };
    return t;
}

AmberResidueMatch match_oplsaa_residues()
{
    AmberResidueMatch m = match_residue_templates(oplsaa_templates());
    bool amino = false;
    for (int i = 1; i <= natom && !amino; ++i)
        amino = m.templ[static_cast<std::size_t>(i)] >= CAP_TEMPLATES;
    if (!amino) {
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
        charged[k] = 1;
    }
    return charged;
}
