// Overlays of the view under Wine, in-process, found by their pixels: the
// dipole arrow (View > Dipole Vector) after an MMFF94 single point, its
// brown head towards the negative end of the molecule and its cyan tail
// towards the positive end, and the top-view inset (View > Top View) in the
// lower left corner of the window.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "../resources/resource.h"
#include "calc/calc.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::draw_and_read;
using gui::Frame;

// The dipole's shaft and head are brown (0.65, 0.16, 0.16) under the
// lighting: red well above green and blue, green and blue a fifth to a
// third of red (pure red atoms have none).
bool brownish(const unsigned char* c)
{
    return c[0] > 50 && c[1] > c[0] * 0.12 && c[1] < c[0] * 0.42 && std::abs(c[1] - c[2]) < 12;
}

// Pixels that differ between two frames by more than 30 in some channel,
// and their mean position, counted by a pixel test.
struct Changes {
    int n = 0;
    double sx = 0, sy = 0;
    double mx() const { return n ? sx / n : 0; }
    double my() const { return n ? sy / n : 0; }
};

template <class Test>
Changes changed(const Frame& a, const Frame& b, Test test)
{
    Changes c;
    for (int y = 0; y < a.h && y < b.h; ++y)
        for (int x = 0; x < a.w && x < b.w; ++x) {
            const unsigned char *p = a.at(x, y), *q = b.at(x, y);
            if ((std::abs(p[0] - q[0]) > 30 || std::abs(p[1] - q[1]) > 30 || std::abs(p[2] - q[2]) > 30) && test(x, y, q)) {
                ++c.n;
                c.sx += x;
                c.sy += y;
            }
        }
    return c;
}

class Overlays : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window_with_qfx("overlays"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
    }
    void TearDown() override { stereoset = StereoSet{}; }
};

TEST_F(Overlays, DipoleArrowAndTopViewInset)
{
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        ASSERT_EQ(open_named_file(gui::data_file("graphics/glycine.vrx").c_str()), 1);
        SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_FF_MMFF94, 0), 0);
        SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_SINGLE_POINT, 0), 0);
    }
    ASSERT_GT(molprops.dipole, 0.1) << "no dipole after the single point";
    const Frame plain = draw_and_read();

    // View > Dipole Vector.
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_DIPOLE_VECTOR, 0), 0);
    ASSERT_EQ(stereoset.dipole, 1);
    const Frame arrow = draw_and_read();
    double ox = 0, oy = 0, dx = 0, dy = 0;
    // The arrow stands at the centre of the charges, the model origin; the
    // dipole moment vector points from the negative to the positive end.
    gui::project_on_frame(0, 0, 0, &ox, &oy);
    gui::project_on_frame(molprops.dipx, molprops.dipy, molprops.dipz, &dx, &dy);
    double ux = dx - ox, uy = dy - oy;
    const double ul = std::hypot(ux, uy);
    ASSERT_GT(ul, 1.0) << "the dipole points at the viewer";
    ux /= ul;
    uy /= ul;
    const Changes brown = changed(plain, arrow, [](int, int, const unsigned char* c) { return brownish(c); });
    const Changes cyan =
        changed(plain, arrow, [](int, int, const unsigned char* c) { return gui::hue(c) == COL_CYAN; });
    const double brown_along = (brown.mx() - ox) * ux + (brown.my() - oy) * uy;
    const double cyan_along = (cyan.mx() - ox) * ux + (cyan.my() - oy) * uy;
    std::printf("dipole %.3f D: %d brown pixels %.1f px along the moment, %d cyan pixels %.1f px along\n",
                molprops.dipole, brown.n, brown_along, cyan.n, cyan_along);
    // A small dipole (1.3 D, 0.28 e A): the arrow is a fraction of an
    // Angstrom long, tens of pixels.
    EXPECT_GT(brown.n, 40);
    EXPECT_GT(cyan.n, 30);
    EXPECT_LT(brown_along, -5.0);   // the head towards the negative end
    EXPECT_GT(cyan_along, 2.0);     // the tail towards the positive end
    // All of it near the origin: within the molecule's picture.
    EXPECT_LT(std::hypot(brown.mx() - ox, brown.my() - oy), 0.25 * arrow.w);
    gui::show_and_shoot("dipole_arrow_glycine");

    // View > Top View: the molecule seen from above in the lower left
    // quarter of a quarter of the window, with the dipole arrow in it; the
    // main picture is unchanged.
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_TOP_VIEW, 0), 0);
    ASSERT_EQ(stereoset.topview, 1);
    const Frame top = draw_and_read();
    RECT r;
    GetClientRect(hwnd_main, &r);
    const int iw = r.right / 4, ih = r.bottom / 4;
    auto in_inset = [&](int x, int y) { return x < iw && y < ih; };
    const Changes inset = changed(arrow, top, [&](int x, int y, const unsigned char*) { return in_inset(x, y); });
    const Changes outside = changed(arrow, top, [&](int x, int y, const unsigned char*) {
        return !in_inset(x, y);
    });
    const Changes inset_brown = changed(arrow, top, [&](int x, int y, const unsigned char* c) {
        return in_inset(x, y) && brownish(c);
    });
    int inset_atoms = 0;   // the nitrogen's blue and the oxygens' red bonds
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x)
            inset_atoms += gui::hue(top.at(x, y)) == COL_BLUE || gui::hue(top.at(x, y)) == COL_RED;
    std::printf("top view: %d pixels changed in the %dx%d inset (%d brown, %d of atom colours), %d outside\n",
                inset.n, iw, ih, inset_brown.n, inset_atoms, outside.n);
    EXPECT_GT(inset.n, 100);
    EXPECT_GT(inset_brown.n, 2);   // the arrow at a quarter of the size
    EXPECT_GT(inset_atoms, 20);
    EXPECT_LT(outside.n, 20);
    gui::show_and_shoot("top_view_glycine");

    // Both off again: the picture is the plain one.
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_TOP_VIEW, 0), 0);
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_DIPOLE_VECTOR, 0), 0);
    EXPECT_LT(changed(plain, draw_and_read(), [](int, int, const unsigned char*) { return true; }).n, 20);
}

} // namespace
