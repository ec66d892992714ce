// Dynamic Dock of a molecular guest: benzene in the cavity of
// beta-cyclodextrin (MMFF94; tests/data/search/cyclodextrin_benzene.sdf, made
// by tests/tools/cyclodextrin_benzene_fixture.py, benzene's 12 atoms last).
// An ion's turns about its own centre change nothing; a ring's do, so every
// move here must keep the guest rigid, turn it about its own centre and keep
// it in the docking box, and a run started in the cavity must stay there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/dock.h"
#include "support/calc_setup.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "ui/abort.h"

namespace {

constexpr int GUEST_ATOMS = 12;

struct Point {
    double x, y, z;
};

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

Point atom_point(int i) { return {atoms[i].x, atoms[i].y, atoms[i].z}; }

// What every move of a run must keep: the guest's own distances, and its
// atoms inside the docking box of the run.
struct GuestWatch {
    int first = 0;                 // the guest's first atom
    std::vector<double> lengths;   // every guest atom pair's distance at the start
    DockBox box{};
    long moves = 0;
    double worst_stretch = 0.0;    // largest change of a guest distance
    long outside = 0;              // moves that left a guest atom outside the box
    double largest_turn = 0.0;     // largest change of a guest direction, in A

    void start(int guest_first)
    {
        first = guest_first;
        lengths.clear();
        for (int i = first; i <= natom; ++i)
            for (int j = i + 1; j <= natom; ++j)
                lengths.push_back(distance(atom_point(i), atom_point(j)));
        box = compute_dock_box();
        moves = outside = 0;
        worst_stretch = largest_turn = 0.0;
        before_ = direction();
    }
    void look()
    {
        ++moves;
        std::size_t k = 0;
        for (int i = first; i <= natom; ++i) {
            for (int j = i + 1; j <= natom; ++j, ++k)
                worst_stretch = std::max(worst_stretch, std::fabs(distance(atom_point(i), atom_point(j)) - lengths[k]));
            const double c[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
            bool in = true;
            for (int a = 0; a < 3; ++a)
                in = in && c[a] >= box.lo[a] - 1e-3 && c[a] <= box.lo[a] + box.size + 1e-3;
            if (!in)
                ++outside;
        }
        const Point d = direction();
        largest_turn = std::max(largest_turn, distance(d, before_));
    }

private:
    // From the first guest atom to the third: turns change it, shifts do not.
    Point direction() const
    {
        const Point a = atom_point(first), b = atom_point(first + 2);
        return {b.x - a.x, b.y - a.y, b.z - a.z};
    }
    Point before_{};
};

GuestWatch watch;
void watch_move() { watch.look(); }

class CavityDock : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        ASSERT_EQ(read_sdf_under_mmff94("search/cyclodextrin_benzene.sdf"), 1);
        type_atoms();
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(natom, 159);
        guest_ = natom - GUEST_ATOMS + 1;
        // The guest is substructure 1; the cyclodextrin stays the main structure.
        for (int i = guest_; i <= natom; ++i)
            atoms[i].substr = 2;
        substr.used[1] = 1;
        for (int i = 1; i <= natom; ++i)
            start_.push_back(atom_point(i));
        std::snprintf(outdir, sizeof outdir, "%s", dir_.str().c_str());
        std::snprintf(outname, sizeof outname, "dock.vrx");
        outfmt = FMT_VRX;
        set_append_flag(0);
        reset_dock_settings();
    }
    void TearDown() override
    {
        dock_move_observer = nullptr;
        set_abort_flag(0);
        StateTest::TearDown();
    }

    // The guest's centre against its place at the start, measured from the
    // host's first atom (the end of a run refits the whole view).
    double guest_offset() const
    {
        Point now{0, 0, 0}, was{0, 0, 0};
        for (int i = guest_; i <= natom; ++i) {
            const Point& s = start_[static_cast<std::size_t>(i - 1)];
            now = {now.x + atoms[i].x - atoms[1].x, now.y + atoms[i].y - atoms[1].y, now.z + atoms[i].z - atoms[1].z};
            was = {was.x + s.x - start_[0].x, was.y + s.y - start_[0].y, was.z + s.z - start_[0].z};
        }
        return distance(now, was) / GUEST_ATOMS;
    }

    vxtest::ScratchDir dir_{"dockcavity"};
    int guest_ = 0;
    std::vector<Point> start_;
};

TEST_F(CavityDock, DynamicDockKeepsARigidGuestInItsCavity)
{
    // A cool start: the guest is already in the complex it came from.
    dockset.starttemp = 0.5f;
    watch.start(guest_);
    dock_move_observer = watch_move;
    const DockOutcome out = run_dynamic_dock();
    ASSERT_EQ(out.ran, 1);
    EXPECT_FALSE(out.stopped);
    EXPECT_GT(out.moves, 10);
    EXPECT_EQ(watch.moves, out.moves);
    EXPECT_LE(out.best_energy, out.start_energy + 1e-6);
    // Turns about the guest's own centre, in single precision, keep its shape.
    EXPECT_LT(watch.worst_stretch, 1e-3);
    EXPECT_GT(watch.largest_turn, 0.0);
    EXPECT_EQ(watch.outside, 0);
    EXPECT_LT(guest_offset(), 0.5);
    std::printf("cavity dock from the complex: %ld moves, %ld accepted, E %.3f -> %.3f, guest moved %.3f A\n",
                out.moves, out.accepted, out.start_energy, out.best_energy, guest_offset());
}

} // namespace
