// Texts of the Output window summary, the progress lines, the status bar and
// the caption. Both the window code and the headless seam draw from these.
#include "shell/outwin.h"

#include <cstdio>

#include "analysis/properties.h"
#include "analysis/xlogp.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "calc/minimize.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "model/restraints.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "shell/program.h"
#include "model/toolstate.h"
#include "base/log.h"

int progress_line = 22;

namespace {

constexpr int FREQ_FIRST_LINE = 22, FREQ_LAST_LINE = 32, FREQS_PER_LINE = 3;

// Lines 21..32 after a vibrational analysis: a heading, then three
// frequencies a line; what does not fit is counted on the last line.
bool format_frequency_line(int n, char* buf, int size)
{
    const std::vector<double>& freqs = run_notes().freqs;
    if (freqs.empty() || n < FREQ_FIRST_LINE - 1 || n > FREQ_LAST_LINE)
        return false;
    const int total = static_cast<int>(freqs.size());
    if (n == FREQ_FIRST_LINE - 1) {
        std::snprintf(buf, size, "Frequencies (cm-1): %d", total);
        return true;
    }
    const int room = (FREQ_LAST_LINE - FREQ_FIRST_LINE + 1) * FREQS_PER_LINE;
    int first = (n - FREQ_FIRST_LINE) * FREQS_PER_LINE;
    if (total > room && n == FREQ_LAST_LINE) {
        std::snprintf(buf, size, "%d more in voran.out", total - first);
        return true;
    }
    int used = 0;
    buf[0] = '\0';
    for (int k = first; k < first + FREQS_PER_LINE && k < total; ++k)
        used += std::snprintf(buf + used, static_cast<size_t>(size - used), "%9.1f", freqs[static_cast<size_t>(k)]);
    return used > 0;
}

const char* status_ff_name(int ff)
{
    switch (ff) {
    case FF_QFX: return "QFX";
    case FF_MM3: return "MM3";
    case FF_MMFF94: return "MMFF94";
    case FF_AMBER: return "AMBER";
    case FF_OPLSAA: return "OPLSAA";
    case FF_OPLSUA: return "OPLSUA";
    case FF_MM2TEST: return "MM2";
    default: return "Unknown";
    }
}

const char* output_ff_line(int ff)
{
    switch (ff) {
    case FF_QFX: return "ForceField = QFX";
    case FF_MM3: return "ForceField = MM3";
    case FF_MMFF94: return "ForceField = MMFF94";
    case FF_AMBER: return "ForceField = Amber";
    case FF_OPLSAA: return "ForceField = Oplsaa";
    case FF_OPLSUA: return "ForceField = OplsUA";
    default: return "ForceField = Unknown";
    }
}

} // namespace

void format_status_bar(char* buf, int size)
{
    std::snprintf(buf, size,
                  "Force Field: %s    Hydrogens: %s    Natom: %d     HBond: %s   Dielc: %4.1f   "
                  "Electstat: %s   Print: %s  Const: %s",
                  status_ff_name(ffchoice.ffsel), toolstate.hydrogens == 1 ? "On" : "Off", natom,
                  hbondopt == 1 ? "On" : "Off", ffchoice.dielectric, field_elecmode(ffchoice.ffsel) == ELEC_QQ ? "q-q" : "DP-DP",
                  printlevel == 0 ? "min" : "full", addconst == 0 ? "Std" : "Add");
}

void format_title(char* buf, int size)
{
    std::snprintf(buf, size, "VORANEX v%5.2f     %s", VORANEX_VERSION, title);
}

int format_output_line(int n, char* buf, int size)
{
    buf[0] = '\0';
    const Energies& e = energies;
    // The energy lines stand for a calculation on the structure shown under
    // the field named on line 8; before one there is no result to show (a
    // file that carries its energy shows that total alone).
    const bool computed = shown_calc.ff != 0;
    if (!computed && ((n >= 9 && n <= 20) || (n == 1 && e.total == 0.0)))
        return 0;
    switch (n) {
    case 0:
        // Why the last minimization stopped short, and what to do next.
        if (run_notes().min_short && run_notes().stop != MIN_STOP_NONE)
            std::snprintf(buf, size, "%s", min_stop_text(run_notes().stop));
        break;
    case 1:
        std::snprintf(buf, size, "Steric Energy = %-8.3f", e.total);
        break;
    case 2:
        // The heat of formation of the calculation shown, and only when that
        // calculation gave one: a later single point or another force field
        // does not inherit an earlier run's figure.
        if (shown_calc.ff == FF_QFX || shown_calc.ff == FF_MM3) {
            if (shown_calc.heat)
                std::snprintf(buf, size, "Heat Form = %-6.2f Strain E = %-5.1f", molprops.heatform, molprops.strain);
        } else if (shown_calc.ff != 0) {
            std::snprintf(buf, size, "Heat Formation = Not Supported");
        }
        break;
    case 3:
        // Only a dipole computed for (or read with) the structure shown: a
        // structure no calculation has seen has none, not one of 0.
        if (shown_calc.dipole)
            std::snprintf(buf, size, "Dip Moment = %-8.3f", molprops.dipole);
        break;
    case 4:
        format_xlogp_line(buf, size);
        break;
    case 5:
        if (run_notes().aromatic_without_pi > 0)
            std::snprintf(buf, size, "Aromatic ring w/o pi atoms: Mark > Pi Atoms");
        break;
    case 6:
    {
        // Like XLogP, computed afresh at every paint: the figures are those
        // of the structure on screen, read or edited since the last run.
        double mw = 0.0, exact = 0.0;
        molecular_weight(&mw, &exact);
        std::snprintf(buf, size, "MW = %8.2f, ExtMass = %-9.4f", mw, exact);
    }
        break;
    case 7:
        // The log's caution goes with the heat of formation shown: without
        // it a figure that lacks increments reads as a result. A
        // minimization that stopped short says so first.
        if (run_notes().min_short)
            std::snprintf(buf, size, "NOT converged: Grms = %.4f (target %g)", run_notes().grms, run_notes().target);
        else if (heat_lacks_increments())
            std::snprintf(buf, size, "%s", HEAT_CAUTION_LINE);
        break;
    case 8:
        // The force field of the energies below; before any calculation on
        // this structure, the one chosen for the next.
        std::snprintf(buf, size, "%s", output_ff_line(shown_calc.ff != 0 ? shown_calc.ff : ffchoice.ffsel));
        break;
    case 9:
        std::snprintf(buf, size, "Steric Energy Components");
        break;
    case 10:
        std::snprintf(buf, size, "Str        = %-8.3f", e.str);
        break;
    case 11:
        std::snprintf(buf, size, "Bnd        = %-8.3f", e.bnd);
        break;
    case 12:
        std::snprintf(buf, size, "OOP        = %-8.3f", e.oop);
        break;
    case 13:
        std::snprintf(buf, size, "StrBnd     = %-8.3f", e.strbnd);
        break;
    case 14:
        std::snprintf(buf, size, "Tor        = %-8.3f", e.tor);
        break;
    case 15:
        std::snprintf(buf, size, "VDW        = %-8.3f", e.vdw + e.vdw14 + e.hb);
        break;
    case 16:
        if (ffterms.use_dipole)
            std::snprintf(buf, size, "DPDP       = %-8.3f", e.qq);
        else
            std::snprintf(buf, size, "QQ         = %-8.3f", e.qq);
        break;
    case 17:
        if (shown_calc.ff == FF_MM3)
            std::snprintf(buf, size, "AA         = %-8.3f", e.aa);
        else if (shown_calc.ff == FF_AMBER || shown_calc.ff == FF_OPLSAA)
            std::snprintf(buf, size, "Imptor     = %-8.3f", e.imptor);
        break;
    case 18:
        if (shown_calc.ff == FF_MM3)
            std::snprintf(buf, size, "StrTor     = %-8.3f", e.strtor);
        break;
    case 19:
        if (ffterms.use_gbsa)
            std::snprintf(buf, size, "Esolv      = %-8.3f", e.solv);
        break;
    case 20:
        std::snprintf(buf, size, "Energies in Kcal/mol");
        break;
    case 33:
        // The dihedral driver's line covers the batch run's.
        if (get_batch_mode() == 1)
            std::snprintf(buf, size, "Structure no %d of %d", get_batch_index(), get_nstruct());
        if (fixtor.count >= 1)
            std::snprintf(buf, size, "Dihed Driver: %d - %d", fixtor.target[0], fixtor.target[1]);
        break;
    default:
        format_frequency_line(n, buf, size);
        break;
    }
    return buf[0] != '\0';
}

ProgressLine next_progress_line(int step, double value, double energy)
{
    ProgressLine p{};
    const bool dyn = dynset.running == 1;
    if (step == 5) {
        p.refresh = 1;
        std::snprintf(p.header, sizeof p.header, "%s", dyn ? "Time Temp Pot_E" : "Iter Grms Energy");
        progress_line = 21;
    }
    if (progress_line == 32) {
        p.refresh = 1;
        const char* h = dyn ? "Time Temp Pot_E" : (value >= 0.0001 ? "Iter Move Energy" : "Iter MovX1000 Energy");
        std::snprintf(p.header, sizeof p.header, "%s", h);
        progress_line = 22;
    }
    if (!dyn) {
        if (value > 99.0)
            value = 99.0;
        if (value < 0.0001)
            value *= 1000.0;
    }
    if (dyn)
        std::snprintf(p.text, sizeof p.text, "%5d %5.1f %8.3f", step, value, energy);
    else
        std::snprintf(p.text, sizeof p.text, "%4ld %5.3f %8.3f", static_cast<long>(step), value, energy);
    ++progress_line;
    p.line = progress_line;
    return p;
}
