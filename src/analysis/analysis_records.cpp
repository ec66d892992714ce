// Definitions of the analysis records.
#include "analysis/analysis.h"
#include "analysis/compare.h"
#include "analysis/moments.h"

SurfaceResults surfres{};
FitAtoms fitatoms{};
namespace {

// The query tolerances start at 0.1 A, 5 and 15 degrees and 0.1 Hz.
MultiQuery start_mquery()
{
    MultiQuery q{};
    for (int k = 0; k < 50; ++k) {
        q.tol_dist[k] = 0.1f;
        q.tol_angle[k] = 5.0f;
        q.tol_dihed[k] = 15.0f;
        q.tol_coupling[k] = 0.1f;
    }
    return q;
}

} // namespace

MultiQuery mquery = start_mquery();

void reset_analysis_records()
{
    surfres = SurfaceResults{};
    fitatoms = FitAtoms{};
    mquery = start_mquery();
    reset_multipoles();
    reset_compare_state();
}
