// The display option dialogs run against the headless controls: what each
// button does to the colour table, the CPK, dot, label, ribbon and stereo
// records and to the atoms' marks, and what the controls show at start.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/dotsurface.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/dispopts.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "molecule_support.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "shell/settings.h"

namespace {

// Nothing reads the value. Its address serves as a non-null handle, and the init, command and
// control_check calls below pass it so that they all refer to one dialog.
int dlg_tag;
DlgHandle const dlg = &dlg_tag;

// The dialogs act on global records, so each test starts from the state that SetUp builds and
// calls the init and command functions directly. Results are read back from the records, from the
// atoms' flags and from the headless controls.
class DispOpts : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        headless::clear_controls();
        reset_dot_state();
        elemcolour = elemcolour_default;
        reset_display_state();
        ribset = RibSet{0, 0};
        reset_view_state();
        bgcolor = RGB255{0, 0, 0};
        dirty = 0;
        // The client size has to be in place before derive_client_sizes runs, and the drawing area
        // is chosen after that. fit_view and the dot surface code depend on this view state.
        client_w = 800;
        client_h = 800;
        derive_client_sizes();
        set_drawing_area(0);
        // The whole table is copied before four of its entries are overwritten, because TearDown
        // writes the copy back. If the copy came after the assignments, these test radii would
        // leak into later tests. The index is the QFX type, the last argument of add.
        saved_vdw = vdwprm;
        vdwprm[1].radius = 1.9f;   // carbon
        vdwprm[5].radius = 1.5f;   // hydrogen
        vdwprm[6].radius = 1.7f;   // oxygen
        vdwprm[36].radius = 1.5f;  // deuterium
    }
    void TearDown() override
    {
        vdwprm = saved_vdw;
        // The dot surface outlives a single test unless it is freed, and a later test that expects
        // ndots to be zero would then fail.
        free_dot_surface();
        elemcolour = elemcolour_default;
        empty_structure_tables();
    }
    // Methanol-like set: C, O, H, D and a lone pair, with QFX types.
    void build()
    {
        // Arguments are x, y, z, atomic number and QFX type. The order fixes the atom numbers the
        // tests rely on: 1 carbon, 2 oxygen, 3 hydrogen, 4 deuterium, 5 lone pair. Hydrogen and
        // deuterium share atomic number 1 and differ only in type, 5 against 36.
        add(0.0, 0.0, 0.0, 6, 1);
        add(1.4, 0.0, 0.0, 8, 6);
        add(-0.5, 0.9, 0.0, 1, 5);
        add(-0.5, -0.9, 0.0, 1, 36);
        add(1.8, 0.5, 0.5, 0, 20);
        fit_view();
    }
    int add(double x, double y, double z, int atnum, int qfx)
    {
        return graphics_test::add_atom(x, y, z, atnum, qfx);
    }
    static bool has(int i, unsigned flag) { return (atoms[i].flags & flag) != 0; }
    decltype(vdwprm) saved_vdw{};
};

TEST_F(DispOpts, ColourNamesAndRows)
{
    const char* names[] = {"Black", "Blue",    "Green", "Cyan",  "Red",  "Yellow",
                           "Magenta", "Gray", "Brown", "Purple", "Rose", "White"};
    for (int c = 0; c < NCOLOURS; ++c)
        EXPECT_STREQ(colour_name(c), names[c]);
    // Codes just outside 0 to 11 give an empty string and not a null pointer, so a caller can
    // print the result without a check.
    EXPECT_STREQ(colour_name(-1), "");
    EXPECT_STREQ(colour_name(12), "");
    char row[64];
    // The element index is the atomic number less one: carbon is 5, chlorine 16, iodine 52. A row
    // is the symbol, three spaces and the colour name, and the names hold only because SetUp
    // loaded the default table.
    const struct {
        int element;
        const char* text;
    } rows[] = {{0, "H   Gray"}, {5, "C   Cyan"}, {6, "N   Blue"}, {7, "O   Red"},   {8, "F   Magenta"},
                {14, "P   Rose"}, {15, "S   Yellow"}, {16, "Cl   Green"}, {34, "Br   Brown"}, {52, "I   Purple"}};
    for (const auto& r : rows) {
        changecolor_row(r.element, row, sizeof row);
        EXPECT_STREQ(row, r.text);
    }
    // A short buffer is cut, never overrun.
    char small[4];
    // The size counts the terminator, so four bytes keep three characters of "Cl   Green": C, l
    // and one space.
    changecolor_row(16, small, sizeof small);
    EXPECT_STREQ(small, "Cl ");
}

TEST_F(DispOpts, ChangeColourAndDefault)
{
    // Elements 0 to 102 and colours 0 to 11 are accepted. The rows test both ends of the element
    // range and the first value beyond each end of both ranges.
    const struct {
        int element, colour, accepted;
    } cases[] = {{0, COL_WHITE, 1}, {5, COL_BLACK, 1}, {102, COL_RED, 1}, {5, -1, 0},
                 {5, 12, 0},        {-1, COL_RED, 0},  {103, COL_RED, 0}};
    for (const auto& c : cases) {
        // The copy is taken anew for every row, so a refused call is compared with a table that
        // already holds the earlier accepted changes, such as black for element 5.
        const auto before = elemcolour;
        EXPECT_EQ(change_element_colour(c.element, c.colour), c.accepted) << c.element << " " << c.colour;
        if (c.accepted)
            EXPECT_EQ(elemcolour[c.element], c.colour);
        else
            EXPECT_EQ(elemcolour, before);
    }
    EXPECT_EQ(element_colour(0), COL_WHITE);
    // The restore has to undo all three accepted changes at once, so the whole table is compared
    // before hydrogen and carbon are looked up singly.
    restore_default_colours();
    EXPECT_EQ(elemcolour, elemcolour_default);
    EXPECT_EQ(element_colour(0), COL_GREY);
    EXPECT_EQ(element_colour(5), COL_CYAN);
}

TEST_F(DispOpts, BackgroundChooserColoursAndResult)
{
    EXPECT_EQ(chooser_colours[7].r, 180);
    EXPECT_EQ(chooser_colours[10].g, 142);
    EXPECT_EQ(chooser_colours[11].b, 255);
    for (int k = 12; k < 16; ++k)
        EXPECT_EQ(chooser_colours[k].r + chooser_colours[k].g + chooser_colours[k].b, 0);
    set_background_colour(RGB255{10, 20, 30});
    EXPECT_EQ(bgcolor.r, 10);
    EXPECT_EQ(bgcolor.g, 20);
    EXPECT_EQ(bgcolor.b, 30);
    // SetUp cleared dirty, so the redraw bit must come from set_background_colour.
    EXPECT_NE(dirty & REDRAW_SCENE, 0u);
}

TEST_F(DispOpts, CpkButtonsSetTheRecord)
{
    build();
    // The rows build on one another, since a button changes one field and leaves the other two.
    // The scale therefore goes 0.65, 0.2 and back to 1.0 before the colouring rows, which expect
    // 1.0. The colouring stays 0 until CPK_CHARGE sets it.
    const struct {
        int id;
        int ivdw;
        float radfac;
        int icolorby;
    } cases[] = {
        {CPK_HEAVY, 2, 1.0f, 0},   {CPK_SELECT, 3, 1.0f, 0},  {CPK_ALL, 1, 1.0f, 0},    {CPK_R065, 1, 0.65f, 0},
        {CPK_R020, 1, 0.2f, 0},    {CPK_R100, 1, 1.0f, 0},    {CPK_CHARGE, 1, 1.0f, 2}, {CPK_TYPE, 1, 1.0f, 1},
        {CPK_SUBSTR, 1, 1.0f, 3},
    };
    cpk_init(dlg);
    for (const auto& c : cases) {
        EXPECT_EQ(cpk_command(dlg, c.id), DLG_STAY);
        EXPECT_EQ(vdwset.ivdw, c.ivdw) << c.id;
        EXPECT_FLOAT_EQ(vdwset.radfac, c.radfac) << c.id;
        EXPECT_EQ(vdwset.icolorby, c.icolorby) << c.id;
        EXPECT_EQ(headless::control_check(dlg, c.id), 1) << c.id;
    }
    // All three fields are moved off their defaults first, so the Default button has to write each
    // of them.
    vdwset = VdwSet{3, 0.2f, 2};
    EXPECT_EQ(cpk_command(dlg, CPK_DEFAULT), DLG_STAY);
    EXPECT_EQ(vdwset.ivdw, 1);
    EXPECT_FLOAT_EQ(vdwset.radfac, 1.0f);
    EXPECT_EQ(vdwset.icolorby, 1);
    for (int id : {CPK_ALL, CPK_R100, CPK_TYPE})
        EXPECT_EQ(headless::control_check(dlg, id), 1) << id;
    // Default must also clear the buttons that the loop above left checked, or a group would show
    // two choices.
    for (int id : {CPK_HEAVY, CPK_SELECT, CPK_R065, CPK_R020, CPK_CHARGE, CPK_SUBSTR})
        EXPECT_EQ(headless::control_check(dlg, id), 0) << id;
}

TEST_F(DispOpts, CpkRefitsForSubstructureOnlyWithSpheresOn)
{
    build();
    cpk_init(dlg);
    // Building the molecule and starting the dialog may have logged calls, so the log is emptied
    // to make the redraw counts start at zero.
    headless::clear();
    cpk_command(dlg, CPK_SUBSTR);
    EXPECT_EQ(headless::count("redraw"), 0);
    // With the spheres shown, a button press redraws at once. The counts are cumulative, so the
    // second press brings the total to 2.
    dispset.vdw = 1;
    cpk_command(dlg, CPK_SUBSTR);
    EXPECT_EQ(headless::count("redraw"), 1);
    cpk_command(dlg, CPK_HEAVY);
    EXPECT_EQ(headless::count("redraw"), 2);
}

TEST_F(DispOpts, CpkStartShowsTheNearestScale)
{
    // The rows sit on the switching points. 0.91 shows the full scale while 0.9 already shows
    // 0.65, and 0.3 still shows 0.65 while 0.29 shows 0.2. A factor that matches no button
    // therefore still checks exactly one.
    const struct {
        float radfac;
        int button;
    } cases[] = {{1.0f, CPK_R100}, {0.91f, CPK_R100}, {0.9f, CPK_R065}, {0.65f, CPK_R065},
                 {0.3f, CPK_R065}, {0.29f, CPK_R020}, {0.2f, CPK_R020}};
    for (const auto& c : cases) {
        // Without this, a button checked by the previous row could make the current one pass.
        headless::clear_controls();
        vdwset = VdwSet{2, c.radfac, 2};
        cpk_init(dlg);
        for (int id : {CPK_R100, CPK_R065, CPK_R020})
            EXPECT_EQ(headless::control_check(dlg, id), id == c.button ? 1 : 0) << c.radfac << " " << id;
        EXPECT_EQ(headless::control_check(dlg, CPK_HEAVY), 1);
        EXPECT_EQ(headless::control_check(dlg, CPK_CHARGE), 1);
    }
}

TEST_F(DispOpts, CpkOkMarksTheSpheres)
{
    build();
    const struct {
        int ivdw;
        // Slot 0 is a filler, because atoms are numbered from 1.
        bool marked[6];   // atoms 1..5: C, O, H, D, lone pair
    } cases[] = {
        {1, {false, true, true, true, true, true}},
        {2, {false, true, true, false, false, false}},
        {3, {false, false, true, false, true, false}},   // selection: O and D
    };
    for (const auto& c : cases) {
        // For the heavy atom choice every atom starts marked, so the hydrogen, the deuterium and
        // the lone pair must lose their marks. For the other two choices every atom starts bare,
        // so the marks must be set.
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags = c.ivdw == 2 ? static_cast<unsigned>(DF_CPK) : 0u;
        // Each slot of selected holds an atom number and zero means empty. Slot 2 is left empty on
        // purpose: the walk must pass over the gap and still find oxygen in slot 3.
        selected[1] = 4;
        selected[3] = 2;
        dispset.vdw = 0;
        // The factor 0.65 would shrink carbon from 1.9 to 1.235 if it were applied here, so the
        // unscaled radii expected below show that it is not.
        vdwset = VdwSet{c.ivdw, 0.65f, 1};
        EXPECT_EQ(cpk_command(dlg, 1), 1);
        EXPECT_EQ(dispset.vdw, 1);
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(has(i, DF_CPK), c.marked[i]) << "ivdw " << c.ivdw << " atom " << i;
        // Radii only for marked atoms; the drawing applies the factor.
        EXPECT_FLOAT_EQ(atoms[1].vdwrad, c.marked[1] ? 1.9f : 0.0f);
        // Hydrogen is marked only when all atoms are chosen, so its radius is 1.5 in the first row
        // and zero in the other two.
        EXPECT_FLOAT_EQ(atoms[3].vdwrad, c.marked[3] ? 1.5f : 0.0f);
    }
}

TEST_F(DispOpts, CpkOkByChargeColoursTheCharges)
{
    build();
    atoms[1].charge = -0.7;
    atoms[2].charge = 0.9;
    // Black is a marker that neither charge maps to, so an untouched atom can be told from a
    // recoloured one. By charge, -0.7 falls in the cyan band and 0.9 in the red one.
    atoms[1].qcolor = atoms[2].qcolor = COL_BLACK;
    vdwset.icolorby = 1;
    cpk_command(dlg, 1);
    EXPECT_EQ(atoms[1].qcolor, COL_BLACK);   // by type: charges untouched
    vdwset.icolorby = 2;
    cpk_command(dlg, 1);
    EXPECT_EQ(atoms[1].qcolor, COL_CYAN);
    EXPECT_EQ(atoms[2].qcolor, COL_RED);
}

TEST_F(DispOpts, CpkCancelClearsEveryMark)
{
    build();
    // Both bits are set so that the test catches a cancel that zeroes the whole flag word and not
    // just the sphere bit.
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags = DF_CPK | DF_DOTS;
    EXPECT_EQ(cpk_command(dlg, 2), 0);
    for (int i = 1; i <= natom; ++i) {
        EXPECT_FALSE(has(i, DF_CPK));
        EXPECT_TRUE(has(i, DF_DOTS));
    }
    EXPECT_EQ(dispset.vdw, 0);
}

TEST_F(DispOpts, DotStartShowsTheSettings)
{
    // Kind and probe together pick the button: kind 1 is van der Waals with probe 1 and water with
    // probe 2, while kind 2 is charge. The spacing is shown with two decimals, padded to five
    // characters, so 12.345 becomes "12.35".
    const struct {
        int kind, probe, which;
        float spacing;
        int kind_button, which_button;
        const char* text;
    } cases[] = {{1, 1, 0, 0.25f, DOT_VDW, DOT_ALL, " 0.25"},
                 {1, 2, 1, 0.5f, DOT_WATER, DOT_SELECTED, " 0.50"},
                 {2, 0, 0, 12.345f, DOT_CHARGE, DOT_ALL, "12.35"}};
    for (const auto& c : cases) {
        headless::clear_controls();
        dotset.kind = c.kind;
        dotset.probe = c.probe;
        dotset.atoms = c.which;
        dotset.spacing = c.spacing;
        dotinfo_init(dlg);
        for (int id : {DOT_VDW, DOT_WATER, DOT_CHARGE})
            EXPECT_EQ(headless::control_check(dlg, id), id == c.kind_button ? 1 : 0) << id;
        for (int id : {DOT_ALL, DOT_SELECTED})
            EXPECT_EQ(headless::control_check(dlg, id), id == c.which_button ? 1 : 0) << id;
        EXPECT_EQ(headless::control_text(dlg, DOT_SPACING), c.text);
    }
}

TEST_F(DispOpts, DotKindButtons)
{
    build();
    const struct {
        int id, kind, probe;
    } cases[] = {{DOT_WATER, 1, 2}, {DOT_CHARGE, 2, 0}, {DOT_VDW, 1, 1}};
    for (const auto& c : cases) {
        // Each button is pressed twice. The first press, with dots off and the surface freed, may
        // change only the settings. The second, with dots on, must build the surface from them and
        // mark the atoms.
        dispset.dots = 0;
        free_dot_surface();
        EXPECT_EQ(dotinfo_command(dlg, c.id), DLG_STAY);
        EXPECT_EQ(dotset.kind, c.kind);
        EXPECT_EQ(dotset.probe, c.probe);
        EXPECT_EQ(dotsurf.ndots, 0) << "no dots are built while they are not shown";
        dispset.dots = 1;
        dotinfo_command(dlg, c.id);
        EXPECT_GT(dotsurf.ndots, 0) << c.id;
        EXPECT_TRUE(has(1, DF_DOTS));
    }
}

TEST_F(DispOpts, DotAtomsAllOrSelected)
{
    build();
    // Selected with O and H: only they get dots and their slots empty.
    selected[2] = 2;
    // Slots 1, 3 and 4 stay empty, so the selection is neither contiguous nor at the start of the
    // table.
    selected[5] = 3;
    EXPECT_EQ(dotinfo_command(dlg, DOT_SELECTED), DLG_STAY);
    EXPECT_EQ(dispset.dots, 1);
    EXPECT_EQ(dotset.atoms, 1);
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(has(i, DF_DOTS), i == 2 || i == 3) << i;
        EXPECT_EQ(selected[i], 0) << i;
    }
    // Kept for comparison with the surface over all atoms, which must have more dots than the one
    // over oxygen and hydrogen.
    const int some = dotsurf.ndots;
    EXPECT_GT(some, 0);
    // All: every atom, more dots.
    EXPECT_EQ(dotinfo_command(dlg, DOT_ALL), DLG_STAY);
    EXPECT_EQ(dotset.atoms, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_TRUE(has(i, DF_DOTS)) << i;
    EXPECT_GT(dotsurf.ndots, some);
    // Selected with nothing selected: no atom keeps dots, no dots are left.
    dotinfo_command(dlg, DOT_SELECTED);
    // The first press of DOT_SELECTED emptied the slots and DOT_ALL does not fill them, so this
    // press finds no atoms and must also remove the marks that DOT_ALL set.
    for (int i = 1; i <= natom; ++i)
        EXPECT_FALSE(has(i, DF_DOTS)) << i;
    EXPECT_EQ(dotsurf.ndots, 0);
}

TEST_F(DispOpts, ApplyDotAtomsFitsTheView)
{
    build();
    for (int i = 1; i <= natom; ++i)
        atoms[i].x += 50.0;
    dotset.atoms = 0;
    apply_dot_atoms();
    // fit_view centres the structure again.
    double cx = 0.0;
    for (int i = 1; i <= natom; ++i)
        cx += atoms[i].x;
    // The fit centres the box and not the mean. In x the box runs from -0.5 to 1.8 with its centre
    // at 0.65, while the mean is 0.44, so the mean ends near -0.21. The limit of 5.0 is loose but
    // still rejects the shifted mean near 50.
    EXPECT_LT(std::abs(cx / natom), 5.0);
    EXPECT_GT(dotsurf.ndots, 0);
}

TEST_F(DispOpts, DotSpacingOnOkOnly)
{
    build();
    // On button 1 a positive number is taken, with or without a leading blank. Zero, a negative
    // number, letters or an empty field keep the old 0.25. Button 2 ignores even a valid entry.
    const struct {
        int button;
        const char* text;
        float spacing;
    } cases[] = {{1, "0.5", 0.5f},  {1, " 0.10", 0.1f}, {1, "0", 0.25f},  {1, "-1", 0.25f},
                 {1, "abc", 0.25f}, {1, "", 0.25f},     {2, "0.5", 0.25f}};
    for (const auto& c : cases) {
        dotset.spacing = 0.25f;
        selected[1] = 1;
        headless::set_control_text(dlg, DOT_SPACING, c.text);
        // Both buttons return 1 here, unlike the CPK dialog, whose button 2 returns 0. Both also
        // empty the selection.
        EXPECT_EQ(dotinfo_command(dlg, c.button), 1);
        EXPECT_FLOAT_EQ(dotset.spacing, c.spacing) << c.text;
        EXPECT_EQ(selected[1], 0);
    }
}

TEST_F(DispOpts, LabelButtonsSetTheMode)
{
    // A button's control id is also the labelmode value it sets, which is why one loop can cover
    // the whole range.
    for (int id = LBL_FIRST_ID; id <= LBL_LAST_ID; ++id) {
        labelmode = LBL_BONDSONLY;
        EXPECT_EQ(labels_command(dlg, id), DLG_STAY);
        if (id == LBL_COLSTRAIN) {
            // Needs an energy calculation; with none to run: refused.
            EXPECT_EQ(labelmode, LBL_BONDSONLY);
            continue;
        }
        EXPECT_EQ(labelmode, id);
        // The buttons form one group, so setting a mode must also clear the button of the mode
        // before it.
        for (int k = LBL_FIRST_ID; k <= LBL_LAST_ID; ++k)
            EXPECT_EQ(headless::control_check(dlg, k), k == id ? 1 : 0) << id << " " << k;
    }
    EXPECT_EQ('f', 102);
    EXPECT_EQ('q', 113);
}

TEST_F(DispOpts, ColorByStrainRunsASinglePointFirst)
{
    // The lambda is stored in a plain function pointer and so cannot capture. Static variables can
    // be used inside it without a capture.
    static int runs = 0, mode_during = 0, answer = 0;
    auto* saved = strain_single_point;
    strain_single_point = [] {
        ++runs;
        // Records the mode seen from inside the calculation. The strain mode must already be set
        // while it runs, and is rolled back afterwards if the run returns 0.
        mode_during = labelmode;
        return answer;
    };
    // A calculation that cannot run leaves the mode and the buttons as they were.
    labelmode = LBL_NUMBER;
    answer = 0;
    EXPECT_EQ(labels_command(dlg, LBL_COLSTRAIN), DLG_STAY);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(mode_during, LBL_COLSTRAIN);
    EXPECT_EQ(labelmode, LBL_NUMBER);
    EXPECT_EQ(headless::control_check(dlg, LBL_NUMBER), 1);
    EXPECT_EQ(headless::control_check(dlg, LBL_COLSTRAIN), 0);
    // One that ran keeps the strain mode.
    answer = 1;
    EXPECT_EQ(labels_command(dlg, LBL_COLSTRAIN), DLG_STAY);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(labelmode, LBL_COLSTRAIN);
    EXPECT_EQ(headless::control_check(dlg, LBL_COLSTRAIN), 1);
    // The hook is global, so the saved pointer goes back for the tests that follow.
    strain_single_point = saved;
}

TEST_F(DispOpts, LabelsStartAndEnd)
{
    build();
    labelmode = LBL_CHARGE;
    labels_init(dlg);
    EXPECT_EQ(headless::control_check(dlg, 112), 1);
    EXPECT_EQ(headless::control_check(dlg, 103), 0);
    for (int end : {1, 2}) {
        // White is planted so that the recolouring shows. Both end buttons must bring back the
        // element colours, cyan for carbon and red for oxygen, and both keep the label mode.
        atoms[1].color = atoms[2].color = COL_WHITE;
        EXPECT_EQ(labels_command(dlg, end), end == 1 ? 1 : 0) << end;
        EXPECT_EQ(atoms[1].color, COL_CYAN);
        EXPECT_EQ(atoms[2].color, COL_RED);
        EXPECT_EQ(labelmode, LBL_CHARGE);
    }
}

TEST_F(DispOpts, RibbonDialog)
{
    // The stick flag and both ribbon fields start away from what the dialog shows at first, so
    // ribinfo_init has to reset them and not just display them.
    dispset.stick = 0;
    ribset = RibSet{2, 1};
    ribinfo_init(dlg);
    EXPECT_EQ(dispset.ribbon, 1);
    EXPECT_EQ(dispset.stick, 1);
    EXPECT_EQ(ribset.chaintype, 0);
    EXPECT_EQ(ribset.swapco, 0);
    EXPECT_EQ(headless::control_check(dlg, RIB_BOTH), 1);
    EXPECT_EQ(headless::control_check(dlg, RIB_ACYCLIC), 1);

    // The rows run in sequence on one state. RIB_SWAPCO is a toggle, going to 1 and later back to
    // 0, while the chain type buttons leave stick and swapco alone. Stick stays off from RIB_ONLY
    // until RIB_BOTH.
    const struct {
        int id, stick, chaintype, swapco;
    } cases[] = {{RIB_ONLY, 0, 0, 0}, {RIB_CYCLIC, 0, 1, 0}, {RIB_DNA, 0, 2, 0},
                 {RIB_SWAPCO, 0, 2, 1}, {RIB_BOTH, 1, 2, 1}, {RIB_SWAPCO, 1, 2, 0}, {RIB_ACYCLIC, 1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ribinfo_command(dlg, c.id), DLG_STAY);
        EXPECT_EQ(dispset.ribbon, 1);
        EXPECT_EQ(dispset.stick, c.stick) << c.id;
        EXPECT_EQ(ribset.chaintype, c.chaintype) << c.id;
        EXPECT_EQ(ribset.swapco, c.swapco) << c.id;
        EXPECT_EQ(headless::control_check(dlg, RIB_SWAPCO), c.swapco);
    }
    EXPECT_EQ(ribinfo_command(dlg, 1), 1);
    EXPECT_EQ(dispset.ribbon, 1);

    // This turns the stick off first, so that the cancel has to switch it on again; with the
    // ribbon gone, nothing would otherwise be drawn.
    ribinfo_command(dlg, RIB_ONLY);
    EXPECT_EQ(ribinfo_command(dlg, 2), 0);
    EXPECT_EQ(dispset.ribbon, 0);
    EXPECT_EQ(dispset.stick, 1);

    // Closing is tested on its own from a ribbon-only display and must end in the same state as
    // the cancel: ribbon off, stick on.
    dispset = DisplaySet{0, 0, 0, 1, 0, 0, 0, 0, 0};
    ribinfo_close();
    EXPECT_EQ(dispset.ribbon, 0);
    EXPECT_EQ(dispset.stick, 1);
}

TEST_F(DispOpts, StereoDirection)
{
    stereoset.stereo_inout = 1;
    stereopt_init(dlg);
    EXPECT_EQ(headless::control_check(dlg, STEREO_IN), 1);
    EXPECT_EQ(headless::control_check(dlg, STEREO_OUT), 0);
    EXPECT_EQ(stereopt_command(dlg, STEREO_OUT), DLG_STAY);
    EXPECT_EQ(stereoset.stereo_inout, 0);
    EXPECT_EQ(headless::control_check(dlg, STEREO_OUT), 1);
    EXPECT_EQ(stereopt_command(dlg, STEREO_IN), DLG_STAY);
    EXPECT_EQ(stereoset.stereo_inout, 1);
    EXPECT_EQ(stereopt_command(dlg, 1), 1);
    EXPECT_EQ(stereopt_command(dlg, 2), 0);
    // The direction takes effect when its button is pressed. The two end buttons differ only in
    // the value they return and leave the record as it is.
    EXPECT_EQ(stereoset.stereo_inout, 1);
}

} // namespace
