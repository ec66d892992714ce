// Substructure commands over a table of command sequences, each step followed
// by one check of every table that names atoms or substructures (neighbour
// slots, masks and used flags, selection, restraints, centroids, queries,
// bond list); refusals must leave the structure exactly as it was. Then the
// peptide torsions of a join and the fusion of two rings into decalin.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "build/build_fixture.h"
#include "build/rotbond.h"
#include "build/substructure.h"
#include "graphics/queries.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "shell/commands.h"
#include "base/status.h"

namespace {

// Runs the substructure commands against the global atom, selection and restraint tables and
// checks those tables after each step. Builder functions fill the tables, thin wrappers put atom
// numbers into the selection places and call a command, and check_tables then reads the globals
// back. For refused commands, a snapshot taken just before the call is compared with the globals
// afterwards. Because the state is global, each table-driven case must reset the process state and
// load the QFX file before it builds its atoms. Atom numbers start at 1, and 0 in a neighbour slot
// or selection place means empty.
bool in_table(int a) { return a >= 1 && a <= natom; }

// Every table that names atoms or substructures agrees with the atom table.
void check_tables(const std::string& where)
{
    // The ASSERT checks below return from this function only, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    SCOPED_TRACE(where);
    ASSERT_GE(natom, 0);
    // Collects the union of all atom masks, where bit k stands for substructure k; it is compared
    // with the used flags in both directions further down.
    uint32_t seen = 0;
    int slots = 0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        // Type 0 marks an empty record, so atoms 1 to natom must be packed without gaps, also
        // after an erase has removed some from the middle.
        EXPECT_NE(a.type, 0) << "atom " << i << " is a hole";
        seen |= a.substr;
        for (int s = 0; s < MAXIAT; ++s) {
            const int n = a.iat[s];
            if (n == 0)
                continue;
            ++slots;
            // Fatal rather than EXPECT, because n indexes the atom table a few lines below.
            ASSERT_TRUE(in_table(n)) << i << " names " << n;
            EXPECT_NE(n, i);
            // Stays 0 when n has no slot naming i, and so differs from a nonzero bond order on
            // this side. The one comparison therefore catches both a missing back link and two
            // ends that disagree on the order.
            int back = 0;
            for (int t = 0; t < MAXIAT; ++t)
                if (atoms[n].iat[t] == i)
                    back = atoms[n].bo[t];
            EXPECT_EQ(back, a.bo[s]) << "bond " << i << "-" << n << " is one-sided";
        }
    }
    // Samples up to five records after the last atom, which must have been cleared when the table
    // shrank. The MAXATOM test keeps the index inside the array when the table is nearly full.
    for (int i = natom + 1; i <= natom + 5 && i < MAXATOM; ++i)
        EXPECT_EQ(atoms[i].type, 0) << "record " << i << " beyond natom";
    for (int k = 0; k < MAXSUBSTR; ++k)
        if (seen & (1u << k)) {
            EXPECT_NE(substr.used[k], 0) << "atoms in unused substructure " << k;
        }
    // Starts at 1, so slot 0 may be marked used while no atom belongs to it; any other used slot
    // needs at least one atom.
    for (int k = 1; k < MAXSUBSTR; ++k)
        if (substr.used[k]) {
            EXPECT_TRUE(seen & (1u << k)) << "substructure " << k << " used but empty";
        }
    EXPECT_EQ(substr.cur, -1);
    std::set<int> picked;
    // Scans the whole array, since places may be filled with gaps between them: a fusion with a
    // missing pick, or a cleared place, is still a legal state.
    for (int k = 0; k < MAXATOM; ++k) {
        const int a = selected[k];
        if (a == 0)
            continue;
        EXPECT_TRUE(in_table(a)) << "selected place " << k << " names " << a;
        // The second member returned by insert is false when the atom is already in the set, which
        // is how a duplicate shows up.
        EXPECT_TRUE(picked.insert(a).second) << "atom " << a << " selected twice";
    }
    for (int k = 0; k < fixdist.count; ++k)
        EXPECT_TRUE(in_table(fixdist.a[k]) && in_table(fixdist.b[k])) << "distance restraint " << k;
    for (int k = 0; k < fixang.count; ++k)
        EXPECT_TRUE(in_table(fixang.a[k]) && in_table(fixang.b[k]) && in_table(fixang.c[k]));
    for (int g = 0; g < centroids.count; ++g)
        for (int m = 0; m < centroids.nmember[g]; ++m)
            EXPECT_TRUE(in_table(centroids.member[g][m]));
    // The <= also covers the entry just past the counted ones, so a stale atom number there is
    // noticed too. Only the upper limit is tested; zero passes.
    for (int e = 0; e <= viewqueries.count && e < MAXQUERY; ++e)
        for (int k = 0; k < QUERYPTS; ++k)
            EXPECT_LE(viewqueries.pts[e][k], natom) << "query " << e;
    // Each bond fills one slot at both of its ends: ethane has 7 bonds and 14 filled slots. The
    // bond list is a separate table, so a step that changes bonds must have rebuilt it before this
    // check.
    EXPECT_EQ(nbond, slots / 2);
}

// What a refused command must leave untouched.
struct Snapshot {
    int natom;
    std::vector<Atom> atoms;
    std::vector<int> selected;
    Substructures substr;
    std::string title;
};

Snapshot snapshot()
{
    // Record 0 is copied along with the atoms, so s.atoms[i] uses the same numbering as the live
    // table. Eight selection places are enough for the picks made here, which use places 1 to 4 at
    // most.
    Snapshot s{natom, std::vector<Atom>(atoms.begin(), atoms.begin() + natom + 1),
               std::vector<int>(selected.begin(), selected.begin() + 8), substr, title};
    return s;
}

void expect_unchanged(const Snapshot& s)
{
    // Must be fatal: with a larger natom the loop below would read past the end of the copied
    // atoms.
    ASSERT_EQ(natom, s.natom);
    for (int i = 1; i <= natom; ++i) {
        // Coordinates are compared exactly, with no tolerance, since a refused command must not
        // write them at all.
        EXPECT_EQ(atoms[i].x, s.atoms[i].x) << i;
        EXPECT_EQ(atoms[i].y, s.atoms[i].y) << i;
        EXPECT_EQ(atoms[i].z, s.atoms[i].z) << i;
        EXPECT_EQ(atoms[i].type, s.atoms[i].type) << i;
        EXPECT_EQ(atoms[i].substr, s.atoms[i].substr) << i;
        EXPECT_EQ(atoms[i].flags, s.atoms[i].flags) << i;
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(selected[k], s.selected[k]) << k;
    for (int k = 0; k < MAXSUBSTR; ++k)
        EXPECT_EQ(substr.used[k], s.substr.used[k]) << k;
    EXPECT_EQ(title, s.title);
}

int count_atnum(int z)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].atnum == z;
    return n;
}

int neighbours(int a)
{
    int n = 0;
    // Looks at all slots instead of stopping at the first empty one, so the count holds even if
    // the filled slots are not contiguous.
    for (int s = 0; s < MAXIAT; ++s)
        n += atoms[a].iat[s] != 0;
    return n;
}

// First hydrogen on atom a.
int hydrogen_on(int a)
{
    // First means first in slot order, not the lowest atom number. The result is 0 when the atom
    // has no hydrogen, which a selection place treats as empty.
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] != 0 && atoms[atoms[a].iat[s]].atnum == 1)
            return atoms[a].iat[s];
    return 0;
}

void finish_structure()
{
    // Hydrogens come first because they add atoms and bonds; a bond list built earlier would lack
    // the C-H bonds and fail the nbond check.
    show_status(add_hydrogens());
    rebuild_bond_list();
}

// The main structure (substructure 0) and, when given, a fragment (substructure 1).
void two_ethanes()
{
    // The last argument is a mask, not an index: 1u is substructure 0 and 2u is substructure 1.
    // With hydrogens the two ethanes make 16 atoms.
    buildtest::carbon_chain(2, 0.0, 0.0, 1u);
    buildtest::carbon_chain(2, 6.0, 3.0, 2u);
    // The flags must agree with the masks passed above, or check_tables already fails on the
    // set-up.
    substr.used[0] = substr.used[1] = 1;
    finish_structure();
}

void butane()
{
    buildtest::carbon_chain(4, 0.0, 0.0, 1u);
    substr.used[0] = 1;
    finish_structure();
}

void two_cyclohexanes()
{
    buildtest::carbon_ring6(0.0, 0.0, 1u);
    buildtest::carbon_ring6(8.0, 1.0, 2u);
    substr.used[0] = substr.used[1] = 1;
    finish_structure();
}

// The menu routes of the commands, with the follow-up each menu item does.
void create(int a, int b, const char* name)
{
    // a lies on the side that becomes the substructure and b is its neighbour across the cut:
    // create(3, 2) on butane takes C3 and C4 and leaves C2 in the main structure.
    selected[1] = a;
    selected[2] = b;
    const int k = begin_substructure();
    // A negative result means the request was refused, and there is then no slot to name or close.
    if (k >= 0)
        end_substructure(k, name);
}

void connect(int a, int b)
{
    selected[1] = a;
    selected[2] = b;
    connect_substructure(LINK_NONE, 0, 0.0f, 0.0f);
    // Needed before the table check, which compares nbond with the neighbour slots that the join
    // has just changed.
    rebuild_bond_list();
}

void menu(int id)
{
    // The value 1 is also expected for requests that the command itself refuses, so it tells that
    // the id was dispatched, not that the structure was edited.
    ASSERT_EQ(run_portable_command(id), 1) << id;
}

struct Step {
    std::string what;
    std::function<void()> run;
    std::function<void()> expect;   // checked after the step (and the table check)
};

// The steps of one sequence share a single structure and are not reset in between, so each step
// relies on what the earlier ones left behind.
struct Sequence {
    std::string name;
    std::function<void()> setup;
    std::vector<Step> steps;
};

class Substructure : public buildtest::BuildTest {};

TEST_F(Substructure, EveryCommandSequenceKeepsTheTablesConsistent)
{
    // Atom numbers of the set-ups: ethanes C1-C2 (main), C3-C4 (fragment);
    // butane C1..C4; rings C1..C6 (main), C7..C12 (fragment).
    const std::vector<Sequence> sequences = {
        {"join fragment to main", two_ethanes,
         {{"connect", [] { connect(hydrogen_on(3), hydrogen_on(1)); },
           [] {
               EXPECT_EQ(count_atnum(6), 4);
               // Two ethanes have 16 atoms; the join gives up one hydrogen at each end, leaving
               // 14, which is C4H10.
               EXPECT_EQ(natom, 14);   // butane
               // The fragment is absorbed: its slot is free again and every atom, hydrogens
               // included, carries the main mask alone.
               EXPECT_EQ(substr.used[1], 0);
               for (int i = 1; i <= natom; ++i)
                   EXPECT_EQ(atoms[i].substr, 1u) << i;
           }}}},
        {"join with the roles swapped", two_ethanes,
         {{"connect", [] { connect(hydrogen_on(1), hydrogen_on(3)); },
           [] {
               EXPECT_EQ(count_atnum(6), 4);
               EXPECT_EQ(natom, 14);
           }}}},
        {"create, hide twice, no-min, erase", butane,
         {{"create", [] { create(3, 2, "ethyl end"); },
           [] {
               // Slot 0 is taken by the main structure, so the new substructure gets slot 1.
               EXPECT_EQ(substr.used[1], 1);
               EXPECT_STREQ(substr.name[1], "ethyl end");
               EXPECT_EQ(atoms[3].substr, 2u);
               // 3u is bits 0 and 1 together: atom 4 keeps its main-structure bit and gains the
               // fragment's, while the picked atom 3 carries the fragment bit alone.
               EXPECT_EQ(atoms[4].substr, 3u);
               EXPECT_EQ(atoms[2].substr, 1u);
           }},
          {"hide", [] { selected[1] = 4; menu(CMD_SUBSTR_SHOW_DUMMY); },
           [] {
               // Picking atom 4 must hide the whole fragment. Its mask also has bit 0 set, so the
               // command has to settle on substructure 1, or C2 would be hidden as well.
               EXPECT_TRUE(atoms[4].flags & DF_HIDDEN);
               EXPECT_TRUE(atoms[3].flags & DF_HIDDEN);
               EXPECT_FALSE(atoms[2].flags & DF_HIDDEN);
               // The command empties the place it used, which is why the next step picks atom 4
               // again.
               EXPECT_EQ(selected[1], 0);
           }},
          {"hide again", [] { selected[1] = 4; menu(CMD_SUBSTR_SHOW_DUMMY); },
           [] {
               // The same command works as a toggle, so the second call clears the flag on every
               // atom.
               for (int i = 1; i <= natom; ++i)
                   EXPECT_FALSE(atoms[i].flags & DF_HIDDEN) << i;
           }},
          {"no-min", [] { selected[1] = 3; menu(CMD_SUBSTR_NO_MINIMIZE); },
           [] {
               EXPECT_TRUE(atoms[3].flags & DF_NOMIN);
               EXPECT_FALSE(atoms[1].flags & DF_NOMIN);
           }},
          {"restraint and query on the fragment",
           [] {
               // Both entries straddle the cut: the restraint joins C1 to C4 and the query joins
               // C2 to C3. Once the fragment is erased each has lost one end, so both must
               // disappear.
               fixdist.count = 1;
               fixdist.a[0] = 1;
               fixdist.b[0] = 4;
               viewqueries.count = 1;
               viewqueries.pts[0][0] = 2;
               viewqueries.pts[0][1] = 3;
               viewqueries.labx[0] = 1.0f;
           },
           [] {}},
          {"erase", [] { selected[1] = 3; menu(CMD_SUBSTR_ERASE); },
           [] {
               EXPECT_EQ(count_atnum(6), 2);
               // Butane has 14 atoms and the erased ethyl end holds 2 carbons and 5 hydrogens,
               // leaving 7. The open valence on C2 is not filled with a new hydrogen.
               EXPECT_EQ(natom, 7);
               EXPECT_EQ(substr.used[1], 0);
               EXPECT_EQ(fixdist.count, 0);
               EXPECT_EQ(viewqueries.count, 0);
           }}}},
        {"fuse two cyclohexanes", two_cyclohexanes,
         {{"fuse",
           [] {
               // Places 1 and 2 name a bond of the main ring, places 3 and 4 a bond of the
               // fragment ring.
               selected[1] = 1;
               selected[2] = 2;
               selected[3] = 7;
               selected[4] = 8;
               menu(CMD_SUBSTR_FUSE);
           },
           [] {
               // Two C6H12 rings hold 12 carbons and 24 hydrogens; sharing one bond removes 2
               // carbons and 6 hydrogens.
               EXPECT_EQ(count_atnum(6), 10);   // decalin C10H18
               EXPECT_EQ(count_atnum(1), 18);
               for (int i = 1; i <= natom; ++i) {
                   if (atoms[i].atnum == 6) {
                       // Catches hydrogens left over on the shared carbons, which now have three
                       // carbon neighbours and room for only one hydrogen.
                       EXPECT_EQ(neighbours(i), 4) << i;
                   }
               }
               EXPECT_EQ(substr.used[1], 0);
           }}}},
        {"erase the only structure, No then Yes", butane,
         {{"erase, No", [] {
               // The answer is queued before the command runs, so it is there when the
               // confirmation is asked. 0 answers No and must leave all 14 atoms; 1 answers Yes
               // and empties the table.
               headless::script_answers({0});
               menu(CMD_SUBSTR_ERASE);
           },
           [] { EXPECT_EQ(natom, 14); }},
          {"erase, Yes", [] {
               headless::script_answers({1});
               menu(CMD_SUBSTR_ERASE);
           },
           [] { EXPECT_EQ(natom, 0); }}}},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.name);
        vxtest::reset_process_state();
        buildtest::load_qfx_file();
        install_view_renumbering();   // as start-up does: queries follow compaction
        seq.setup();
        // Checking the set-up first means that a later failure can be put down to the step and not
        // to the builder.
        ASSERT_NO_FATAL_FAILURE(check_tables("set-up"));
        for (const Step& step : seq.steps) {
            headless::clear();
            step.run();
            ASSERT_NO_FATAL_FAILURE(check_tables(step.what));
            // The trace made inside check_tables ended when it returned, so the step is named
            // again for the expectations.
            SCOPED_TRACE(step.what);
            step.expect();
        }
    }
}

// Each bad request shows its message and leaves every table as it was.
TEST_F(Substructure, RefusalsShowTheirMessageAndChangeNothing)
{
    struct Refusal {
        std::string what;
        std::function<void()> setup;
        // A function and not a list, because hydrogen_on can give atom numbers only after the
        // set-up has built the structure.
        std::function<std::vector<int>()> pick;   // selected places 1, 2, ...
        std::function<void()> run;
        // Compared character for character, including the leading space that some messages have.
        const char* text;
        const char* caption;
    };
    auto none = [] { return std::vector<int>{}; };
    // Atoms outside every substructure, no slot in use.
    auto carbons_only = [] {
        buildtest::carbon_chain(2, 0, 0, 0u);
        finish_structure();
        // Clears the masks once more after the hydrogens are added, so that they too are outside
        // every substructure.
        for (int i = 1; i <= natom; ++i)
            atoms[i].substr = 0;
        substr.used[0] = 0;
    };
    const std::vector<Refusal> refusals = {
        {"create with nothing selected", butane, none, [] { create(0, 0, "x"); },
         "You must select at least one atom in the substructure you wish to create.", "Substructure Setup"},
        {"connect without a pair or attach atoms", two_ethanes, [] { return std::vector<int>{hydrogen_on(3)}; },
         [] {
             // Called directly because the connect wrapper would write places 1 and 2 itself,
             // while this case needs only the first one filled.
             connect_substructure(LINK_NONE, 0, 0.0f, 0.0f);
             rebuild_bond_list();
         },
         "Error finding substructure", "Error"},
        {"join two atoms of the main structure", two_ethanes,
         [] { return std::vector<int>{hydrogen_on(1), hydrogen_on(2)}; },
         [] { join_substructure(LINK_NONE, 0, 0.0f, 0.0f); }, " No substructures present", "Substructure connect"},
        {"fuse with three atoms", two_cyclohexanes, [] { return std::vector<int>{1, 2, 7}; },
         [] { menu(CMD_SUBSTR_FUSE); }, "You must select four atoms for ring fusion", "Error"},
        {"erase the main structure among several", two_ethanes, [] { return std::vector<int>{1}; },
         [] { menu(CMD_SUBSTR_ERASE); }, "Trying to delete main structure. This is not allowed.",
         "Substructure Delete"},
        {"hide with no substructure", carbons_only, none, [] { menu(CMD_SUBSTR_SHOW_DUMMY); },
         " No substructures present", "Substructure Hide"},
        {"no-min with no substructure", carbons_only, none, [] { menu(CMD_SUBSTR_NO_MINIMIZE); },
         " No substructures present", "Substructure Minimize"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        vxtest::reset_process_state();
        buildtest::load_qfx_file();
        r.setup();
        const std::vector<int> pick = r.pick();
        for (size_t k = 0; k < pick.size(); ++k)
            selected[k + 1] = pick[k];
        // Taken after the picks are stored, so a refusal must keep the user's selection too.
        const Snapshot before = snapshot();
        headless::clear();
        r.run();
        // Fatal, since the lines below read the last error and need one to exist. Exactly one is
        // allowed, so a second message for the same request also fails.
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").text, r.text);
        EXPECT_EQ(headless::last("error").caption, r.caption);
        expect_unchanged(before);
    }
}

TEST_F(Substructure, AThirtyThirdSubstructureIsRefused)
{
    buildtest::carbon_chain(40, 0.0, 0.0, 1u);
    substr.used[0] = 1;
    // The chain stays bare carbon, so only the bond list has to be brought up to date.
    rebuild_bond_list();
    // Cut the chain from its far end: 31 substructures after the main one.
    for (int k = 1; k < MAXSUBSTR; ++k) {
        // Works inwards from atom 40: k = 1 cuts between 40 and 39, and k = 31 between 10 and 9,
        // so atoms 1 to 9 stay in the main structure.
        create(41 - k, 40 - k, "piece");
        ASSERT_EQ(substr.used[k], 1) << k;
    }
    ASSERT_NO_FATAL_FAILURE(check_tables("32 in use"));
    // A cut between two atoms still in the main structure, which would be valid if a slot were
    // free; the full table is what makes it fail.
    selected[1] = 5;
    selected[2] = 4;
    const Snapshot before = snapshot();
    headless::clear();
    EXPECT_EQ(begin_substructure(), -1);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").caption, "Substructure Setup");
    expect_unchanged(before);
}

TEST_F(Substructure, TitleOfTheNameDialog)
{
    set_structure_title("");
    EXPECT_STREQ(title, "untitled");
    set_structure_title("cyclohexanone");
    EXPECT_STREQ(title, "cyclohexanone");
    // Longer than the title can hold: the result must be cut to TITLE_CHARS characters and still
    // be terminated, as the conversion to std::string relies on it.
    const std::string long_name(80, 'x');
    set_structure_title(long_name.c_str());
    EXPECT_EQ(std::string(title), std::string(TITLE_CHARS, 'x'));
}

// A new amide bond C1-N between two residues takes the trans amide and the
// backbone torsions of each geometry code.
TEST_F(Substructure, PeptideJoinSetsTheTableTorsions)
{
    struct Code {
        int code;
        double psi_like, phi_like;   // O2-C2-CA-N, C2-CA-N-C1
    };
    for (const Code& c : {Code{0, 134, -62}, Code{1, 0, 180}, Code{2, 90, -20}, Code{3, -90, -20}}) {
        SCOPED_TRACE(c.code);
        vxtest::reset_process_state();
        buildtest::load_qfx_file();
        auto atom = [](int type, double x, double y, double z, const char* sym) {
            const int a = makeatom(type, x, y, z, sym);
            // Sets the type after makeatom as well, so the record holds exactly the type given
            // here.
            atoms[a].type = type;
            return a;
        };
        const int ca1 = atom(1, -0.8, -1.2, 0.0, "C");
        const int c1 = atom(3, 0.0, 0.0, 0.0, "C");
        const int o1 = atom(7, -0.6, 1.0, 0.1, "O");
        const int n = atom(8, 1.33, 0.1, 0.2, "N");
        const int ca2 = atom(1, 2.0, 1.2, 0.5, "C");
        const int c2 = atom(3, 3.5, 1.1, 0.2, "C");
        const int o2 = atom(7, 4.1, 2.1, -0.4, "O");
        for (auto [a, b] : {std::pair{ca1, c1}, {c1, o1}, {c1, n}, {n, ca2}, {ca2, c2}, {c2, o2}})
            make_bond(a, b, 1);
        find_amide_pair(c1, n, c.code, 0);
        // At 0 degrees the second CA is on the same side of the C-N bond as O1, and therefore
        // opposite the first CA: that is the trans amide.
        EXPECT_NEAR(measure_dihedral(ca2, n, c1, o1), 0.0, 1e-6);
        // The nitrogen was made as type 8, so the call also has to retype it.
        EXPECT_EQ(atoms[n].type, 9);
        EXPECT_NEAR(measure_dihedral(o2, c2, ca2, n), c.psi_like, 1e-6);
        const double phi = measure_dihedral(c2, ca2, n, c1);
        // The difference is wrapped to a full turn because code 1 asks for 180: a measured -180
        // differs by -360, which remainder turns into 0.
        EXPECT_NEAR(std::remainder(phi - c.phi_like, 360.0), 0.0, 1e-6);
        // With the ring flag the second torsion is left alone.
        const double before = measure_dihedral(c2, ca2, n, c1);
        find_amide_pair(c1, n, c.code, 1);
        EXPECT_NEAR(measure_dihedral(c2, ca2, n, c1), before, 1e-6);
    }
}

} // namespace

namespace {

// A glycosidic C1-O-Cn link: phi (H1-C1-O-Cn) and psi (C1-O-Cn-H, H the
// higher-numbered of Cn's first two hydrogens); psi is skipped when Cn
// carries no hydrogen.
TEST_F(Substructure, GlycosidicLinkSetsPhiAndPsi)
{
    for (bool cn_has_h : {true, false}) {
        SCOPED_TRACE(cn_has_h);
        vxtest::reset_process_state();
        buildtest::load_qfx_file();
        auto atom = [](int type, double x, double y, double z, const char* sym) {
            const int a = makeatom(type, x, y, z, sym);
            atoms[a].type = type;
            return a;
        };
        const int c1 = atom(1, 0.0, 0.0, 0.0, "C");
        const int h1 = atom(5, -0.4, 0.9, 0.3, "H");
        const int x1 = atom(1, -0.5, -0.8, -1.0, "C");
        const int o = atom(6, 1.4, 0.1, 0.1, "O");
        const int cn = atom(1, 2.0, 1.3, -0.3, "C");
        // Without hydrogens the same two positions carry fluorines, so the bonds and coordinates
        // match in both passes and only the search for a hydrogen on Cn ends differently.
        const int ha = atom(cn_has_h ? 5 : 11, 1.6, 2.1, 0.3, cn_has_h ? "H" : "F");
        // Made after ha, so it has the higher number and is the hydrogen that psi is measured to.
        const int hb = atom(cn_has_h ? 5 : 11, 1.8, 1.5, -1.3, cn_has_h ? "H" : "F");
        for (auto [a, b] : {std::pair{c1, h1}, {c1, x1}, {c1, o}, {o, cn}, {cn, ha}, {cn, hb}})
            make_bond(a, b, 1);
        // Reference for the pass without hydrogens, where this torsion must come out as it went
        // in.
        const double psi_before = measure_dihedral(c1, o, cn, hb);
        // The carbon first: the two are swapped so that the carbon is b.
        set_link_geometry(c1, o, LINK_ALPHA_GLYCOSIDIC, 60.0f, -30.0f);
        // Phi depends on the hydrogen of C1, not on those of Cn, so it must be set in both passes.
        EXPECT_NEAR(measure_dihedral(h1, c1, o, cn), 60.0, 1e-4);
        if (cn_has_h)
            EXPECT_NEAR(measure_dihedral(c1, o, cn, hb), -30.0, 1e-4);
        else
            EXPECT_NEAR(measure_dihedral(c1, o, cn, hb), psi_before, 1e-4);
    }
}

} // namespace
