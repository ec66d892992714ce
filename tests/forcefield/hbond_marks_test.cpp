// Hydrogen-bond donor marks: which hydrogens get AF_HBH by the active type
// column, and when the hydrogen-bond term stays switched on (a polar
// hydrogen and a lone pair by the QFX column).
#include "forcefield/ffield.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/graph_support.h"

namespace {

using graphtest::put;

// An atom with separate active and QFX types.
int put2(int atnum, int active, int qfx)
{
    const int i = put(atnum, qfx);
    atoms[i].type = active;
    return i;
}

bool marked(int i) { return (atoms[i].flags & AF_HBH) != 0; }

void link(int a, int b) { graphtest::link(a, b, 1); }

struct DonorCase {
    const char* what;
    int h_type;        // active type of the hydrogen
    int host_type;     // active type of its neighbour (0: no neighbour)
    bool donor;
};

class HbondMarks : public ::testing::Test {
protected:
    void SetUp() override { graphtest::reset(); }
    void TearDown() override
    {
        graphtest::reset();
        ffterms.use_hbond = 0;
    }
};

TEST_F(HbondMarks, DonorHydrogensByActiveType)
{
    const DonorCase cases[] = {
        {"H on carbon", 5, 1, false},
        {"H on sp2 carbon", 5, 2, false},
        {"H on hydroxyl oxygen", 5, 6, true},
        {"H on amine nitrogen", 5, 8, true},
        {"H on imine nitrogen", 5, 9, true},
        {"H on sulfur", 5, 15, true},
        {"H on type 34", 5, 34, true},
        {"H on type 35", 5, 35, true},
        {"H on type 41", 5, 41, true},
        {"H on type 49", 5, 49, true},
        {"H on type 53", 5, 53, true},
        {"H on type 66", 5, 66, true},
        {"H on type 7 (carbonyl O)", 5, 7, false},
        {"H on type 10", 5, 10, false},
        {"deuterium on oxygen", 36, 6, true},
        {"deuterium on carbon", 36, 1, false},
        {"polar H 21 on carbon", 21, 1, true},
        {"polar H 23 alone", 23, 0, true},
        {"polar H 24 on carbon", 24, 1, true},
        {"polar H 28 on carbon", 28, 1, true},
        {"type 22 on oxygen (not a hydrogen type)", 22, 6, false},
        {"type 6 on oxygen: only 5 and 36 look at neighbours", 6, 6, false},
    };
    for (const DonorCase& c : cases) {
        graphtest::reset();
        // The QFX column says nothing here: an unrelated type on every atom.
        const int h = put2(1, c.h_type, 1);
        if (c.host_type != 0)
            link(h, put2(8, c.host_type, 1));
        mark_hbond_donors();
        EXPECT_EQ(marked(h), c.donor) << c.what;
        if (c.host_type != 0) {
            EXPECT_FALSE(marked(2)) << c.what << ": the heavy atom is never marked";
        }
    }
}

// The donor may sit in any of the hydrogen's slots, and an old mark on a
// hydrogen that is no donor any more goes.
TEST_F(HbondMarks, AnySlotAndOldMarksCleared)
{
    const int h = put2(1, 5, 5);
    const int c = put2(6, 1, 1);
    const int o = put2(8, 6, 6);
    const int h2 = put2(1, 5, 5);
    link(h, c);
    link(h, o);   // second slot
    link(h2, c);
    atoms[h2].flags |= AF_HBH | AF_PI;
    ASSERT_EQ(atoms[h].iat[1], o);
    mark_hbond_donors();
    EXPECT_TRUE(marked(h));
    EXPECT_FALSE(marked(h2));
    EXPECT_NE(atoms[h2].flags & AF_PI, 0u) << "other flags stay";
}

// use_hbond ends on only with a polar hydrogen and a lone pair, both by the
// QFX column, whatever the marks are.
TEST_F(HbondMarks, SwitchNeedsPolarHydrogenAndLonePair)
{
    struct SwitchCase {
        const char* what;
        int h_qfx;       // QFX type of the hydrogen
        int host_qfx;    // QFX type of its host
        bool lone_pair;  // a lone pair on the host
        int expect;
    };
    const SwitchCase cases[] = {
        {"hydroxyl H 21 with lone pair", 21, 6, true, 1},
        {"hydroxyl H 21, no lone pair", 21, 6, false, 0},
        {"amine H 23 with lone pair", 23, 8, true, 1},
        {"H 24 with lone pair", 24, 8, true, 1},
        {"H 28 with lone pair", 28, 6, true, 1},
        {"H 5 on carbon with lone pair", 5, 1, true, 0},
        {"H 5 on QFX type 2 with lone pair", 5, 2, true, 1},
        {"H 5 on QFX type 2, no lone pair", 5, 2, false, 0},
    };
    for (const SwitchCase& c : cases) {
        graphtest::reset();
        const int h = put2(1, 5, c.h_qfx);
        const int host = put2(c.host_qfx == 1 || c.host_qfx == 2 ? 6 : 8, c.host_qfx, c.host_qfx);
        link(h, host);   // the hydrogen's first slot holds its host
        if (c.lone_pair)
            link(host, put2(0, 20, 20));
        ffterms.use_hbond = 0;
        mark_hbond_donors();
        EXPECT_EQ(ffterms.use_hbond, c.expect) << c.what;
        // check_hbond_switch alone reaches the same answer from either state.
        for (int start : {0, 1}) {
            ffterms.use_hbond = start;
            check_hbond_switch();
            EXPECT_EQ(ffterms.use_hbond, c.expect) << c.what << " from " << start;
        }
    }
    graphtest::reset();
    ffterms.use_hbond = 1;
    mark_hbond_donors();   // an empty structure
    EXPECT_EQ(ffterms.use_hbond, 0);
}

} // namespace
