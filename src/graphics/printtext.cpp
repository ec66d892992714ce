// Texts and hydrogen bonds of the printed page.
#include "graphics/printtext.h"

#include <cstdio>

#include "base/log.h"
#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "model/toolstate.h"

namespace {

// The format must hold exactly one floating-point conversion, since the value is passed as a
// double; text beyond 63 characters is cut to fit the buffer.
std::string line(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Selections without a case of their own, FF_OPLSUA and FF_MM2TEST among them, get the plain MM
// label here although force_field_line names them.
const char* total_format(int ff)
{
    switch (ff) {
    case FF_QFX: return "QFX Energy = %-8.3f";
    case FF_MM3: return "MM3 Energy = %-8.3f";
    case FF_MMFF94: return "MMFF94 Energy = %-8.3f";
    case FF_AMBER: return "AMBER Energy = %-8.3f";
    case FF_OPLSAA: return "OPLSAA Energy = %-8.3f";
    default: return "MM Energy = %-8.3f";
    }
}

const char* force_field_line(int ff)
{
    // Tested before the selection, so with hydrogens at 0 the line reads NOH whatever ff is.
    if (toolstate.hydrogens == 0)
        return "Force Field: NOH";
    switch (ff) {
    case FF_QFX: return "Force Field: QFX";
    case FF_MMFF94: return "Force Field: MMFF94";
    case FF_MM3: return "Force Field: MM3";
    case FF_AMBER: return "Force Field: AMBER";
    case FF_OPLSAA: return "Force Field: OPLSAA";
    case FF_OPLSUA: return "Force Field: OPLSUA";
    case FF_MM2TEST: return "Force Field: MM2";
    default: return "Force Field: Unknown";
    }
}

// The numbers are type_qfx values, so the test does not depend on the force field selected.
bool donor_hydrogen(int type) { return type == 21 || type == 23 || type == 24 || type == 28; }

} // namespace

std::vector<PrintLine> print_energy_lines()
{
    const Energies& e = energies;
    std::vector<PrintLine> out;
    int row = 0;
    // Each added line takes the current row and moves on by one; raising row without adding leaves
    // a blank row on the page.
    auto add = [&](std::string text) { out.push_back({row++, std::move(text)}); };
    add(line(total_format(ffchoice.ffsel), e.total));
    // Only the stretch term is capped: 12000.0 prints as 9999.000, while the total above still
    // prints in full.
    add(line("Str        = %-8.3f", e.str > 9999.0 ? 9999.0 : e.str));
    add(line("Bnd        = %-8.3f", e.bnd));
    add(line("OOP        = %-8.3f", e.oop));
    add(line("StrBnd     = %-8.3f", e.strbnd));
    add(line("Tor        = %-8.3f", e.tor));
    // The 1-4 and hydrogen bond terms have no rows of their own and are summed into this one.
    add(line("VDW        = %-8.3f", e.vdw + e.vdw14 + e.hb));
    add(line(ffchoice.elecmode == ELEC_QQ ? "QQ         = %-8.3f" : "DPDP       = %-8.3f", e.qq));
    add(line("AA         = %-8.3f", e.aa));
    add(line("StrTor     = %-8.3f", e.strtor));
    // As in the Output window, only a dipole computed for (or read with)
    // the structure shown; its row stays empty otherwise.
    if (shown_calc.dipole)
        add(line("Dip Moment = %-8.3f", molprops.dipole));
    else
        ++row;
    // The heat of formation likewise only when a calculation of the
    // structure shown gave one; its row stays empty otherwise.
    if (ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM3) {
        // ffparm decides whether the row exists; shown_calc decides whether there is a value to
        // put in it.
        if (shown_calc.heat && (shown_calc.ff == FF_QFX || shown_calc.ff == FF_MM3)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Hf = %-6.2f SE = %-5.1f", molprops.heatform, molprops.strain);
            add(buf);
        } else {
            ++row;
        }
    }
    // The settings stand apart from the energies; a heat of formation that
    // lacked increments carries the log's caution in that gap.
    if (heat_lacks_increments() && (ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM3)) {
        add(HEAT_CAUTION_LINE);
        row += 8;
    } else {
        // Nine blank rows equal the caution plus eight, so the settings start on the same row
        // either way: row 21 with the heat row, 20 without it.
        row += 9;
    }
    add(line("Dielc: %-8.3f", ffchoice.dielectric));
    add(addconst ? "Const: Add" : "Const: Std");
    add(printlevel ? "Print: Full" : "Print: Min");
    add(force_field_line(ffchoice.ffsel));
    return out;
}

std::vector<std::pair<int, int>> print_hbond_pairs()
{
    std::vector<std::pair<int, int>> out;
    for (int h = 1; h < natom; ++h) {
        if (!donor_hydrogen(atoms[h].type_qfx))
            continue;
        // Used only for comparison, never as an index, so it needs no range check.
        const int donor = atoms[h].iat[0];
        for (int lp = h + 1; lp <= natom; ++lp) {
            if (atoms[lp].type_qfx != 20)
                continue;
            const int acceptor = atoms[lp].iat[0];
            // The range check must come before the acceptor indexes atoms below; the last test
            // drops lone pairs on the hydrogen's own atom.
            if (acceptor < 1 || acceptor > natom || acceptor == donor)
                continue;
            const double dx = atoms[h].x - atoms[acceptor].x, dy = atoms[h].y - atoms[acceptor].y,
                         dz = atoms[h].z - atoms[acceptor].z;
            // Compares squares to avoid a root: 2.25 * 2.25 = 5.0625, so offsets 2, 1, 0 give 5.0
            // and pass. An acceptor reached through two lone pairs is listed twice.
            if (dx * dx + dy * dy + dz * dz <= 5.0625)
                out.emplace_back(h, acceptor);
        }
    }
    return out;
}
