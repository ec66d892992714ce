// Superposition against numpy's SVD (Kabsch) RMSD on 50 recorded pairs
// (tests/tools/superpose_refs.py), including sets far apart and mirror images.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/superimpose.h"
#include "base/numarray.h"
#include "base/superpose.h"
#include "model/atoms.h"
#include "support/process_state.h"

namespace {

struct PairCase {
    std::string name;
    double rmsd;
    std::vector<Vec3> fixed, moving;
};

std::vector<PairCase> read_cases()
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/superpose.ref");
    std::vector<PairCase> out;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string tag;
        int n = 0;
        PairCase c;
        in >> tag >> c.name >> n >> c.rmsd;
        if (tag != "pair")
            continue;
        for (int k = 0; k < n && std::getline(f, line); ++k) {
            std::istringstream row(line);
            Vec3 a, b;
            row >> a.x >> a.y >> a.z >> b.x >> b.y >> b.z;
            c.fixed.push_back(a);
            c.moving.push_back(b);
        }
        out.push_back(c);
    }
    return out;
}

Vec3 centroid(const std::vector<Vec3>& p)
{
    Vec3 c{0, 0, 0};
    for (const Vec3& v : p)
        c = c + v;
    return (1.0 / p.size()) * c;
}

class Superimpose : public vxtest::StateTest {};

TEST_F(Superimpose, RmsdEqualsNumpyKabschOnFiftyPairs)
{
    const std::vector<PairCase> cases = read_cases();
    ASSERT_EQ(cases.size(), 50u);
    int mirrors = 0, far = 0;
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.fixed.size()));
        EXPECT_NEAR(superposed_rmsd(c.fixed.data(), c.moving.data(), static_cast<int>(c.fixed.size())), c.rmsd,
                    1e-6);

        // The same through the atom table: fixed set in substructure 0,
        // moving set in substructure 3, both centred first as the callers do.
        const int n = static_cast<int>(c.fixed.size());
        natom = 2 * n;
        const Vec3 cf = centroid(c.fixed), cm = centroid(c.moving);
        int** pairs = alloc_imat(0, n + 1, 0, 2);
        for (int k = 1; k <= n; ++k) {
            const Vec3 f = c.fixed[k - 1] - cf, m = c.moving[k - 1] - cm;
            atoms[k].x = f.x, atoms[k].y = f.y, atoms[k].z = f.z, atoms[k].substr = 1u << 0;
            atoms[n + k].x = m.x, atoms[n + k].y = m.y, atoms[n + k].z = m.z, atoms[n + k].substr = 1u << 3;
            pairs[k][0] = k;
            pairs[k][1] = n + k;
        }
        const double before12 = std::hypot(atoms[n + 1].x - atoms[2 * n].x, atoms[n + 1].y - atoms[2 * n].y,
                                           atoms[n + 1].z - atoms[2 * n].z);
        superimpose_structures(3, n, pairs);
        double sum = 0.0;
        for (int k = 1; k <= n; ++k) {
            const double dx = atoms[k].x - atoms[n + k].x, dy = atoms[k].y - atoms[n + k].y,
                         dz = atoms[k].z - atoms[n + k].z;
            sum += dx * dx + dy * dy + dz * dz;
            // The fixed set stays where it was.
            EXPECT_DOUBLE_EQ(atoms[k].x, c.fixed[k - 1].x - cf.x);
        }
        EXPECT_NEAR(std::sqrt(sum / n), c.rmsd, 1e-4);
        // A turn, not a reflection or a stretch: distances inside the moving set stay.
        EXPECT_NEAR(std::hypot(atoms[n + 1].x - atoms[2 * n].x, atoms[n + 1].y - atoms[2 * n].y,
                               atoms[n + 1].z - atoms[2 * n].z),
                    before12, 1e-9);
        free_imat(pairs, 0, n + 1, 0, 2);
        mirrors += c.name == "mirror";
        far += c.name == "far";
    }
    EXPECT_EQ(mirrors, 10);
    EXPECT_EQ(far, 10);
}

TEST_F(Superimpose, TurnedCopyComesBackAndOnlyTheMovingSubstructureTurns)
{
    // A centred four-atom set and its copy turned 30 degrees about z; a fifth
    // atom in the moving substructure is unpaired, a sixth (paired, moving
    // column) lies outside it.
    const Vec3 base[4] = {{1.2, 0.3, -0.4}, {-0.8, 1.1, 0.2}, {-0.5, -1.0, 0.6}, {0.1, -0.4, -0.4}};
    const double a = 30.0 * 3.141592653589793 / 180.0;
    natom = 10;
    for (int k = 0; k < 4; ++k) {
        const Vec3 p = base[k];
        atoms[k + 1].x = p.x, atoms[k + 1].y = p.y, atoms[k + 1].z = p.z, atoms[k + 1].substr = 1u;
        atoms[k + 5].x = p.x * std::cos(a) - p.y * std::sin(a);
        atoms[k + 5].y = p.y * std::cos(a) + p.x * std::sin(a);
        atoms[k + 5].z = p.z;
        atoms[k + 5].substr = 2u;
    }
    atoms[9] = atoms[5];                // unpaired, in substructure 1: turned
    atoms[10] = atoms[8];
    atoms[10].substr = 4u;              // paired below, outside it: stays
    int** pairs = alloc_imat(0, 5, 0, 2);
    for (int k = 1; k <= 3; ++k)
        pairs[k][0] = k, pairs[k][1] = k + 4;
    pairs[4][0] = 4, pairs[4][1] = 10;
    const Vec3 outside{atoms[10].x, atoms[10].y, atoms[10].z};
    superimpose_structures(1, 4, pairs);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(atoms[k + 4].x, atoms[k].x, 1e-9);
        EXPECT_NEAR(atoms[k + 4].y, atoms[k].y, 1e-9);
        EXPECT_NEAR(atoms[k + 4].z, atoms[k].z, 1e-9);
    }
    EXPECT_NEAR(atoms[9].x, atoms[1].x, 1e-9);
    EXPECT_NEAR(atoms[9].y, atoms[1].y, 1e-9);
    EXPECT_EQ(atoms[10].x, outside.x);
    EXPECT_EQ(atoms[10].y, outside.y);

    // No pairs: nothing moves.
    const Atom kept = atoms[6];
    superimpose_structures(1, 0, pairs);
    EXPECT_EQ(atoms[6].x, kept.x);
    EXPECT_EQ(atoms[6].y, kept.y);
    free_imat(pairs, 0, 5, 0, 2);
}

} // namespace
