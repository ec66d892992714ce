// Centroid groups and the neighbour-slot look-up.
#include "model/centroids.h"

#include "model/atoms.h"
#include "model/restraints.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"

// Groups selected atoms, keeps each group's centre in the shared centroids table, and finds where
// one atom sits among another's neighbours. mark_centroid stores a group and has update_centroids
// average its coordinates, so after atoms move update_centroids must run again. MAXCENT bounds
// both groups and members per group.
constexpr int MAXCENT = 10;

void update_centroids()
{
    for (int g = 0; g < centroids.count && g < MAXCENT; ++g) {
        double sx = 0.0, sy = 0.0, sz = 0.0;
        int n = 0;
        for (int m = 0; m < centroids.nmember[g] && m < MAXCENT; ++m) {
            const int a = centroids.member[g][m];
            if (a < 1 || a > natom)
                continue;
            sx += atoms[a].x;
            sy += atoms[a].y;
            sz += atoms[a].z;
            ++n;
        }
        // With no member in 1..natom the group keeps its previous centre, and a division by zero
        // is avoided.
        if (n == 0)
            continue;
        centroids.x[g] = sx / n;
        centroids.y[g] = sy / n;
        centroids.z[g] = sz / n;
    }
}

int mark_centroid()
{
    if (centroids.count >= MAXCENT) {
        show_error("Maximum number of 10 centroids exceeded", "Create Centroid");
        return -1;
    }
    const int g = centroids.count;
    int n = 0;
    for (int s = 1; s <= natom; ++s) {
        const int a = selected[static_cast<std::size_t>(s)];
        if (a != 0 && n < MAXCENT)
            centroids.member[g][n++] = a;
    }
    if (n == 0)
        return -1;
    centroids.nmember[g] = n;
    // Raised before the update, because update_centroids visits only groups below the count.
    centroids.count = g + 1;
    update_centroids();
    for (int s = 0; s <= natom; ++s)
        selected[static_cast<std::size_t>(s)] = 0;
    redraw_view();
    return g;
}

int neighbour_slot(int a, int b)
{
    if (a < 1 || a > natom)
        return -1;
    // A b of 0 finds the first empty slot.
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] == b)
            return s;
    return -1;
}
