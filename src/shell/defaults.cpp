// The start-up sequence of the program state and the reset of New and of a
// replacing read. Each part of the state gives its own start values in its
// reset routine; this file only says which are called, and in what order.
#include "shell/defaults.h"

#include "files/newstructure.h"

#include "analysis/dotsurface.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "formats/qfxcard.h"
#include "files/recentfiles.h"
#include "formats/qm/qmset.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/piatoms.h"
#include "graphics/display.h"
#include "graphics/pluto.h"
#include "graphics/povray.h"
#include "graphics/queries.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "model/toolstate.h"
#include "search/kqfx.h"
#include "search/multistruct.h"
#include "search/searchset.h"
#include "shell/outwin.h"
#include "shell/settings.h"

void set_program_defaults()
{
    // Before the parameter file is read: it may set the dielectric constant.
    reset_ffchoice();
    reset_calc_records();
    reset_ff_options();
    clear_structure_counts();
    show_hydrogens();

    clear_parameters();
    show_status(load_parameter_file("qfxconst.prm"));
    set_start_ffterms();
    copy_qfx_types();
    set_lone_pair_type();

    reset_file_state();
    reset_pbcbox();
    clear_interaction_lists();

    set_view_defaults();
    reset_run_flags();
    reset_pluto();
    reset_rotescan();
    reset_kqfx();
    reset_multi_state();
    reset_exe_paths();
    reset_qm_settings();
    reset_recent_files();
}

void set_view_defaults()
{
    reset_toolstate();
    reset_view_overlays();
    reset_vdw_settings();
    reset_view_settings();
    clear_centroids();
    reset_display();
    clear_queries();
    reset_dials();
    set_povray_defaults();
}

void apply_settings_fixups()
{
    settle_display_styles();
    reset_ddrunflags();
    leave_strain_colouring();
}
