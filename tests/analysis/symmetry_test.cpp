// The Assign Sym command: nothing for one atom; for a structure, the group
// and moments in a message, with the atom table unchanged.
#include <gtest/gtest.h>

#include "analysis/symmetry.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"

namespace {

class AssignSym : public vxtest::StateTest {};

TEST_F(AssignSym, OneAtomNothingTwoAtomsLinearTableUnchanged)
{
    headless::clear();
    natom = 1;
    atoms[1].mass = 12.0;
    assign_symmetry_command(0);
    EXPECT_EQ(headless::count("error"), 0);

    natom = 2;
    atoms[1] = Atom{};
    atoms[2] = Atom{};
    atoms[1].mass = atoms[2].mass = 35.45;
    atoms[1].x = 1.0;
    atoms[2].x = 3.0;
    atoms[2].y = 0.5;
    assign_symmetry_command(0);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text.rfind("Symmetry group: D*h\n", 0), 0u) << headless::last("error").text;
    EXPECT_EQ(atoms[1].x, 1.0);   // the search turned a copy
    EXPECT_EQ(atoms[2].x, 3.0);
    EXPECT_EQ(atoms[2].y, 0.5);
}

} // namespace
