// Report blocks of a calculation.
#include "calc/report.h"

#include "base/log.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "ui/status.h"

// Formats results that are already in global state; no energy is computed here, so energies, atoms
// and ffchoice must be current before either block is written. Both blocks share one component
// printer, which keeps the figures before and after a minimization comparable term by term. The
// final block also needs molprops filled, while logP comes in as an argument.
int jobmode = JOB_MINIMIZE;

namespace {

const char* force_field_line(int ff)
{
    switch (ff) {
    case FF_QFX: return "\nForce Field: QFX\n";
    case FF_MM3: return "\nForce Field: MM3\n";
    case FF_MMFF94: return "\nForce Field: MMFF94\n";
    case FF_AMBER: return "\nForce Field: AMBER\n";
    case FF_OPLSAA: return "\nForce Field: Oplsaa\n";
    case FF_OPLSUA: return "\nForce Field: Opls UA\n";
    case FF_MM2TEST: return "\nForce Field: MM2-Test\n";
    // An unlisted code gives null, and the caller then leaves the line out.
    default: return nullptr;
    }
}

// The three component lines and the Urey-Bradley line.
void write_components()
{
    const Energies& e = energies;
    log_line("Str: %f    Bnd: %f    Tor: %f\n", e.str, e.bnd, e.tor);
    // VDW is a sum: with vdw 2.0, vdw14 1.5 and hb -0.5 it prints 3.0, so hydrogen bonding has no
    // figure of its own.
    log_line("StrBnd: %f VDW: %f     QQ: %f\n", e.strbnd, e.vdw + e.vdw14 + e.hb, e.qq);
    log_line("OOP: %f AA: %f     Strtor: %f\n", e.oop, e.aa, e.strtor);
    log_line("Urey: %f\n", e.urey);
}

} // namespace

void write_initial_report()
{
    if (quietflag)
        return;
    if (const char* line = force_field_line(ffchoice.ffsel))
        log_line("%s", line);
    log_line("Structure: %s\n\n", title);
    for (int i = 1; i <= natom; ++i)
        log_line("%4d  %-2s  %4d   %10f %10f %10f\n", i, atoms[i].name, atoms[i].type, atoms[i].x, atoms[i].y,
                 atoms[i].z);
    log_line("\nInitial Energy : %f\n", energies.total);
    write_components();
    log_line("Dielectric Const: %f\n\n", ffchoice.dielectric);
    // Tested at print time because the set-up can switch GB/SA off when an atom has no radius.
    if (ffterms.use_gbsa)
        log_line("Solv: %f\n\n", energies.solv);
}

void write_final_report(double logp)
{
    if (quietflag)
        return;
    log_line("\n\nFinal Energy : %f\n", energies.total);
    write_components();
    log_line("Dielectric Const: %f\n", ffchoice.dielectric);
    if (ffterms.use_gbsa)
        log_line("Solv: %f\n", energies.solv);
    log_line("LogP: %f\n", logp);
    log_line("Dipole Moment: %f  Dx  %f  Dy %f Dz %f\n\n", molprops.dipole, molprops.dipx, molprops.dipy,
             molprops.dipz);
}

int report_first_energy()
{
    refresh_output_window();
    write_initial_report();
    // Quiet mode does not change this result; JOB_VIBRATIONS gives 0 as well.
    return jobmode == JOB_SINGLE_POINT ? 1 : 0;
}
