// The clears of the atom table: the batch clear stops above the highest
// record in use, so every way a reader's records get filled must still leave
// the whole table empty after it, as after new-structure's counts-then-records
// clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/keepstructure.h"
#include "model/atomclear.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "model/edit.h"
#include "support/process_state.h"

namespace {

// First record (or selection slot, or bond-list entry) that is not empty, or
// -1 when the whole table is.
int first_dirty_record()
{
    Atom empty{};
    empty.qcolor = COL_GREY;
    for (int i = 0; i < MAXATOM; ++i)
        if (std::memcmp(&atoms[i], &empty, sizeof empty) != 0 || selected[i] != 0)
            return i;
    return -1;
}

int first_dirty_bond()
{
    for (int k = 0; k < MAXBOND; ++k)
        if (bondlist.ia[k] != 0 || bondlist.ib[k] != 0 || bondlist.bo[k] != 0)
            return k;
    return -1;
}

// A reader's atom: made through clear_atom_record, then filled.
void made_atom(int i, double x)
{
    clear_atom_record(i);
    atoms[i].type = 1;
    atoms[i].atnum = 6;
    atoms[i].x = x;
    std::strcpy(atoms[i].name, "C");
}

void chain(int n)
{
    for (int i = 1; i <= n; ++i) {
        made_atom(i, i);
        selected[i] = i;
    }
    natom = n;
    for (int i = 1; i < n; ++i)
        make_bond(i, i + 1, 1);
    rebuild_bond_list();
}

class AtomTable : public vxtest::StateTest {};

// The ways a structure leaves records behind, each followed by both clears.
struct Case {
    const char* what;
    void (*fill)();
};

const Case cases[] = {
    {"a chain of 40 atoms and its bond list", [] { chain(40); }},
    {"a large structure", [] { chain(3000); }},
    {"a structure shrunk after its bond list was built",
     [] {
         chain(30);
         natom = 12;   // the records above stay until a clear
         for (int i = 1; i <= 12; ++i)
             for (int s = 0; s < MAXIAT; ++s)
                 if (atoms[i].iat[s] > 12)
                     atoms[i].iat[s] = atoms[i].bo[s] = 0;
         rebuild_bond_list();
     }},
    {"a smaller bond list built after the counts were cleared",
     [] {
         chain(40);
         clear_structure_counts();   // nbond -1, the 39 entries stay
         chain(5);
     }},
    {"the slot past the last atom filled before it is counted",
     [] {
         chain(5);
         atoms[6].x = 1.5;
         atoms[6].type = 5;
     }},
    {"a kept copy of a larger structure put back over a smaller one",
     [] {
         chain(200);
         KeptStructure kept;
         empty_structure_tables();
         chain(3);
         kept.restore();
         natom = 0;   // what remains is only the records
     }},
};

TEST_F(AtomTable, ClearsLeaveEveryRecordEmpty)
{
    for (const Case& c : cases) {
        for (int how = 0; how < 2; ++how) {
            empty_structure_tables();
            c.fill();
            ASSERT_NE(first_dirty_record(), -1) << c.what;   // the case did fill records
            if (how == 0) {
                empty_structure_tables_in_use();
                EXPECT_EQ(natom, 0) << c.what;
                EXPECT_EQ(nbond, -1) << c.what;
                EXPECT_EQ(first_dirty_bond(), -1) << c.what;
            } else {
                // New structure: the counts first, then the records.
                clear_structure_counts();
                clear_atoms();
            }
            EXPECT_EQ(first_dirty_record(), -1) << c.what << (how == 0 ? " (empty tables)" : " (new structure)");
        }
    }
}

// Records made one by one at the top of the table after a clear are cleared
// by the next one (the clear reaches the highest record ever made).
TEST_F(AtomTable, HighestRecordMadeIsCleared)
{
    empty_structure_tables();
    made_atom(MAXATOM - 2, 9.0);
    made_atom(7, 1.0);
    natom = 7;
    empty_structure_tables_in_use();
    EXPECT_EQ(first_dirty_record(), -1);
}

} // namespace

// A kept copy holds only the records, slots and bond entries in use, yet
// putting it back leaves the whole table as it was when it was taken,
// whatever was made since (more atoms, fewer, a longer bond list).
TEST_F(AtomTable, KeptCopyPutsTheWholeTableBack)
{
    struct KeepCase {
        const char* what;
        int kept, since;   // atoms of the kept structure, of the one made after it
    };
    const KeepCase keep_cases[] = {
        {"kept smaller than the structure made since", 12, 400},
        {"kept larger", 400, 12},
        {"kept empty", 0, 50},
        {"same size", 30, 30},
    };
    for (const KeepCase& c : keep_cases) {
        empty_structure_tables();
        chain(c.kept);
        const std::vector<Atom> records(atoms.begin(), atoms.end());
        const std::vector<int> slots(selected.begin(), selected.end());
        const BondList bonds = bondlist;
        const int kept_nbond = nbond;
        KeptStructure kept;
        empty_structure_tables_in_use();
        chain(c.since);
        kept.restore();
        EXPECT_EQ(natom, c.kept) << c.what;
        EXPECT_EQ(nbond, kept_nbond) << c.what;
        EXPECT_EQ(std::memcmp(records.data(), atoms.data(), sizeof(Atom) * MAXATOM), 0) << c.what;
        EXPECT_TRUE(std::equal(slots.begin(), slots.end(), selected.begin())) << c.what;
        EXPECT_EQ(std::memcmp(&bonds, &bondlist, sizeof bonds), 0) << c.what;
        // The clears that follow still reach every record written.
        empty_structure_tables_in_use();
        EXPECT_EQ(first_dirty_record(), -1) << c.what;
        EXPECT_EQ(first_dirty_bond(), -1) << c.what;
    }
}
