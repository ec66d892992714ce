// Definitions of the analysis records.
#include "analysis/analysis.h"
#include "analysis/compare.h"
#include "analysis/moments.h"

SurfaceResults surfres{};
FitAtoms fitatoms{};
MultiQuery mquery{};

void reset_analysis_records()
{
    surfres = SurfaceResults{};
    fitatoms = FitAtoms{};
    mquery = MultiQuery{};
    reset_multipoles();
    reset_compare_state();
}
