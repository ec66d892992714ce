// Docking through the headless seam: the docking box and the moved groups,
// the DOCK dialog's fields and checks, and whole Auto Dock and Dynamic Dock
// runs of K+ in 18-crown-6 (MMFF94) from random starts: the guest returns to
// the complex it was taken from, a run is reproducible, the members never
// leave the box, and Escape or Stop end a run with the lowest complex kept;
// and a rigid ring guest (benzene) kept whole in a cyclodextrin's cavity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/superpose.h"
#include "base/vec3.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/vrx.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "platform/headless_search.h"
#include "search/dock.h"
#include "search/kqfx.h"
#include "shell/docksettings.h"
#include "support/calc_setup.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "ui/abort.h"
#include "base/status.h"

namespace {

using vxtest::ScratchDir;

// ---------------------------------------------------------------------------
// The box and the moved groups on hand-placed atoms

void place_atoms(const std::vector<std::array<double, 4>>& xyz_bits)
{
    empty_structure_tables();
    natom = static_cast<int>(xyz_bits.size());
    for (int i = 1; i <= natom; ++i) {
        const auto& p = xyz_bits[static_cast<std::size_t>(i - 1)];
        atoms[i].x = p[0];
        atoms[i].y = p[1];
        atoms[i].z = p[2];
        atoms[i].atnum = 6;
        atoms[i].substr = static_cast<uint32_t>(p[3]);
        for (int k = 0; k < MAXSUBSTR; ++k)
            if (atoms[i].substr & (1u << k))
                substr.used[k] = 1;
    }
}

class DockBoxTest : public vxtest::StateTest {};

TEST_F(DockBoxTest, BoxAndGroupsOfHostAndGuests)
{
    struct Case {
        const char* what;
        std::vector<std::array<double, 4>> atoms;   // x, y, z, membership mask
        float lo[3], size;
        std::vector<int> groups;
    };
    const std::vector<Case> cases = {
        {"host and a guest: the extents add up, the corner is the lowest",
         {{0, 0, 0, 1}, {4, 1, 2, 1}, {-1, 3, 1, 2}, {1, 5, 1.5, 2}},
         {-1, 0, 0}, 6.0f, {1}},
        {"a single-atom guest has no extent and is left out of the box",
         {{0, 0, 0, 1}, {5, 2, 1, 1}, {-3, -3, -3, 2}},
         {0, 0, 0}, 5.0f, {1}},
        {"two guests: both move, the host stays",
         {{0, 0, 0, 1}, {2, 2, 2, 1}, {3, 0, 0, 2}, {4, 0, 0, 2}, {1, 5, 0, 8}, {0, 5, 3, 8}},
         {0, 0, 0}, 5.0f, {1, 3}},
        {"the host alone is moved when it is all there is",
         {{0, 0, 0, 1}, {1, 2, 3, 1}},
         {0, 0, 0}, 3.0f, {0}},
        {"a structure of one atom: no box",
         {{1, 1, 1, 1}},
         {10000, 10000, 10000}, 0.0f, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place_atoms(c.atoms);
        const DockBox b = compute_dock_box();
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(b.lo[a], c.lo[a]);
        EXPECT_FLOAT_EQ(b.size, c.size);
        int list[MAXSUBSTR];
        const int n = docking_groups(list);
        EXPECT_EQ(std::vector<int>(list, list + n), c.groups);
    }
}

TEST_F(DockBoxTest, BoxOfAnEmptySubstructureIsFlat)
{
    place_atoms({{1, 2, 3, 1}, {4, 6, 8, 1}});
    float box[6];
    get_substructure_box(0, box);
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{1, 2, 3, 4, 6, 8}));
    get_substructure_box(5, box);
    EXPECT_EQ(box[0], 0.0f);
    EXPECT_EQ(box[3], 0.0f);
}

// ---------------------------------------------------------------------------
// The DOCK dialog

class DockDialog : public vxtest::StateTest {
protected:
    void TearDown() override
    {
        headless::clear_controls();
        StateTest::TearDown();
    }
    DlgHandle dlg_ = reinterpret_cast<DlgHandle>(0x45d);
    void fill(const char* nochange, const char* disp, const char* angle, const char* temp, const char* cool,
              const char* change)
    {
        headless::set_control_text(dlg_, DOCK_NOCHANGE, nochange);
        headless::set_control_text(dlg_, DOCK_DISPLACEMENT, disp);
        headless::set_control_text(dlg_, DOCK_BASEANGLE, angle);
        headless::set_control_text(dlg_, DOCK_STARTTEMP, temp);
        headless::set_control_text(dlg_, DOCK_COOLING, cool);
        headless::set_control_text(dlg_, DOCK_ECHANGE, change);
    }
};

TEST_F(DockDialog, OpensWithTheDefaultsEveryTime)
{
    dockset = DockSet{9, 9, 9, 9, 9, 9};
    dock_init(dlg_);
    EXPECT_EQ(headless::control_text(dlg_, DOCK_DISPLACEMENT), "  1.00");
    EXPECT_EQ(headless::control_text(dlg_, DOCK_BASEANGLE), " 15.00");
    EXPECT_EQ(headless::control_text(dlg_, DOCK_STARTTEMP), "  3.00");
    EXPECT_EQ(headless::control_text(dlg_, DOCK_COOLING), "  0.50");
    EXPECT_EQ(headless::control_text(dlg_, DOCK_ECHANGE), "  0.20");
    EXPECT_EQ(headless::control_text(dlg_, DOCK_NOCHANGE), "5");
    EXPECT_FLOAT_EQ(dockset.displacement, 1.0f);
    EXPECT_EQ(dockset.nochange, 5);
}

TEST_F(DockDialog, OkChecksTheFieldsInOrder)
{
    struct Case {
        const char* fields[6];   // 114, 109, 110, 111, 112, 113
        const char* message;     // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {{"0", "1", "15", "3", "0.5", "0.2"}, "You must enter the number of steps."},
        {{"x", "1", "15", "3", "0.5", "0.2"}, "You must enter the number of steps."},
        {{"5", "-1", "15", "3", "0.5", "0.2"}, "You must enter the XYZ dispalcement value."},
        {{"5", "1", "0", "3", "0.5", "0.2"}, "You must enter a base angle."},
        {{"5", "1", "15", "-3", "0.5", "0.2"}, "You must enter a temperature."},
        {{"5", "1", "15", "3", "0", "0.2"}, "You must enter a Cooling Decrement."},
        {{"5", "1", "15", "3", "0.5", "abc"}, "You must enter a Energy Change/Cycle."},
        {{"7", "2.5", "20", "4", "0.25", "0.1"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields[0] + std::string(" ") + c.fields[1]);
        headless::clear();
        dock_init(dlg_);
        fill(c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5]);
        const int result = dock_command(dlg_, 1);
        if (c.message != nullptr) {
            EXPECT_EQ(result, DOCK_DLG_STAY);
            EXPECT_EQ(headless::last("error").text, c.message);
            EXPECT_EQ(headless::last("error").caption, "Dock Setup");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(headless::count("error"), 0);
            EXPECT_EQ(dockset.nochange, 7);
            EXPECT_FLOAT_EQ(dockset.displacement, 2.5f);
            EXPECT_FLOAT_EQ(dockset.baseangle, 20.0f);
            EXPECT_FLOAT_EQ(dockset.starttemp, 4.0f);
            EXPECT_FLOAT_EQ(dockset.cooling, 0.25f);
            EXPECT_FLOAT_EQ(dockset.echange, 0.1f);
        }
    }
    // A refusal keeps the values read before it.
    dock_init(dlg_);
    fill("9", "3", "-1", "3", "0.5", "0.2");
    EXPECT_EQ(dock_command(dlg_, 1), DOCK_DLG_STAY);
    EXPECT_EQ(dockset.nochange, 9);
    EXPECT_FLOAT_EQ(dockset.displacement, 3.0f);
    EXPECT_FLOAT_EQ(dockset.baseangle, 15.0f);
    EXPECT_EQ(dock_command(dlg_, 2), 0);
}

TEST_F(DockDialog, CommandRunsNothingWithoutAtomsOrAFile)
{
    int opened = 0;
    static int* counter = nullptr;
    counter = &opened;
    auto open_output = [](const char*) { ++*counter; };
    EXPECT_EQ(dock_after_dialog(DOCK_AUTO, 0, open_output).ran, 0);
    EXPECT_EQ(dock_after_dialog(DOCK_AUTO, 1, open_output).ran, 0);
    EXPECT_EQ(headless::last("error").text, "There is no structure to dock.");
    place_atoms({{0, 0, 0, 1}, {3, 0, 0, 2}});
    headless::script_answers({0});   // the output file dialog cancelled
    EXPECT_EQ(dock_after_dialog(DOCK_DYNAMIC, 1, open_output).ran, 0);
    EXPECT_EQ(opened, 0);
}

// ---------------------------------------------------------------------------
// Whole runs: K+ in 18-crown-6

struct Xyz {
    double x, y, z;
};

std::vector<Xyz> coordinates()
{
    std::vector<Xyz> v;
    for (int i = 1; i <= natom; ++i)
        v.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
    return v;
}

void set_coordinates(const std::vector<Xyz>& v)
{
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = v[static_cast<std::size_t>(i - 1)].x;
        atoms[i].y = v[static_cast<std::size_t>(i - 1)].y;
        atoms[i].z = v[static_cast<std::size_t>(i - 1)].z;
    }
}

// The current coordinates superposed on ref by the host's heavy atoms
// (bit 0): the end of a run fits the view, which moves the whole complex.
std::vector<Xyz> in_host_frame(const std::vector<Xyz>& ref)
{
    std::vector<Vec3> fixed, moving;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum > 1 && (atoms[i].substr & 1u)) {
            const Xyz& r = ref[static_cast<std::size_t>(i - 1)];
            fixed.push_back({r.x, r.y, r.z});
            moving.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
        }
    const int n = static_cast<int>(fixed.size());
    const Vec3 cf = centroid(n, fixed.data()), cm = centroid(n, moving.data());
    centre_points(fixed.data(), n);
    centre_points(moving.data(), n);
    double u[3][3];
    best_rotation(fixed.data(), moving.data(), nullptr, n, u);
    std::vector<Xyz> out;
    for (int i = 1; i <= natom; ++i) {
        const Vec3 p = rotate(u, Vec3{atoms[i].x - cm.x, atoms[i].y - cm.y, atoms[i].z - cm.z});
        out.push_back({p.x + cf.x, p.y + cf.y, p.z + cf.z});
    }
    return out;
}

// RMS distance over the heavy atoms with the given membership bit (all heavy atoms for -1).
double heavy_rmsd(const std::vector<Xyz>& a, const std::vector<Xyz>& b, int bit)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum <= 1 || (bit >= 0 && !(atoms[i].substr & (1u << bit))))
            continue;
        const auto u = static_cast<std::size_t>(i - 1);
        sum += (a[u].x - b[u].x) * (a[u].x - b[u].x) + (a[u].y - b[u].y) * (a[u].y - b[u].y) +
               (a[u].z - b[u].z) * (a[u].z - b[u].z);
        ++n;
    }
    return std::sqrt(sum / n);
}

double compute_energy_after_setup()
{
    if (!setup_calculation().ok())
        return 0.0;
    const double e = compute_energy();
    end_calculation();
    return e;
}

// The members of the moved guest (bit 1) against the box of the run.
DockBox watched_box;
long outside_moves = 0;
long watched_moves = 0;
void watch_members()
{
    ++watched_moves;
    for (int i = 1; i <= natom; ++i) {
        if (!(atoms[i].substr & 2u))
            continue;
        const double c[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
        for (int a = 0; a < 3; ++a)
            if (c[a] < watched_box.lo[a] - 1e-3 || c[a] > watched_box.lo[a] + watched_box.size + 1e-3) {
                ++outside_moves;
                return;
            }
    }
}

// A whole run writes to dock.vrx in the fixture's scratch folder with the
// DOCK dialog's defaults, and leaves no move observer or Escape behind.
class DockRunTest : public vxtest::StateTest {
protected:
    void start_output()
    {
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
    ScratchDir dir_{"dock"};
};

class CrownDock : public DockRunTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::memcpy(saved_progdir_, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s/search/crown18_6_k.vrx", VX_TEST_DATA);
        new_structure();
        ASSERT_EQ(VRXFIN(1, 0), 1);
        show_status(type_atoms());
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        for (int i = 1; i <= natom; ++i)
            if (atoms[i].atnum == 19)
                potassium_ = i;
        ASSERT_GT(potassium_, 0);
        // The guest is substructure 1, the crown the main structure.
        atoms[potassium_].substr = 2;
        substr.used[1] = 1;
        // The complex minimized is the one the guest was taken from.
        ASSERT_TRUE(setup_calculation().ok());
        minimize_structure(min_settings());
        end_calculation();
        reference_ = coordinates();
        std::printf("reference complex: E %.4f\n", compute_energy_after_setup());
        start_output();
    }
    void TearDown() override
    {
        headless::script_search_button(0, 0);
        headless::script_escape_at_poll(0);
        std::memcpy(progdir, saved_progdir_, sizeof progdir);
        DockRunTest::TearDown();
    }

    // Puts the guest at a random place around the host, 3 to 7 A from the
    // site, no closer than 2.5 A to a host atom and inside the host's box.
    void random_start(unsigned seed)
    {
        set_coordinates(reference_);
        const Xyz site = reference_[static_cast<std::size_t>(potassium_ - 1)];
        const DockBox box = compute_dock_box();
        unsigned state = seed * 2654435761u + 1u;
        auto u = [&state]() {
            state = state * 1103515245u + 12345u;
            return ((state >> 16) & 0x7fff) / 32767.0;
        };
        for (;;) {
            const double z = 2.0 * u() - 1.0, phi = 6.283185307179586 * u(), r = 3.0 + 4.0 * u();
            const double s = std::sqrt(1.0 - z * z);
            const Xyz p{site.x + r * s * std::cos(phi), site.y + r * s * std::sin(phi), site.z + r * z};
            bool ok = true;
            const double c[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a)
                ok = ok && c[a] > box.lo[a] && c[a] < box.lo[a] + box.size;
            for (int i = 1; i <= natom && ok; ++i)
                if (i != potassium_)
                    ok = std::hypot(atoms[i].x - p.x, atoms[i].y - p.y, atoms[i].z - p.z) > 2.5;
            if (ok) {
                atoms[potassium_].x = p.x;
                atoms[potassium_].y = p.y;
                atoms[potassium_].z = p.z;
                return;
            }
        }
    }

    // Distance of the guest from its place in the complex, and the heavy-atom
    // RMSD of the whole complex, with the host superposed on the reference.
    double guest_offset() const { return heavy_rmsd(in_host_frame(reference_), reference_, 1); }
    double complex_rmsd() const { return heavy_rmsd(in_host_frame(reference_), reference_, -1); }

    void watch()
    {
        watched_box = compute_dock_box();
        outside_moves = watched_moves = 0;
        dock_move_observer = watch_members;
    }

    char saved_progdir_[sizeof progdir] = {};
    int potassium_ = 0;
    std::vector<Xyz> reference_;
};

TEST_F(CrownDock, DynamicDockReturnsTheGuestFromRandomStarts)
{
    constexpr int STARTS = 8;
    int docked = 0;
    for (unsigned s = 1; s <= STARTS; ++s) {
        SCOPED_TRACE(s);
        random_start(s);
        const double start_offset = guest_offset();
        watch();
        const DockOutcome out = run_dynamic_dock();
        ASSERT_EQ(out.ran, 1);
        EXPECT_FALSE(out.stopped);
        EXPECT_EQ(outside_moves, 0);
        EXPECT_EQ(watched_moves, out.moves);
        EXPECT_LE(out.best_energy, out.start_energy);
        std::printf("dynamic dock start %u: K+ %.2f -> %.3f A, complex heavy RMSD %.3f A, E %.3f -> %.3f, "
                    "%ld moves, T %.3f\n",
                    s, start_offset, guest_offset(), complex_rmsd(), out.start_energy,
                    out.best_energy, out.moves, out.final_temperature);
        if (guest_offset() < 1.0)
            ++docked;
    }
    std::printf("dynamic dock: %d of %d starts within 1 A\n", docked, STARTS);
    EXPECT_GE(docked, STARTS * 3 / 4);
}

TEST_F(CrownDock, AutoDockReturnsTheGuestFromRandomStarts)
{
    constexpr int STARTS = 4;
    int docked = 0;
    for (unsigned s = 11; s < 11 + STARTS; ++s) {
        SCOPED_TRACE(s);
        random_start(s);
        const double start_offset = guest_offset();
        watch();
        const DockOutcome out = run_auto_dock();
        ASSERT_EQ(out.ran, 1);
        EXPECT_FALSE(out.stopped);
        EXPECT_LE(out.best_energy, out.start_energy);
        const double rmsd = complex_rmsd();
        std::printf("auto dock start %u: K+ %.2f -> %.3f A, complex heavy RMSD %.3f A, E %.3f -> %.3f, "
                    "%d minimizations, %d stored\n",
                    s, start_offset, guest_offset(), rmsd, out.start_energy, out.best_energy, out.minimized,
                    out.stored);
        if (guest_offset() < 1.0 && rmsd < 1.0)
            ++docked;
    }
    std::printf("auto dock: %d of %d starts within 1 A\n", docked, STARTS);
    EXPECT_GE(docked, STARTS * 3 / 4);
}

TEST_F(CrownDock, RunsAreReproducible)
{
    for (int kind : {DOCK_DYNAMIC, DOCK_AUTO}) {
        SCOPED_TRACE(kind);
        std::vector<Xyz> first;
        DockOutcome a;
        for (int pass = 0; pass < 2; ++pass) {
            random_start(3);
            const DockOutcome out = kind == DOCK_AUTO ? run_auto_dock() : run_dynamic_dock();
            if (pass == 0) {
                first = coordinates();
                a = out;
                continue;
            }
            EXPECT_EQ(out.moves, a.moves);
            EXPECT_EQ(out.accepted, a.accepted);
            EXPECT_EQ(out.minimized, a.minimized);
            EXPECT_DOUBLE_EQ(out.best_energy, a.best_energy);
            EXPECT_EQ(heavy_rmsd(coordinates(), first, -1), 0.0);
        }
    }
}

TEST_F(CrownDock, EscapeEndsDynamicDockWithTheLowestKept)
{
    random_start(5);
    headless::script_escape_at_poll(400);
    const DockOutcome out = run_dynamic_dock();
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(headless::polls_seen(), 400);
    EXPECT_GT(out.final_temperature, 1.0);   // far from the end of the cooling
    EXPECT_LE(out.best_energy, out.start_energy);
    EXPECT_EQ(get_abort_flag(), 0);
}

TEST_F(CrownDock, StopAndEscapeEndAutoDockWithTheLowestKept)
{
    for (int how : {0, 1}) {
        SCOPED_TRACE(how);
        random_start(7);
        if (how == 0)
            headless::script_search_button(3, KST_FINISH);
        else
            headless::script_escape_at_poll(2);
        const DockOutcome out = run_auto_dock();
        headless::script_search_button(0, 0);
        headless::script_escape_at_poll(0);
        EXPECT_TRUE(out.stopped);
        EXPECT_LT(out.minimized, 10);
        EXPECT_LE(out.best_energy, out.start_energy);
        EXPECT_EQ(headless::search_window_open(), 0);
        EXPECT_EQ(get_abort_flag(), 0);
    }
}

TEST_F(CrownDock, CoolingEndsBelowATenth)
{
    // With a no-change count that is never reached, only the temperature
    // ends the run: 3 / (1 + 0.5 n) first falls below 0.1 at n = 59.
    random_start(2);
    dockset.nochange = 1000000000;
    const DockOutcome out = run_dynamic_dock();
    EXPECT_FALSE(out.stopped);
    EXPECT_NEAR(out.final_temperature, 3.0 / 30.5, 1e-6);
}

// ---------------------------------------------------------------------------
// Whole runs: benzene in beta-cyclodextrin (tests/data/search/
// cyclodextrin_benzene.sdf, made by tests/tools/cyclodextrin_benzene_fixture.py,
// benzene's 12 atoms last). An ion's turns about its own centre change
// nothing; a ring's do, so every move must keep the guest rigid and in the
// box, and a run started in the cavity must stay there.

constexpr int BENZENE_ATOMS = 12;

double distance(const Xyz& a, const Xyz& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

Xyz atom_xyz(int i) { return {atoms[i].x, atoms[i].y, atoms[i].z}; }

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
                lengths.push_back(distance(atom_xyz(i), atom_xyz(j)));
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
                worst_stretch = std::max(worst_stretch, std::fabs(distance(atom_xyz(i), atom_xyz(j)) - lengths[k]));
            const double c[3] = {atoms[i].x, atoms[i].y, atoms[i].z};
            bool in = true;
            for (int a = 0; a < 3; ++a)
                in = in && c[a] >= box.lo[a] - 1e-3 && c[a] <= box.lo[a] + box.size + 1e-3;
            if (!in)
                ++outside;
        }
        largest_turn = std::max(largest_turn, distance(direction(), before_));
    }

private:
    // From the first guest atom to the third: turns change it, shifts do not.
    Xyz direction() const
    {
        const Xyz a = atom_xyz(first), b = atom_xyz(first + 2);
        return {b.x - a.x, b.y - a.y, b.z - a.z};
    }
    Xyz before_{};
};

GuestWatch guest_watch;
void watch_guest() { guest_watch.look(); }

class CavityDock : public DockRunTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        ASSERT_EQ(read_sdf_under_mmff94("search/cyclodextrin_benzene.sdf"), 1);
        show_status(type_atoms());
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(natom, 159);
        guest_ = natom - BENZENE_ATOMS + 1;
        // The guest is substructure 1; the cyclodextrin stays the main structure.
        for (int i = guest_; i <= natom; ++i)
            atoms[i].substr = 2;
        substr.used[1] = 1;
        start_ = coordinates();
        start_output();
    }

    // The guest's centre against its place at the start, measured from the
    // host's first atom (the end of a run refits the whole view).
    double guest_offset() const
    {
        Xyz now{0, 0, 0}, was{0, 0, 0};
        for (int i = guest_; i <= natom; ++i) {
            const Xyz& s = start_[static_cast<std::size_t>(i - 1)];
            now = {now.x + atoms[i].x - atoms[1].x, now.y + atoms[i].y - atoms[1].y, now.z + atoms[i].z - atoms[1].z};
            was = {was.x + s.x - start_[0].x, was.y + s.y - start_[0].y, was.z + s.z - start_[0].z};
        }
        return distance(now, was) / BENZENE_ATOMS;
    }

    int guest_ = 0;
    std::vector<Xyz> start_;
};

TEST_F(CavityDock, DynamicDockKeepsARigidGuestInItsCavity)
{
    // A cool start: the guest is already in the complex it came from.
    dockset.starttemp = 0.5f;
    guest_watch.start(guest_);
    dock_move_observer = watch_guest;
    const DockOutcome out = run_dynamic_dock();
    ASSERT_EQ(out.ran, 1);
    EXPECT_FALSE(out.stopped);
    EXPECT_GT(out.moves, 10);
    EXPECT_EQ(guest_watch.moves, out.moves);
    // The run ends on the lowest arrangement it saw, the starting one included.
    EXPECT_LE(out.best_energy, out.start_energy + 1e-6);
    // Turns about the guest's own centre, in single precision, keep its shape.
    EXPECT_LT(guest_watch.worst_stretch, 1e-3);
    EXPECT_GT(guest_watch.largest_turn, 0.0);
    EXPECT_EQ(guest_watch.outside, 0);
    EXPECT_LT(guest_offset(), 0.5);
    std::printf("cavity dock from the complex: %ld moves, %ld accepted, E %.3f -> %.3f, guest moved %.3f A\n",
                out.moves, out.accepted, out.start_energy, out.best_energy, guest_offset());
}

} // namespace
