// Definitions of the analysis records.
#include "analysis/analysis.h"

SurfaceResults surfres{};
FitAtoms fitatoms{};
MultiQuery mquery{};

void reset_analysis_records()
{
    surfres = SurfaceResults{};
    fitatoms = FitAtoms{};
    mquery = MultiQuery{};
}
