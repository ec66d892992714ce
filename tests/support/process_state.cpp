#include "support/process_state.h"

#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "calc/setup.h"
#include "formats/qfxcard.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/rings.h"
#include "graphics/display.h"
#include "graphics/pluto.h"
#include "graphics/povray.h"
#include "graphics/primitives.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/restraints.h"
#include "model/toolstate.h"
#include "platform/headless.h"
#include "search/kqfx.h"
#include "search/multistruct.h"
#include "search/searchset.h"
#include "shell/outwin.h"

namespace vxtest {

namespace {

struct FileName {
    char* text;
    std::size_t size;
};

std::array<FileName, 6> file_names()
{
    return {{{workdir, sizeof workdir},
             {progdir, sizeof progdir},
             {indir, sizeof indir},
             {inname, sizeof inname},
             {outdir, sizeof outdir},
             {outname, sizeof outname}}};
}

} // namespace

FileNamesKept::FileNamesKept()
{
    const auto names = file_names();
    for (std::size_t k = 0; k < names.size(); ++k)
        saved_[k].assign(names[k].text, strnlen(names[k].text, names[k].size));
}

FileNamesKept::~FileNamesKept()
{
    const auto names = file_names();
    for (std::size_t k = 0; k < names.size(); ++k)
        std::snprintf(names[k].text, names[k].size, "%s", saved_[k].c_str());
}

void reset_process_state()
{
    // The calculation's work arrays go with end_calculation, but the counts
    // of the interaction lists stay behind: a test that ran a set-up would
    // leave ntors > 0 over a released torsion matrix for the next one, whose
    // energy routines then walk a list that is no longer there.
    end_calculation();
    clear_interaction_lists();
    empty_structure_tables();
    reset_title();
    reset_restraints();
    reset_toolstate();
    reset_calc_records();

    reset_ffchoice();
    reset_ff_options();
    reset_pbcbox();
    clear_parameters();
    reset_param_names();

    reset_printlevel();
    clear_tsflag();
    reset_file_formats();
    set_append_flag(0);

    reset_view_state();
    reset_styles_state();
    reset_draw_colour();
    reset_view_rotation();
    reset_display_state();
    reset_dot_state();
    reset_analysis_records();
    clear_queries();
    reset_pluto();
    set_povray_defaults();

    reset_rotescan();
    reset_ddrunflags();
    reset_kqfx();
    reset_multi_state();
    // The rotatable-bond options of the bond set-up, which a set-up dialog
    // test may leave on (hexenol's C=C then counts as a rotatable bond).
    reset_bond_options();
    // What the program derived from the last structure: the Output window's
    // notes of the last run (a minimization that stopped short, which a
    // strand held at the van der Waals cut-off leaves behind; frequencies;
    // aromatic rings without pi marks), energies and properties, and the
    // atoms a field's set-up took out, which a later field switch would
    // otherwise put back into another test's structure.
    derived_changed(Change::STRUCTURE);

    headless::clear();
}

} // namespace vxtest
