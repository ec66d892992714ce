// Definitions of the calculation records with their start-up values, and the
// resets that return them to those values.
#include "calc/calc.h"

namespace {

constexpr Energies kEnergiesStart{};
// Values are positional, so a field added or moved in MolProps shifts them: 198.0 is the twelfth
// and lands in boilpt, and the last 0 is hfmissing.
constexpr MolProps kMolPropsStart{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 198.0, 0};
constexpr PiOptions kPiStart{1, 0, 1, 0, 1};
constexpr DynSettings kDynStart{};
constexpr int kMinMethodStart = 3;

} // namespace

Energies energies = kEnergiesStart;
MolProps molprops = kMolPropsStart;
ShownCalc shown_calc{0, 0};
PiOptions pistuf = kPiStart;
DynSettings dynset = kDynStart;
int minmethod = kMinMethodStart;

// Assigns whole records, so a new field needs only its start value in the constants above to be
// reset here too.
void reset_calc_records()
{
    energies = kEnergiesStart;
    molprops = kMolPropsStart;
    shown_calc = ShownCalc{0, 0};
    pistuf = kPiStart;
    dynset = kDynStart;
    minmethod = kMinMethodStart;
}

// Goes field by field because exactmass must survive. hfmissing also stays, but a leftover 1
// raises no caution: heat_lacks_increments() needs shown_calc.heat nonzero as well, and that is
// zeroed here.
void clear_molprops()
{
    molprops.dipole = kMolPropsStart.dipole;
    molprops.dipx = kMolPropsStart.dipx;
    molprops.dipy = kMolPropsStart.dipy;
    molprops.dipz = kMolPropsStart.dipz;
    molprops.boilpt = kMolPropsStart.boilpt;
    molprops.molweight = kMolPropsStart.molweight;
    molprops.heatform = kMolPropsStart.heatform;
    molprops.strain = kMolPropsStart.strain;
    shown_calc = ShownCalc{0, 0};
    molprops.ix = kMolPropsStart.ix;
    molprops.iy = kMolPropsStart.iy;
    molprops.iz = kMolPropsStart.iz;
}

void reset_pi_run_options()
{
    pistuf.scf = kPiStart.scf;
    pistuf.huckel = kPiStart.huckel;
    pistuf.planar = kPiStart.planar;
}

void stop_dynamics_progress()
{
    dynset.running = kDynStart.running;
}
