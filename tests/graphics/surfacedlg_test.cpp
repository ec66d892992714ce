// The Connolly Surface and Surface Area dialogs through the headless dialog
// seam: what they show, what OK reads back, and the result boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "analysis/surface.h"
#include "forcefield/params/params.h"
#include "graphics/surfacedlg.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "support/process_state.h"

namespace {

class SurfaceDialogs : public vxtest::StateTest {
protected:
    DlgHandle dlg = reinterpret_cast<DlgHandle>(0x47);
    void SetUp() override
    {
        StateTest::SetUp();
        headless::clear();
        headless::clear_controls();
    }
};

TEST_F(SurfaceDialogs, ConnollyShowsKindAndProbeAndReadsTheProbeBack)
{
    connolly_init(dlg);
    EXPECT_EQ(headless::control_check(dlg, CONNOLLY_VDW), 1);
    EXPECT_EQ(headless::control_check(dlg, CONNOLLY_CONTACT), 0);
    EXPECT_EQ(headless::control_text(dlg, CONNOLLY_PROBE), "1.400");
    EXPECT_FALSE(connolly_command(dlg, CONNOLLY_CONTACT));
    EXPECT_EQ(surfkind, SURF_CONTACT);
    EXPECT_EQ(headless::control_check(dlg, CONNOLLY_VDW), 0);
    struct Case {
        const char* text;
        double probe;
    };
    for (const Case& c : {Case{"1.6", 1.6}, Case{"abc", 1.4}, Case{"-1", 1.4}, Case{"0", 1.4}, Case{" 2.25", 2.25}}) {
        headless::set_control_text(dlg, CONNOLLY_PROBE, c.text);
        EXPECT_TRUE(connolly_command(dlg, 1));
        EXPECT_DOUBLE_EQ(proberad, c.probe) << c.text;
    }
    // Kind and probe stay for the next opening.
    proberad = 1.6;
    connolly_init(dlg);
    EXPECT_EQ(headless::control_check(dlg, CONNOLLY_CONTACT), 1);
    EXPECT_EQ(headless::control_text(dlg, CONNOLLY_PROBE), "1.600");
}

TEST_F(SurfaceDialogs, ConnollyReportGivesTheAreaAndVolumeOfTwoSpheres)
{
    // Two atoms of one type with radius 1.5, 2 A apart: the union.
    natom = 2;
    atoms[1].type = atoms[2].type = 7;
    atoms[1].atnum = atoms[2].atnum = 8;   // oxygen: the table's radius, not the element's
    vdwprm[7].radius = 1.5f;
    atoms[2].z = 2.0;
    surfkind = SURF_VDW;
    connolly_report();
    const double pi = 3.141592653589793;
    const double h = 0.5;   // cap height each
    const double area = 2 * 4 * pi * 2.25 - 2 * 2 * pi * 1.5 * h;
    const double vol = 2 * 4 * pi * 3.375 / 3 - 2 * pi * h * h * (4.5 - h) / 3;
    EXPECT_NEAR(surfres.total, area, 1e-4);
    EXPECT_NEAR(surfres.molvolume, vol, 1e-4);
    ASSERT_EQ(headless::shown().size(), 1u);
    char want[200];
    std::snprintf(want, sizeof want, "Area:    %8.3f Square Ang\nVolume:  %8.3f Cubic Ang\n", area, vol);
    EXPECT_EQ(headless::shown()[0].text, want);
    EXPECT_EQ(headless::shown()[0].caption, "Area and Volume");
    // A result, not a warning: the information box.
    EXPECT_EQ(headless::shown()[0].kind, "info");
    // A kind outside 1..3 leaves the results alone.
    surfres.total = 5.0f;
    EXPECT_EQ(compute_surface(7, 1.4).area, 0.0);
    EXPECT_EQ(surfres.total, 5.0f);
}

TEST_F(SurfaceDialogs, DotSurfaceCountsAndReportKeepTheAtomsMarks)
{
    dotsurf_init(dlg);
    EXPECT_EQ(headless::control_text(dlg, DOTSURF_POINTS), "500");
    EXPECT_EQ(headless::control_text(dlg, DOTSURF_ITERATIONS), "10");
    headless::set_control_text(dlg, DOTSURF_POINTS, "0");
    headless::set_control_text(dlg, DOTSURF_ITERATIONS, "3");
    EXPECT_TRUE(dotsurf_command(dlg, 1));
    EXPECT_EQ(dotset.points, 10);
    EXPECT_EQ(dotset.passes, 3);
    headless::set_control_text(dlg, DOTSURF_POINTS, "2000000");   // five characters: 20000
    EXPECT_TRUE(dotsurf_command(dlg, 1));
    EXPECT_EQ(dotset.points, 20000);

    natom = 2;
    atoms[1].atnum = atoms[2].atnum = 6;
    atoms[2].z = 8.0;                       // apart: two whole spheres
    atoms[2].flags |= DF_DOTS;              // the user's own mark stays
    dotset.points = 2000;
    dotset.passes = 2;
    dotsurf_report();
    EXPECT_EQ(atoms[1].flags & DF_DOTS, 0u);
    EXPECT_NE(atoms[2].flags & DF_DOTS, 0u);
    EXPECT_GT(surfres.total, 0.0f);
    ASSERT_EQ(headless::shown().size(), 1u);
    EXPECT_EQ(headless::shown()[0].caption, "Surface Area");
    EXPECT_EQ(headless::shown()[0].kind, "info");   // a result, not a fault
    EXPECT_EQ(headless::shown()[0].text.rfind("Total Area ", 0), 0u);
}

} // namespace
