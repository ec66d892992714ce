// Epimer and enantiomer on five molecules made by RDKit (ETKDG, hydrogens
// explicit): epimer inverts the chosen centre alone and enantiomer every
// centre, bond lengths stay, and the refusals change nothing. The RDKit CIP
// labels of the fixtures are in tests/data/build/stereo/stereo.txt (made by
// tests/tools/make_stereo_fixtures.py); with VX_STEREO_OUT set the results
// are written as molfiles there for tests/tools/check_stereo_output.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "build/build_fixture.h"
#include "build/epimer.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

// Checks make_epimer and mirror_structure by comparing the global atom table before and after each
// edit. read_cases supplies the molecules, read_mol loads one into the table, and a test then
// keeps copies of coordinates, handedness or bond lengths to hold against the edited structure.
// The epimer tests hand over their three atoms through the global selected[1] to selected[3],
// centre first, so these are filled before the call. Of the recorded labels only the atom numbers
// are used here; the sign from handedness stands in for the letter.
struct StereoCase {
    std::string name;
    int centre, p, q;
    std::map<int, char> labels;   // RDKit CIP label of every stereocentre
};

// Each line holds a name, the centre, its two attachments and then any number of atom:label items;
// blank lines and lines starting with # are skipped. A file that cannot be opened gives an empty
// list, which the count of five in the first epimer test catches.
std::vector<StereoCase> read_cases()
{
    std::vector<StereoCase> cases;
    std::ifstream f(std::string(VX_TEST_DATA) + "/build/stereo/stereo.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        StereoCase c;
        in >> c.name >> c.centre >> c.p >> c.q;
        std::string item;
        while (in >> item) {
            const auto colon = item.find(':');
            // The number before the colon is the key and the single character after it the label:
            // 12:S stores 'S' under atom 12.
            c.labels[std::stoi(item.substr(0, colon))] = item[colon + 1];
        }
        cases.push_back(c);
    }
    return cases;
}

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this helper, so callers
// wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
void read_mol(const std::string& name)
{
    empty_structure_tables();   // a structure in memory would make the reader ask about merging
    indir[0] = '\0';
    const std::string path = std::string(VX_TEST_DATA) + "/build/stereo/" + name + ".mol";
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
    ASSERT_EQ(read_sdf(1, 0), 1) << name;
}

void write_mol(const std::string& stem)
{
    // Without the variable the function returns before it touches the output name or the append
    // flag, so an ordinary run writes nothing.
    const char* dir = std::getenv("VX_STEREO_OUT");
    if (dir == nullptr)
        return;
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s/%s.mol", dir, stem.c_str());
    set_append_flag(0);
    ASSERT_EQ(write_sdf(), 1);
}

struct P3 {
    double x, y, z;
};

std::vector<P3> coords()
{
    // Entry 0 stays unused so that the index is the atom number, as in the atom table.
    std::vector<P3> c(natom + 1);
    for (int i = 1; i <= natom; ++i)
        c[i] = {atoms[i].x, atoms[i].y, atoms[i].z};
    return c;
}

// Handedness of a centre: the sign of the triple product of its first three
// neighbours (slot order) seen from it. A CIP label changes exactly when
// this sign does, as the neighbours' priorities do not depend on geometry.
int handedness(int c)
{
    const Atom& a = atoms[c];
    // The first three neighbour slots must hold atoms. Signs taken before and after an edit
    // compare only while the slot order stays the same.
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
        const Atom& n = atoms[a.iat[k]];
        v[k][0] = n.x - a.x;
        v[k][1] = n.y - a.y;
        v[k][2] = n.z - a.z;
    }
    // Neighbours along +x, +y and +z give a determinant of 1; swapping two of them, or negating
    // one coordinate of all three, gives -1.
    const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                       v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                       v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    // A flat centre has determinant 0 and counts as -1 both before and after, so it would fail a
    // check for inversion.
    return det > 0 ? 1 : -1;
}

double length(int a, int b)
{
    return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                     (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                     (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
}

std::vector<double> bond_lengths()
{
    std::vector<double> l;
    // Taking only neighbours numbered above i lists each bond once and passes over empty slots,
    // which hold 0. The order follows atom numbers and slots, so two lists match entry by entry
    // only if the connectivity is unchanged.
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] > i)
                l.push_back(length(i, atoms[i].iat[k]));
    return l;
}

class Epimer : public buildtest::BuildTest {};

TEST_F(Epimer, InvertsTheChosenCentreOnlyAndKeepsEveryBond)
{
    const auto cases = read_cases();
    ASSERT_EQ(cases.size(), 5u);
    for (const StereoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(read_mol(c.name));
        ASSERT_TRUE(c.labels.count(c.centre));
        std::map<int, int> before;
        for (const auto& [atom, label] : c.labels)
            before[atom] = handedness(atom);
        const std::vector<double> lengths = bond_lengths();
        const std::vector<P3> start = coords();
        const int natom_before = natom;
        selected[1] = c.centre;
        selected[2] = c.p;
        selected[3] = c.q;
        ASSERT_EQ(make_epimer(), 1);
        EXPECT_EQ(natom, natom_before);
        for (const auto& [atom, label] : c.labels)
            EXPECT_EQ(handedness(atom), atom == c.centre ? -before[atom] : before[atom]) << "centre " << atom;
        const std::vector<double> after = bond_lengths();
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(after.size(), lengths.size());
        for (size_t k = 0; k < after.size(); ++k)
            EXPECT_NEAR(after[k], lengths[k], 1e-9) << k;
        // Written before the second make_epimer call, which turns the centre back.
        write_mol(c.name + "_epimer");
        // The same three atoms again: the starting structure comes back.
        ASSERT_EQ(make_epimer(), 1);
        for (int i = 1; i <= natom; ++i)
            EXPECT_NEAR(std::hypot(atoms[i].x - start[i].x, atoms[i].y - start[i].y, atoms[i].z - start[i].z), 0.0,
                        1e-9)
                << i;
    }
}

TEST_F(Epimer, OnlyTheTwoBranchesMove)
{
    // Butan-2-ol: swapping H and O at C2 moves only that H and the OH group.
    const auto cases = read_cases();
    const StereoCase& c = cases[0];
    ASSERT_EQ(c.name, "butan2ol");
    ASSERT_NO_FATAL_FAILURE(read_mol(c.name));
    const std::vector<P3> start = coords();
    selected[1] = c.centre;
    selected[2] = c.p;
    selected[3] = c.q;
    ASSERT_EQ(make_epimer(), 1);
    // The neighbours of the second attachment other than the centre; for the hydroxyl oxygen this
    // must be exactly one hydrogen, which has to travel with it.
    std::vector<int> hydroxyl_h;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[c.q].iat[k] != 0 && atoms[c.q].iat[k] != c.centre)
            hydroxyl_h.push_back(atoms[c.q].iat[k]);
    ASSERT_EQ(hydroxyl_h.size(), 1u);
    for (int i = 1; i <= natom; ++i) {
        const bool should_move = i == c.p || i == c.q || i == hydroxyl_h[0];
        // The three-argument hypot is the distance moved. Atoms outside the branches get a tighter
        // limit than the 1e-9 used for bond lengths, since they should not be transformed at all.
        const double d = std::hypot(atoms[i].x - start[i].x, atoms[i].y - start[i].y, atoms[i].z - start[i].z);
        if (should_move)
            EXPECT_GT(d, 0.1) << i;
        else
            EXPECT_NEAR(d, 0.0, 1e-12) << i;
    }
    // The substructure masks and display flags are left as they were.
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].substr, 1u) << i;
        EXPECT_EQ(atoms[i].flags & DF_DOTS, 0u) << i;
    }
}

TEST_F(Epimer, FewerThanThreeSelectedAtomsAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(read_mol("alanine"));
    const std::vector<P3> start = coords();
    struct Pick {
        int a, b, c;
    };
    // Zero marks an empty pick. The last case has three non-zero entries but names atom 2 twice,
    // so it holds only two different atoms and must be refused too.
    for (const Pick& p : {Pick{2, 10, 0}, Pick{2, 0, 0}, Pick{0, 0, 0}, Pick{2, 2, 6}}) {
        // Clearing the recorded messages makes the count of one error apply to this pick alone.
        headless::clear();
        selected[1] = p.a;
        selected[2] = p.b;
        selected[3] = p.c;
        EXPECT_EQ(make_epimer(), 0);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").caption, "Epimer Setup");
        EXPECT_EQ(headless::last("error").text,
                  "You must select three atoms - center and two attachments - for epimer");
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].x, start[i].x) << i;
    }
}

class Enantiomer : public buildtest::BuildTest {};

TEST_F(Enantiomer, MirrorInvertsEveryCentreThroughEachPlane)
{
    for (const StereoCase& c : read_cases())
        for (int axis = 1; axis <= 3; ++axis) {
            SCOPED_TRACE(c.name + " axis " + std::to_string(axis));
            // Read afresh for each axis, because the previous pass left the structure mirrored.
            ASSERT_NO_FATAL_FAILURE(read_mol(c.name));
            const std::vector<P3> start = coords();
            std::map<int, int> before;
            for (const auto& [atom, label] : c.labels)
                before[atom] = handedness(atom);
            ASSERT_EQ(mirror_structure(axis), 1);
            // Negating one coordinate of every atom changes the sign of each determinant,
            // whichever axis is chosen.
            for (const auto& [atom, label] : c.labels)
                EXPECT_EQ(handedness(atom), -before[atom]) << atom;
            for (int i = 1; i <= natom; ++i) {
                // Exact comparison is right here: changing a sign involves no rounding, and the
                // other two coordinates are not touched.
                EXPECT_EQ(atoms[i].x, axis == 1 ? -start[i].x : start[i].x);
                EXPECT_EQ(atoms[i].y, axis == 2 ? -start[i].y : start[i].y);
                EXPECT_EQ(atoms[i].z, axis == 3 ? -start[i].z : start[i].z);
            }
            // One file per molecule is enough, since the images through the three planes differ
            // only by a rotation.
            if (axis == 1)
                write_mol(c.name + "_enantiomer");
        }
}

TEST_F(Enantiomer, AnAxisOutsideXYZChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(read_mol("alanine"));
    const std::vector<P3> start = coords();
    // The values on either side of the valid range 1 to 3, and a negative one.
    for (int axis : {0, 4, -1}) {
        EXPECT_EQ(mirror_structure(axis), 0);
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].x, start[i].x);
    }
}

} // namespace
