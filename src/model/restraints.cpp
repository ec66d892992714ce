// Definitions of the restraint tables and centroid groups, empty at start-up.
#include "model/restraints.h"

FixDist fixdist{};
FixAng fixang{};
FixTor fixtor{};
float tsbonds[15] = {};
Centroids centroids{};
