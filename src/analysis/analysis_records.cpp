// Definitions of the analysis records.
#include "analysis/analysis.h"

SurfaceResults surfres{};
FitAtoms fitatoms{};
MultiQuery mquery{};
