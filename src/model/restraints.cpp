// Definitions of the restraint tables and centroid groups, empty at start-up,
// and their clears.
#include "model/restraints.h"

FixDist fixdist{};
FixAng fixang{};
FixTor fixtor{};
float tsbonds[15] = {};
Centroids centroids{};

void clear_fixed_distances()
{
    fixdist = FixDist{};
}

void clear_fixed_angles()
{
    fixang = FixAng{};
}

void clear_dihedral_drivers()
{
    fixtor = FixTor{};
}

void clear_ts_bonds()
{
    for (float& t : tsbonds)
        t = 0.0f;
}

void clear_centroids()
{
    // The member lists are left: nothing reads past nmember.
    centroids.count = 0;
    for (int k = 0; k < 10; ++k) {
        centroids.x[k] = centroids.y[k] = centroids.z[k] = 0.0;
        centroids.nmember[k] = 0;
    }
}

void reset_restraints()
{
    clear_fixed_distances();
    clear_fixed_angles();
    clear_dihedral_drivers();
    clear_ts_bonds();
    centroids = Centroids{};
}
