#include "support/process_state.h"

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "files/qfxcard.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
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
#include "search/searchset.h"

namespace vxtest {

void reset_process_state()
{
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

    headless::clear();
}

} // namespace vxtest
