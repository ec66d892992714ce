// Pictures under Wine, in-process: the ribbon, backbone tubes and ring tubes
// of a 1,000-residue protein and the ribbon of a DNA strand, each looked at
// in a screenshot; Save Graphic's JPEG decoded back to the frame shown; AVI
// movies recorded from the AVI dialog and from the Movie Player, read back
// by a RIFF reader; the Movie Player playing and stepping through an SD
// file and a native multi-structure file; and the redraw speed of the
// protein's ribbon.
#include <gtest/gtest.h>

#include <windows.h>
#include <vfw.h>
#include "graphics/avi.h"
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "analysis/compare.h"
#include "analysis/compare_win.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "graphics/backbone.h"
#include "graphics/display.h"
#include "graphics/dispopts.h"
#include "graphics/draw.h"
#include "graphics/jpeg.h"
#include "graphics/movie.h"
#include "graphics/movie_win.h"
#include "files/movieplayer.h"
#include "files/movieplayer_win.h"
#include "graphics/pluto.h"
#include "graphics/plot_win.h"
#include "graphics/plots.h"
#include "analysis/analysis.h"
#include "analysis/compare_win.h"
#include "model/anglemap.h"
#include "graphics/print_win.h"
#include "graphics/clientsize.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "model/geometry.h"
#include "model/restraints.h"
#include "shell/mainwin_win.h"
#include "shell/outwin.h"
#include "support/protein_fixture.h"
#include "support/riff_reader.h"
#include "ui/abort.h"
#include "ui/redraw.h"
#include "win32/harness.h"
#include "win32/inprocess.h"

namespace {

using gui::count_drawn;
using gui::count_hue;
using gui::draw_and_read;
using gui::Frame;

using gui::command_with;

void click(HWND dlg, int id) { gui::click_now(dlg, id); }

HWND wait_dialog(const char* caption) { return gui::find_window(GetCurrentProcessId(), "#32770", caption, 10000); }

std::string protein_path()
{
    static std::string path;
    if (path.empty()) {
        const std::string dir = gui::make_work_dir("pictures_protein");
        path = dir + "\\protein1000.pdb";
        std::ofstream(path) << vxtest::protein_pdb(vxtest::make_protein(1000));
    }
    return path;
}

// A visible dialog of this process with the caption, other than skip;
// nullptr when none shows within ms milliseconds.
struct DialogSearch {
    const char* caption;
    HWND skip, found;
};

// An enumeration callback is a named CALLBACK function: a lambda converts
// to one only where the calling conventions coincide (not in 32-bit code).
BOOL CALLBACK match_other_dialog(HWND w, LPARAM p)
{
    DialogSearch* s = reinterpret_cast<DialogSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (w == s->skip || pid != GetCurrentProcessId() || !IsWindowVisible(w) || gui::class_name(w) != "#32770" ||
        gui::window_text(w) != s->caption)
        return TRUE;
    s->found = w;
    return FALSE;
}

HWND other_dialog(const char* caption, HWND skip, DWORD ms)
{
    DialogSearch s{caption, skip, nullptr};
    gui::wait_for([&] {
        EnumWindows(match_other_dialog, reinterpret_cast<LPARAM>(&s));
        return s.found != nullptr;
    }, ms);
    return s.found;
}

// File > Save Movie as a user goes through it: the movie's name in the file
// dialog, then the Save Movie dialog: OK pressed first without a kind when
// asked (the message that asks for one is recorded and closed), then the
// kind's button and OK; the message at the end of the recording is recorded and closed.
struct SaveMovieSeen {
    bool dialog = false, stayed = false;
    std::string no_kind, done;
};

SaveMovieSeen save_movie_through_menu(const std::string& path, int kind_button, bool ok_without_kind = true)
{
    SaveMovieSeen seen;
    gui::command_with(CMD_SAVE_MOVIE, [&] {
        if (!gui::fill_file_dialog(GetCurrentProcessId(), "Save As", path))
            return;
        HWND dlg = other_dialog("Save Movie", nullptr, 10000);
        if (dlg == nullptr)
            return;
        seen.dialog = true;
        if (ok_without_kind)
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (HWND box = ok_without_kind ? other_dialog("Save Movie", dlg, 5000) : nullptr) {
            seen.no_kind = gui::box_message(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            gui::wait_for([&] { return !IsWindow(box); }, 5000);
        }
        seen.stayed = IsWindow(dlg) && IsWindowVisible(dlg);
        gui::screenshot("save_movie_dialog");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(kind_button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, kind_button)));
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        gui::wait_for([&] { return !IsWindow(dlg); }, 10000);
        if (HWND box = other_dialog("Save Movie", dlg, 600000)) {
            seen.done = gui::box_message(box);
            gui::screenshot("save_movie_done");
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    });
    return seen;
}

// Pixels of a recorded frame (rows bottom first, 3 or 4 bytes a pixel,
// width w) that differ from the frame read from the view by more than 40 in
// some channel.
// The frames of an AVI file as the system's player gets them: each decoded
// by Windows' AVI file interface (Video 1 by its own codec) into a 24-bit
// DIB, rows bottom first. Empty when the file or a frame cannot be decoded.
std::vector<std::string> played_frames(const std::string& path)
{
    std::vector<std::string> frames;
    AVIFileInit();
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == 0) {
        PAVISTREAM stream = nullptr;
        if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0) {
            AVISTREAMINFOA info{};
            AVIStreamInfoA(stream, &info, sizeof info);
            BITMAPINFOHEADER want{};
            want.biSize = sizeof want;
            want.biWidth = static_cast<LONG>(info.rcFrame.right - info.rcFrame.left);
            want.biHeight = static_cast<LONG>(info.rcFrame.bottom - info.rcFrame.top);
            want.biPlanes = 1;
            want.biBitCount = 24;
            want.biCompression = BI_RGB;
            if (PGETFRAME get = AVIStreamGetFrameOpen(stream, &want)) {
                const LONG n = AVIStreamLength(stream);
                for (LONG k = 0; k < n; ++k) {
                    auto* dib = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(get, k));
                    if (dib == nullptr || dib->biBitCount != 24) {
                        frames.clear();
                        break;
                    }
                    const unsigned char* bits = reinterpret_cast<const unsigned char*>(dib) + dib->biSize;
                    frames.emplace_back(reinterpret_cast<const char*>(bits),
                                        static_cast<size_t>(dib->biWidth) * 3 * std::abs(dib->biHeight));
                }
                AVIStreamGetFrameClose(get);
            }
            AVIStreamRelease(stream);
        }
        AVIFileRelease(file);
    }
    AVIFileExit();
    return frames;
}

// The view as a movie frame of w x h shows it once played: coded by the
// recorder and decoded by the system's Video 1 codec (24-bit, rows bottom
// first). Empty when the system has no decoder for it.
std::string played_picture(const Frame& view, int w, int h)
{
    std::vector<unsigned char> bgr(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h && y < view.h; ++y)
        for (int x = 0; x < w && x < view.w; ++x)
            for (int c = 0; c < 3; ++c)
                bgr[(static_cast<size_t>(y) * w + x) * 3 + 2 - c] = view.at(x, y)[c];
    std::vector<unsigned char> coded = video1_frame(bgr.data(), w, h, 24);
    BITMAPINFOHEADER in{};
    in.biSize = sizeof in;
    in.biWidth = w;
    in.biHeight = h;
    in.biPlanes = 1;
    in.biBitCount = 16;
    in.biCompression = mmioFOURCC('C', 'R', 'A', 'M');
    in.biSizeImage = static_cast<DWORD>(coded.size());
    BITMAPINFOHEADER out = in;
    out.biBitCount = 24;
    out.biCompression = BI_RGB;
    out.biSizeImage = static_cast<DWORD>(w) * h * 3;
    std::string pixels(out.biSizeImage, '\0');
    HIC hic = ICLocate(ICTYPE_VIDEO, 0, &in, &out, ICMODE_DECOMPRESS);
    if (hic == nullptr)
        return std::string();
    const bool ok = ICDecompressBegin(hic, &in, &out) == ICERR_OK &&
                    ICDecompress(hic, 0, &in, coded.data(), &out, pixels.data()) == ICERR_OK;
    ICDecompressEnd(hic);
    ICClose(hic);
    return ok ? pixels : std::string();
}

// Pixels of two played (24-bit) frames more than 40 apart in a channel.
int played_differences(const std::string& a, const std::string& b)
{
    auto at = [](const std::string& s, size_t k) { return static_cast<int>(static_cast<unsigned char>(s[k])); };
    int n = 0;
    for (size_t k = 0; k + 2 < a.size() && k + 2 < b.size(); k += 3)
        n += std::abs(at(a, k) - at(b, k)) > 40 || std::abs(at(a, k + 1) - at(b, k + 1)) > 40 ||
             std::abs(at(a, k + 2) - at(b, k + 2)) > 40;
    return n;
}

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gui::open_main_window("pictures"); }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        empty_structure_tables();
        clear_backbone_chains();
    }
    void TearDown() override
    {
        dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
        avikind = 0;
    }
    void open(const std::string& path)
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        ASSERT_EQ(open_named_file(path.c_str()), 1);
    }
};

TEST_F(Pictures, ProteinRibbonBackboneAndRingTubes)
{
    ASSERT_NO_FATAL_FAILURE(open(protein_path()));
    ASSERT_EQ(reslist.count, 1000);
    repaint_view();
    const int stick_pixels = count_drawn(draw_and_read());

    // Display Options > Ribbon: "Ribbon Only", OK.
    bool found = false;
    command_with(CMD_RIBBON, [&] {
        HWND dlg = wait_dialog("Ribbon Information");
        if (dlg == nullptr)
            return;
        found = true;
        click(dlg, 103);
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_TRUE(found);
    EXPECT_EQ(dispset.ribbon, 1);
    EXPECT_EQ(dispset.stick, 0);
    Frame f = draw_and_read();
    const int green = count_hue(f, COL_GREEN);
    std::printf("ribbon: %d green pixels (stick picture %d drawn pixels)\n", green, stick_pixels);
    EXPECT_GT(green, 3000);
    EXPECT_EQ(count_hue(f, COL_RED), 0);   // one chain, no atoms drawn
    gui::show_and_shoot("ribbon_protein1000");

    // View > BackBone: blue at the first residue, red at the last, grey between.
    dispset.ribbon = 0;
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_BACKBONE, 0), 0);
    EXPECT_EQ(dispset.backbone, 1);
    EXPECT_EQ(chain_len, 1000);   // the C-terminal carboxylate ends the walk with its residue
    f = draw_and_read();
    std::printf("backbone: grey %d blue %d red %d\n", count_hue(f, COL_GREY), count_hue(f, COL_BLUE),
                count_hue(f, COL_RED));
    // Tubes 0.16 A across are a pixel or less at this size: thin lines.
    EXPECT_GT(count_hue(f, COL_GREY), 500);
    EXPECT_GT(count_hue(f, COL_BLUE) + count_hue(f, COL_RED), 0);
    gui::show_and_shoot("backbone_protein1000");

    // Style 9: the 200 benzene rings as tubes in their atoms' colours.
    set_display_style(STYLE_RINGS);
    f = draw_and_read();
    const int rings = count_drawn(f);
    std::printf("ring tubes: %d drawn pixels, cyan %d\n", rings, count_hue(f, COL_CYAN));
    EXPECT_GT(count_hue(f, COL_CYAN), 300);
    EXPECT_EQ(count_hue(f, COL_BLUE), 0);   // no nitrogen is in a ring
    gui::show_and_shoot("ringtubes_protein1000");
}

// Edit > Select All on a protein: every atom gets its grey marker ball,
// six pixels across at the least, however many atoms there are.
TEST_F(Pictures, SelectionMarkersShowOnAProtein)
{
    ASSERT_NO_FATAL_FAILURE(open(protein_path()));
    ASSERT_GT(natom, 200);
    selected.fill(0);
    const Frame before = draw_and_read();
    const int grey_before = count_hue(before, COL_GREY);
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_SELECT_ALL, 0), 0);
    ASSERT_EQ(selected[natom], natom);
    const Frame after = draw_and_read();
    const int grey_after = count_hue(after, COL_GREY);
    // Around one atom: the marker covers its projection.
    const int a = natom / 2;
    double wx = 0, wy = 0;
    gui::project_on_frame(atoms[a].x, atoms[a].y, atoms[a].z, &wx, &wy);
    int around = 0;
    for (int y = static_cast<int>(wy) - 3; y <= static_cast<int>(wy) + 3; ++y)
        for (int x = static_cast<int>(wx) - 3; x <= static_cast<int>(wx) + 3; ++x)
            if (x >= 0 && y >= 0 && x < after.w && y < after.h)
                around += gui::hue(after.at(x, y)) == COL_GREY || gui::hue(after.at(x, y)) == COL_WHITE;
    std::printf("select all on %d atoms: grey pixels %d before, %d after; %d of 49 around atom %d\n", natom,
                grey_before, grey_after, around, a);
    EXPECT_GT(grey_after, grey_before + 20000);
    EXPECT_GT(around, 25);
    gui::show_and_shoot("selection_protein1000");
    selected.fill(0);
}

TEST_F(Pictures, DnaStrandRibbon)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/dna_strand.pdb")));
    ASSERT_EQ(reslist.count, 12);
    dispset.ribbon = 1;
    const Frame f = draw_and_read();
    EXPECT_GT(count_hue(f, COL_GREEN), 300);
    std::printf("dna ribbon: %d green pixels\n", count_hue(f, COL_GREEN));
    gui::show_and_shoot("ribbon_dna_strand");
}

TEST_F(Pictures, CentroidMarkerIsDrawnAtTheMeanOfItsAtoms)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    const int before = count_hue(draw_and_read(), COL_GREY);
    centroids.count = 1;
    centroids.nmember[0] = 3;
    centroids.member[0][0] = 1;
    centroids.member[0][1] = 2;
    centroids.member[0][2] = 3;
    const Frame f = draw_and_read();
    const double cx = (atoms[1].x + atoms[2].x + atoms[3].x) / 3, cy = (atoms[1].y + atoms[2].y + atoms[3].y) / 3,
                 cz = (atoms[1].z + atoms[2].z + atoms[3].z) / 3;
    EXPECT_NEAR(centroids.x[0], cx, 1e-9);
    double wx = 0, wy = 0;
    gui::project_on_frame(cx, cy, cz, &wx, &wy);
    EXPECT_EQ(gui::hue(f.at(static_cast<int>(wx), static_cast<int>(wy))), COL_GREY);
    EXPECT_GT(count_hue(f, COL_GREY), before);
    gui::show_and_shoot("centroid_glycine");
    centroids.count = 0;
}

TEST_F(Pictures, SaveGraphicJpegDecodesToTheFrameShown)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    repaint_view();
    const std::string dir = gui::make_work_dir("pictures_jpeg");
    const std::string path = dir + "\\glycine.jpg";
    bool filled = false;
    command_with(CMD_SAVE_GRAPHIC, [&] { filled = gui::fill_file_dialog(GetCurrentProcessId(), "Save As", path); });
    ASSERT_TRUE(filled);
    const DecodedJpeg d = read_jpeg_file(path);
    ASSERT_EQ(d.error, "");
    const Frame f = draw_and_read();
    EXPECT_EQ(d.width, f.w & ~3);
    EXPECT_EQ(d.height, f.h);
    // The file is upright and holds the frame within JPEG error at quality 100.
    double err = 0.0;
    long long n = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            for (int c = 0; c < 3; ++c, ++n)
                err += std::abs(static_cast<int>(d.rgb[3 * (static_cast<size_t>(y) * d.width + x) + c]) -
                                static_cast<int>(f.at(x, f.h - 1 - y)[c]));
    std::printf("jpeg %dx%d: mean error %.3f per channel\n", d.width, d.height, err / n);
    EXPECT_LT(err / n, 1.5);
}

TEST_F(Pictures, AviDialogRecordsARotationMovie)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    const double x1 = atoms[1].x, y1 = atoms[1].y;
    const Frame start = draw_and_read();
    const std::string dir = gui::make_work_dir("pictures_avi");
    avikind = 0;
    // OK without a kind, with no file in the Movie Player: a clear request
    // for a kind, the dialog stays; then Rotate Z.
    const SaveMovieSeen seen = save_movie_through_menu(dir + "\\turn.avi", 103);
    ASSERT_TRUE(seen.dialog);
    EXPECT_EQ(seen.no_kind, NO_MOVIE_KIND);
    EXPECT_TRUE(seen.stayed);
    EXPECT_EQ(avikind, 3);
    const vxtest::AviInfo a = vxtest::read_avi(dir + "\\turn.avi");
    ASSERT_EQ(a.error, "");
    RECT r;
    GetClientRect(hwnd_main, &r);
    EXPECT_EQ(a.total_frames, 72u);
    EXPECT_EQ(a.frames.size(), 72u);
    EXPECT_EQ(static_cast<int>(a.width), (r.right - r.left) & ~3);
    EXPECT_EQ(static_cast<int>(a.height), (r.bottom - r.top) & ~3);
    EXPECT_EQ(a.compression, 0x4D415243u);   // "CRAM": Microsoft Video 1
    EXPECT_EQ(a.scale, 4u);
    EXPECT_EQ(a.rate, 100u);
    EXPECT_TRUE(a.index_matches);
    EXPECT_NE(a.frames[0], a.frames[17]);   // 5 and 90 degrees about z differ
    std::printf("rotation movie: %u frames %ux%u, %u bits, %zu bytes a frame\n", a.total_frames, a.width, a.height,
                a.bit_count, a.frames[0].size());
    // The user is told the movie is written, and where.
    EXPECT_EQ(seen.done.rfind("The movie is written: 72 frames of ", 0), 0u) << seen.done;
    EXPECT_NE(seen.done.find("turn.avi"), std::string::npos) << seen.done;
    // The size it gives is the size of the frames in the file.
    const std::string size = std::to_string(a.width) + " x " + std::to_string(a.height) + " pixels";
    EXPECT_NE(seen.done.find(size), std::string::npos) << seen.done;
    // Played back by the system's own decoder: the background is the
    // view's (black).
    const std::vector<std::string> played = played_frames(dir + "\\turn.avi");
    ASSERT_EQ(played.size(), 72u);
    const unsigned char* corner = reinterpret_cast<const unsigned char*>(played[0].data());
    EXPECT_LT(corner[0] + corner[1] + corner[2], 10);
    // A movie of a few megabytes, not hundreds.
    size_t bytes = 0;
    for (const std::string& f : a.frames)
        bytes += f.size();
    EXPECT_LT(bytes, 72u * a.width * a.height / 4);
    // The last frame (360 degrees) is the picture on the screen before.
    const std::string start_played = played_picture(start, static_cast<int>(a.width), static_cast<int>(a.height));
    ASSERT_FALSE(start_played.empty());
    const int diff = played_differences(played[71], start_played);
    std::printf("frame 72 against the view before: %d pixels differ\n", diff);
    EXPECT_LT(diff, 50);
    // The structure is back where it started.
    EXPECT_DOUBLE_EQ(atoms[1].x, x1);
    EXPECT_DOUBLE_EQ(atoms[1].y, y1);

    // Rotate Bond without four selected atoms is refused and the dialog stays.
    avikind = 5;
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        EXPECT_EQ(avi_command(nullptr, 1), DLG_STAY);
        gui::wait_for([&] { return !boxes.texts().empty(); }, 5000);
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_EQ(boxes.texts()[0], "You must select four atoms first.");
    }
}

// Rotate X then Y: 72 frames about x, then 72 about y, each 5 degrees, so
// the 72nd and the 144th frames show the molecule as it was. Rotate Bond:
// the dihedral of the four selected atoms turned 5 degrees a frame, round
// to where it started, and the structure left as it was.
TEST_F(Pictures, AviRotateXThenYAndRotateBond)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("scans/butane_drive.vrx")));
    const Frame start = draw_and_read();
    const std::string dir = gui::make_work_dir("pictures_avi_kinds");
    const SaveMovieSeen xy = save_movie_through_menu(dir + "\\xy.avi", 104, false);
    ASSERT_TRUE(xy.dialog);
    EXPECT_EQ(avikind, 4);
    EXPECT_EQ(xy.done.rfind("The movie is written: 144 frames ", 0), 0u) << xy.done;
    vxtest::AviInfo a = vxtest::read_avi(dir + "\\xy.avi");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.frames.size(), 144u);
    EXPECT_EQ(a.total_frames, 144u);
    const int w = static_cast<int>(a.width), h = static_cast<int>(a.height);
    std::vector<std::string> played = played_frames(dir + "\\xy.avi");
    ASSERT_EQ(played.size(), 144u);
    const std::string start_played = played_picture(start, w, h);
    ASSERT_FALSE(start_played.empty());
    const int d36 = played_differences(played[35], start_played);
    const int d72 = played_differences(played[71], start_played);
    const int d108 = played_differences(played[107], start_played);
    const int d144 = played_differences(played[143], start_played);
    std::printf("x then y: frames 36, 72, 108, 144 differ from the start in %d, %d, %d, %d pixels\n", d36, d72, d108,
                d144);
    EXPECT_GT(d36, 200);    // 180 degrees about x
    // Back after a full turn, up to the drift of 72 single-precision turns.
    EXPECT_LT(d72, 150);    // 360 about x
    EXPECT_GT(d108, 200);   // then 180 about y
    EXPECT_LT(d144, 150);

    // Rotate Bond about C2-C3 of butane (atoms 1-2-3-4 picked in that order).
    const double phi0 = dihedral_angle(1, 2, 3, 4);
    const double x4 = atoms[4].x, y4 = atoms[4].y, z4 = atoms[4].z;
    selected.fill(0);
    for (int k = 1; k <= 4; ++k)
        selected[k] = k;
    const Frame picked = draw_and_read();   // with the four selection markers
    const SaveMovieSeen bond = save_movie_through_menu(dir + "\\bond.avi", 105, false);
    ASSERT_TRUE(bond.dialog);
    EXPECT_EQ(avikind, 5);
    EXPECT_EQ(bond.done.rfind("The movie is written: 72 frames ", 0), 0u) << bond.done;
    a = vxtest::read_avi(dir + "\\bond.avi");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.frames.size(), 72u);
    played = played_frames(dir + "\\bond.avi");
    ASSERT_EQ(played.size(), 72u);
    // Every frame moves the end of the chain: no two neighbours are alike.
    int alike = 0;
    for (size_t k = 1; k < a.frames.size(); ++k)
        alike += a.frames[k] == a.frames[k - 1];
    EXPECT_EQ(alike, 0);
    const std::string picked_played = played_picture(picked, w, h);
    const int b36 = played_differences(played[35], picked_played);
    const int b72 = played_differences(played[71], picked_played);
    std::printf("bond turn: frames 36 and 72 differ from the start in %d and %d pixels\n", b36, b72);
    EXPECT_GT(b36, 100);   // the dihedral turned by 180 degrees
    EXPECT_LT(b72, 150);   // and by 360
    EXPECT_NEAR(dihedral_angle(1, 2, 3, 4), phi0, 1e-9);
    EXPECT_DOUBLE_EQ(atoms[4].x, x4);
    EXPECT_DOUBLE_EQ(atoms[4].y, y4);
    EXPECT_DOUBLE_EQ(atoms[4].z, z4);
    selected.fill(0);
}

TEST_F(Pictures, MoviePlayerPlaysStepsAndRecords)
{
    for (const char* file : {"graphics/conformers.sdf", "files/several.vrx"}) {
        SCOPED_TRACE(file);
        empty_structure_tables();
        HWND player = nullptr;
        command_with(CMD_MOVIE, [&] {
            gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file(file));
        });
        player = static_cast<HWND>(movie_window);
        ASSERT_NE(player, nullptr);
        const int n = movieset.nframes;
        EXPECT_GE(n, 3);
        char count[16] = "";
        GetDlgItemTextA(player, 101, count, sizeof count);
        EXPECT_EQ(std::string(count), std::to_string(n));
        gui::screenshot(std::string("movie_player_") + (file[0] == 'g' ? "sdf" : "vrx"));
        // Play runs to the last structure.
        click(player, 103);
        EXPECT_EQ(movieset.playing, 0);
        char frame[16] = "";
        GetDlgItemTextA(player, 105, frame, sizeof frame);
        EXPECT_EQ(std::string(frame), std::to_string(n));
        const int last_natom = natom;
        // Step after a full Play shows the first structure.
        click(player, 107);
        GetDlgItemTextA(player, 105, frame, sizeof frame);
        EXPECT_EQ(std::string(frame), "1");
        EXPECT_GT(natom, 0);
        // Create Movie File: one frame per structure.
        const std::string dir = gui::make_work_dir("pictures_movie");
        const std::string avi = dir + "\\frames.avi";
        std::string done;
        gui::act_with([&] { click(player, 112); }, [&] {
            if (!gui::fill_file_dialog(GetCurrentProcessId(), "Save As", avi))
                return;
            if (HWND box = other_dialog("Save Movie", nullptr, 600000)) {
                done = gui::box_message(box);
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        });
        const vxtest::AviInfo a = vxtest::read_avi(avi);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.total_frames, static_cast<unsigned>(n));
        EXPECT_EQ(done.rfind("The movie is written: " + std::to_string(n) + " frames ", 0), 0u) << done;
        EXPECT_EQ(a.rate, 100u);
        (void)last_natom;
        click(player, IDOK);
        EXPECT_EQ(movie_window, nullptr);
    }
}

// Loop plays the file round and round until Stop. While it runs it owns the
// structure: File > Open, Edit > Erase All and Compute > Minimize sent to the
// main window are refused (no file dialog, no question, nothing computed);
// after Stop they are accepted again.
TEST_F(Pictures, MoviePlayerLoopRunsUntilStopAndRefusesOtherCommands)
{
    empty_structure_tables();
    command_with(CMD_MOVIE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("files/several.vrx"));
    });
    HWND player = static_cast<HWND>(movie_window);
    ASSERT_NE(player, nullptr);
    const int n = movieset.nframes;
    ASSERT_EQ(n, 3);
    int frames_seen = 0, wraps = 0;
    bool refused_while_playing = false, job_marked = false;
    std::vector<std::string> captions, texts;
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        gui::act_with([&] { click(player, 108); }, [&] {
            // The frame number as the player shows it, read until the loop
            // has gone round twice.
            std::string last;
            gui::wait_for([&] {
                const std::string now = gui::item_text(player, 105);
                if (now != last) {
                    ++frames_seen;
                    if (!last.empty() && std::atoi(now.c_str()) < std::atoi(last.c_str()))
                        ++wraps;
                    last = now;
                }
                return wraps >= 2;
            }, 20000);
            job_marked = job_running() && movieset.playing == 1;
            gui::screenshot("movie_player_loop");
            for (int id : {CMD_OPEN, CMD_ERASE_ALL, CMD_MINIMIZE})
                PostMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(id, 0), 0);
            // A few more frames, so the commands are dispatched mid-loop.
            const int at = frames_seen;
            gui::wait_for([&] {
                const std::string now = gui::item_text(player, 105);
                if (now != last) {
                    ++frames_seen;
                    last = now;
                }
                return frames_seen >= at + 4;
            }, 20000);
            refused_while_playing = movieset.playing == 1;
            PostMessageA(player, WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(player, 104)));
        });
        Sleep(500);
        captions = boxes.captions();
        texts = boxes.texts();
    }
    std::printf("loop: %d frames seen, %d wraps\n", frames_seen, wraps);
    EXPECT_GE(wraps, 2);
    EXPECT_TRUE(job_marked);
    EXPECT_TRUE(refused_while_playing);
    EXPECT_EQ(movieset.playing, 0);
    EXPECT_FALSE(job_running());
    EXPECT_TRUE(captions.empty()) << (captions.empty() ? "" : captions[0] + ": " + texts[0]);
    EXPECT_GT(natom, 0);   // not erased
    // Stopped, the player is at rest and the main window's commands run again.
    {
        gui::BoxCloser boxes(GetCurrentProcessId());
        SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_ERASE_ALL, 0), 0);
        ASSERT_EQ(boxes.texts().size(), 1u);
        EXPECT_EQ(boxes.texts()[0].rfind("This will erase all current structures.", 0), 0u) << boxes.texts()[0];
    }
    click(player, IDOK);
    EXPECT_EQ(movie_window, nullptr);
}

// Create Picture Files writes one JPEG per structure, name001.jpg on; a
// second run over the same name asks before replacing them: No leaves them,
// Yes writes them again.
TEST_F(Pictures, MoviePlayerCreatesNumberedPicturesAndAsksBeforeReplacing)
{
    empty_structure_tables();
    command_with(CMD_MOVIE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("files/several.vrx"));
    });
    HWND player = static_cast<HWND>(movie_window);
    ASSERT_NE(player, nullptr);
    const int n = movieset.nframes;
    ASSERT_EQ(n, 3);
    const std::string dir = gui::make_work_dir("pictures_frames");
    const std::string name = dir + "\\shot.jpg";
    std::string question;
    // The name typed without its number; the frames get 001, 002, 003.
    gui::act_with([&] { click(player, 110); }, [&] { gui::fill_file_dialog(GetCurrentProcessId(), "Save As", name); });
    for (int f = 1; f <= n; ++f) {
        const std::string path = dir + "\\shot00" + std::to_string(f) + ".jpg";
        const DecodedJpeg d = read_jpeg_file(path);
        EXPECT_EQ(d.error, "") << path;
        RECT r;
        GetClientRect(hwnd_main, &r);
        EXPECT_EQ(d.width, (r.right - r.left) & ~3);
    }
    EXPECT_FALSE(gui::file_exists(dir + "\\shot004.jpg"));
    EXPECT_FALSE(gui::file_exists(dir + "\\shot.jpg"));
    // The frames differ: water, ammonia, formaldehyde.
    EXPECT_NE(gui::read_file(dir + "\\shot001.jpg"), gui::read_file(dir + "\\shot002.jpg"));

    // Again, answered No: nothing is written.
    DeleteFileA((dir + "\\shot002.jpg").c_str());
    auto run_answering = [&](int answer) {
        question.clear();
        gui::act_with([&] { click(player, 110); }, [&] {
            if (!gui::fill_file_dialog(GetCurrentProcessId(), "Save As", name))
                return;
            if (HWND box = other_dialog("Create Picture Files", nullptr, 10000)) {
                question = gui::box_message(box);
                PostMessageA(box, WM_COMMAND, answer, 0);
            }
        });
    };
    run_answering(IDNO);
    EXPECT_EQ(question, "Picture files of this name exist.\nReplace them?");
    EXPECT_FALSE(gui::file_exists(dir + "\\shot002.jpg"));
    // Yes: the series is written again.
    run_answering(IDYES);
    EXPECT_EQ(question, "Picture files of this name exist.\nReplace them?");
    EXPECT_TRUE(gui::file_exists(dir + "\\shot002.jpg"));
    EXPECT_EQ(read_jpeg_file(dir + "\\shot003.jpg").error, "");
    click(player, IDOK);
    EXPECT_EQ(movie_window, nullptr);
}

// The energy inset of a reaction path as drawn: magenta pixels (the axes,
// labels and curve) in the lower left quarter of the view and none
// elsewhere, and the grey marker ball where the inset's operations put it.
struct InsetSeen {
    int magenta_inside = 0, magenta_outside = 0, ball = 0;
};

InsetSeen look_at_inset(const Frame& f)
{
    InsetSeen seen;
    auto magenta = [](const unsigned char* c) { return c[0] > 150 && c[2] > 150 && c[1] < 80; };
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x)
            if (magenta(f.at(x, y)))
                (x < f.w / 2 && y < f.h / 2 ? seen.magenta_inside : seen.magenta_outside) += 1;
    // The ball's plot position mapped as the inset maps it: the plot space
    // onto -3..3, scaled by 0.3, in the lower left quarter's viewport.
    int bx = -1, by = -1;
    for (const PlotOp& op : irc_inset_ops(ircinset))
        if (op.kind == PlotOp::BALL) {
            bx = op.x;
            by = op.y;
        }
    if (bx < 0)
        return seen;
    const double vw = client_w / 2, vh = client_h / 2;
    const int px = static_cast<int>((0.3 * (-3.0 + 6.0 * bx / 1024.0) + 1.0) / 2.0 * vw);
    const int py = static_cast<int>((0.3 * (-3.0 + 6.0 * by / 1024.0) + 1.0) / 2.0 * vh);
    for (int y = py - 5; y <= py + 5; ++y)
        for (int x = px - 5; x <= px + 5; ++x) {
            if (x < 0 || y < 0 || x >= f.w || y >= f.h)
                continue;
            const unsigned char* c = f.at(x, y);
            const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
            seen.ball += hi > 60 && hi - lo < 25;
        }
    return seen;
}

// The inset drawn now: its curve inside the lower left quarter only, and
// the marker ball on the point shown.
InsetSeen expect_inset_with_ball(const char* what)
{
    const InsetSeen seen = look_at_inset(draw_and_read());
    std::printf("%s: %d magenta pixels inside, %d outside, %d ball pixels\n", what, seen.magenta_inside,
                seen.magenta_outside, seen.ball);
    EXPECT_GT(seen.magenta_inside, 400);
    EXPECT_EQ(seen.magenta_outside, 0);
    EXPECT_GT(seen.ball, 40);
    return seen;
}

// A reaction path: Reverse IRC Movie plays it from its last point; Orient
// Structure is offered for every file and sets the fit atoms. The view
// shows the path's energy inset while the player is open.
TEST_F(Pictures, MoviePlayerReversesAReactionPathAndOrients)
{
    empty_structure_tables();
    command_with(CMD_MOVIE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("formats/qm/irc_path.fchk"));
    });
    HWND player = static_cast<HWND>(movie_window);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(movieset.nframes, 7);   // two branches of 4 and 3 points
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(player, 109)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(player, 111)));
    click(player, 103);
    EXPECT_EQ(std::string(title).rfind("IRC point 7 of 7", 0), 0u) << title;
    ASSERT_EQ(ircinset.energy.size(), 7u);
    EXPECT_EQ(ircinset.shown, 6);
    // The status bar counts the frame's atoms, not those of the structure
    // shown before the player opened.
    EXPECT_NE(gui::window_text(hwnd_status).find("Natom: 3 "), std::string::npos) << gui::window_text(hwnd_status);
    InsetSeen seen = expect_inset_with_ball("IRC inset, last point");
    gui::show_and_shoot("irc_inset");
    // Step shows the first point, marked at the curve's start.
    click(player, 107);
    EXPECT_EQ(ircinset.shown, 0);
    seen = look_at_inset(draw_and_read());
    EXPECT_GT(seen.ball, 40);
    click(player, 109);
    EXPECT_EQ(movieset.reversed, 1);
    EXPECT_EQ(IsDlgButtonChecked(player, 109), static_cast<UINT>(BST_CHECKED));
    gui::screenshot("movie_player_irc_reversed");
    click(player, 103);
    // The last frame played is the path's first point.
    char frame[16] = "";
    GetDlgItemTextA(player, 105, frame, sizeof frame);
    EXPECT_EQ(std::string(frame), "7");
    EXPECT_EQ(std::string(title).rfind("IRC point 1 of 7", 0), 0u) << title;
    // Reversed, the path's first point is drawn at the curve's end.
    EXPECT_EQ(ircinset.reversed, 1);
    EXPECT_EQ(ircinset.shown, 0);
    seen = look_at_inset(draw_and_read());
    EXPECT_GT(seen.magenta_inside, 400);
    EXPECT_GT(seen.ball, 40);
    gui::show_and_shoot("irc_inset_reversed");
    click(player, 111);
    EXPECT_EQ(movieset.orient, 1);
    EXPECT_EQ(fitatoms.count, 6);
    EXPECT_EQ(IsDlgButtonChecked(player, 111), static_cast<UINT>(BST_CHECKED));
    click(player, 103);   // three atoms: nothing to fit, the path still plays
    EXPECT_EQ(natom, 3);
    click(player, 111);
    EXPECT_EQ(movieset.orient, 0);
    click(player, IDOK);
    EXPECT_EQ(movie_window, nullptr);
    // The inset goes with the player.
    EXPECT_TRUE(ircinset.energy.empty());
    seen = look_at_inset(draw_and_read());
    EXPECT_EQ(seen.magenta_inside + seen.magenta_outside, 0);
    // Other files do not play backwards.
    empty_structure_tables();
    command_with(CMD_MOVIE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("graphics/conformers.sdf"));
    });
    player = static_cast<HWND>(movie_window);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(player, 109)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(player, 111)));
    click(player, IDOK);
}

// The path of a Gaussian IRC output (its SUMMARY table) plays with the
// same energy inset: the file is chosen under the Gaussian output filter.
TEST_F(Pictures, MoviePlayerPlaysTheIrcPathOfAGaussianOutput)
{
    empty_structure_tables();
    const int saved_infmt = infmt;
    infmt = FMT_GAUSS_OUT;
    command_with(CMD_MOVIE, [&] {
        gui::fill_file_dialog(GetCurrentProcessId(), "Open", gui::data_file("formats/qm/irc_zmat.log"));
    });
    HWND player = static_cast<HWND>(movie_window);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(infmt, FMT_GAUSS_IRC);
    EXPECT_EQ(movieset.nframes, 7);   // points 0 to 6 of the table
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(player, 109)));
    click(player, 103);
    EXPECT_EQ(std::string(title).rfind("IRC point 6 of points 0 to 6", 0), 0u) << title;
    ASSERT_EQ(ircinset.energy.size(), 7u);
    EXPECT_EQ(ircinset.shown, 6);
    EXPECT_EQ(natom, 5);
    InsetSeen seen = expect_inset_with_ball("Gaussian IRC inset, last point");
    gui::show_and_shoot("irc_inset_gaussian_output");
    // Step: the first point, marked at the curve's start.
    click(player, 107);
    EXPECT_EQ(ircinset.shown, 0);
    seen = look_at_inset(draw_and_read());
    EXPECT_GT(seen.ball, 40);
    gui::show_and_shoot("irc_inset_gaussian_output_first");
    click(player, IDOK);
    EXPECT_EQ(movie_window, nullptr);
    EXPECT_TRUE(ircinset.energy.empty());
    infmt = saved_infmt;
}

TEST_F(Pictures, MenuItemsAreOffered)
{
    for (int id : {CMD_MOVIE, CMD_SAVE_MOVIE, CMD_PRINT, CMD_PLUTO, CMD_PLUTO_OPTIONS, CMD_RIBBON, CMD_BACKBONE})
        EXPECT_FALSE(gui::menu_greyed(id)) << id;
}

TEST_F(Pictures, PlutoPictureOfASmallMolecule)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_PLUTO, 0), 0);
    EXPECT_EQ(dispset.pluto, 1);
    EXPECT_EQ(dispset.stick, 0);
    const Frame f = draw_and_read();
    std::printf("pluto: %d drawn pixels, red %d, blue %d, cyan %d\n", count_drawn(f), count_hue(f, COL_RED),
                count_hue(f, COL_BLUE), count_hue(f, COL_CYAN));
    EXPECT_GT(count_hue(f, COL_RED), 200);    // the oxygens
    EXPECT_GT(count_hue(f, COL_BLUE), 100);   // the nitrogen
    gui::show_and_shoot("pluto_glycine");
    // Options > Pluto: CPK radii, OK; the picture follows.
    bool found = false;
    command_with(CMD_PLUTO_OPTIONS, [&] {
        HWND dlg = wait_dialog("Pluto Options");
        if (dlg == nullptr)
            return;
        found = true;
        click(dlg, 108);
        gui::screenshot("pluto_options");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(plutoset.balls, 0);
    EXPECT_GT(count_drawn(draw_and_read()), count_drawn(f));
    gui::show_and_shoot("pluto_glycine_cpk");
    reset_pluto();
}

// A white 24-bit page of w x h pixels in memory, standing in for a printer.
struct Page {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    unsigned char* bits = nullptr;
    int w, h;
    Page(int w_, int h_) : w(w_), h(h_)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;   // top row first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        bi.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<unsigned char*>(p);
        old = SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Page()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    int stride() const { return (3 * w + 3) & ~3; }
    // Pixels that are not white in rows y0..y1-1 (columns x0..x1-1).
    int inked(int y0, int y1, int x0 = 0, int x1 = -1) const
    {
        GdiFlush();
        if (x1 < 0 || x1 > w)
            x1 = w;
        int n = 0;
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = bits + static_cast<size_t>(y) * stride() + 3 * x;
                n += c[0] < 200 || c[1] < 200 || c[2] < 200;
            }
        return n;
    }
    // Pixels that are not white in row y, columns x0..x1-1.
    int inked_in(int x0, int x1, int y) const
    {
        GdiFlush();
        int n = 0;
        for (int x = x0; x < x1 && x < w; ++x) {
            const unsigned char* c = bits + static_cast<size_t>(y) * stride() + 3 * x;
            n += c[0] < 200 || c[1] < 200 || c[2] < 200;
        }
        return n;
    }
    void save(const std::string& name) const
    {
        GdiFlush();
        BITMAPFILEHEADER fh{};
        BITMAPINFOHEADER ih{};
        ih.biSize = sizeof ih;
        ih.biWidth = w;
        ih.biHeight = -h;
        ih.biPlanes = 1;
        ih.biBitCount = 24;
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof ih;
        fh.bfSize = fh.bfOffBits + static_cast<DWORD>(stride() * h);
        std::ofstream out(gui::shots_dir() + "\\" + name + ".bmp", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
        out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
        out.write(reinterpret_cast<const char*>(bits), static_cast<std::streamsize>(stride()) * h);
    }
};

TEST_F(Pictures, PrintedPageHoldsThePictureAndTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    for (int pluto : {0, 1}) {
        dispset = DisplaySet{pluto ? 0 : 1, 0, 0, 0, pluto, 0, 0, 0, 0};
        Page page(850, 1100);
        printset = PrintSet{1, 0, 0, 0, 0};
        draw_print_page(page.dc, page.w, page.h);
        // The banner with the title across the top, the picture in the square
        // below it, nothing under the square.
        const int banner = page.inked(0, 24), picture = page.inked(24, 850), below = page.inked(850, 1100);
        std::printf("printed page (%s): banner %d, picture %d, below %d inked pixels\n", pluto ? "pluto" : "stick",
                    banner, picture, below);
        EXPECT_GT(banner, 100);
        EXPECT_GT(picture, pluto ? 3000 : 300);
        EXPECT_EQ(below, 0);
        page.save(pluto ? "print_page_pluto" : "print_page_stick");
        EXPECT_EQ(viewstate.printing, 0);
    }
    // The view is as it was.
    RECT r;
    GetClientRect(hwnd_main, &r);
    EXPECT_EQ(client_w, r.right);
    // Tubes print the view as a bitmap across the page.
    dispset = DisplaySet{0, 0, 0, 0, 0, 0, 1, 0, 0};
    Page page(850, 1100);
    EXPECT_EQ(draw_print_bitmap(page.dc), 1);
    EXPECT_GT(page.inked(96, 1100), 1000);
    page.save("print_bitmap_tubes");
}

// With the Compare window open the print box offers "Compare Window", and the
// printed page puts "Results from Compare" and the pair list in the strip
// beside a smaller picture.
TEST_F(Pictures, PrintedPageHoldsTheComparison)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    const int n = natom;
    ASSERT_EQ(read_structure_file(1), 1);
    for (int i = n + 1; i <= natom; ++i)
        atoms[i].x += 6.0;
    const int saved_mode = cmpmode;
    cmpmode = CMP_MODE_ALL;
    compare_choose_structures();
    ASSERT_EQ(compare_calculate("", ""), "");
    ASSERT_EQ(ncmppairs, n);
    open_compare_window();
    ASSERT_NE(hwnd_compare, nullptr);

    gui::BoxCloser boxes(GetCurrentProcessId(), "Print");
    bool offered = false, chosen = false;
    command_with(CMD_PRINT, [&] {
        HWND dlg = wait_dialog("Print");
        if (dlg == nullptr)
            return;
        offered = IsWindowEnabled(GetDlgItem(dlg, 107)) != FALSE;
        click(dlg, 107);
        chosen = IsDlgButtonChecked(dlg, 107) == BST_CHECKED;
        gui::screenshot("printbox_compare");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_TRUE(offered);
    EXPECT_TRUE(chosen);

    Page page(850, 1100);
    printset = PrintSet{1, 0, 1, 0, 0};
    draw_print_page(page.dc, page.w, page.h);
    const int area = static_cast<int>(850 * 0.7);
    // The text block lies right of the picture's square, from five lines
    // below its top down past the pair lines; the page is white beside the
    // banner and below the block.
    int beside = 0;
    for (int y = 0; y < 1100; ++y)
        beside += page.inked_in(area + 2, 850, y);
    std::printf("printed comparison: %d inked pixels beside the picture\n", beside);
    EXPECT_GT(beside, 40 * (n + 4));
    int below_square = 0;
    for (int y = area + 1; y < 1100; ++y)
        below_square += page.inked_in(0, area, y);
    EXPECT_EQ(below_square, 0);
    page.save("print_page_compare");
    printset = PrintSet{1, 0, 0, 0, 0};

    DestroyWindow(hwnd_compare);
    gui::pump();
    EXPECT_EQ(hwnd_compare, nullptr);
    compare_discard_pairs();
    cmpmode = saved_mode;
}

TEST_F(Pictures, PrintedPageHoldsTheEnergyOrCompareListingBesideThePicture)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    ASSERT_NE(hwnd_output, nullptr);
    dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
    const bool had_compare = hwnd_compare != nullptr;
    if (!had_compare)
        open_compare_window();
    ASSERT_NE(hwnd_compare, nullptr);
    for (int which : {0, 1}) {
        Page page(850, 1100);
        printset = PrintSet{1, which == 0 ? 1 : 0, which == 1 ? 1 : 0, 0, 0};
        draw_print_page(page.dc, page.w, page.h);
        // The picture shrinks to 595 pixels square; the listing stands to
        // its right, in the rows of the square below the banner.
        const int area = static_cast<int>(850 * 0.7);
        const int picture = page.inked(24, area, 0, area), listing = page.inked(24, area, area + 1, 850),
                  below = page.inked(area, 1100);
        std::printf("printed page with the %s listing: picture %d, listing %d, below %d inked pixels\n",
                    which == 0 ? "energy" : "compare", picture, listing, below);
        EXPECT_GT(picture, 300);
        EXPECT_GT(listing, which == 0 ? 1500 : 400);
        EXPECT_EQ(below, 0);
        page.save(which == 0 ? "print_page_energy" : "print_page_compare");
        EXPECT_EQ(viewstate.printing, 0);
    }
    printset = PrintSet{1, 0, 0, 0, 0};
    if (!had_compare)
        DestroyWindow(hwnd_compare);
}

// The printed energy listing follows the Output window's rule for the
// dipole moment: a structure just read has none, so its row stays empty;
// after Force Field > MMFF94 and Single Point the row holds the line the
// Output window shows.
TEST_F(Pictures, PrintedEnergyListingHoldsTheDipoleOnlyOnceComputed)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    ASSERT_NE(hwnd_output, nullptr);
    const auto output_line = [](int n) {
        char buf[128] = "";
        format_output_line(n, buf, sizeof buf);
        return std::string(buf);
    };
    const int area = static_cast<int>(850 * 0.7);
    // Row r of the listing: its text top is 5 + r line heights below the
    // top of the page (the dipole is row 10, the stretch-torsion line row 9).
    const auto row_ink = [&](const Page& page, int height, int r) {
        return page.inked((5 + r) * height, (6 + r) * height, area + 1, 850);
    };
    for (int computed : {0, 1}) {
        if (computed) {
            gui::BoxCloser boxes(GetCurrentProcessId());
            SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_FF_MMFF94, 0), 0);
            SendMessageA(hwnd_main, WM_COMMAND, MAKEWPARAM(CMD_SINGLE_POINT, 0), 0);
            gui::pump();
        }
        const std::string shown = output_line(3);
        if (computed)
            ASSERT_EQ(shown.rfind("Dip Moment = ", 0), 0u) << shown;
        else
            ASSERT_EQ(shown, "");
        Page page(850, 1100);
        TEXTMETRICA tm{};
        GetTextMetricsA(page.dc, &tm);
        const int height = tm.tmHeight + tm.tmExternalLeading;
        printset = PrintSet{1, 1, 0, 0, 0};
        draw_print_page(page.dc, page.w, page.h);
        const int strtor = row_ink(page, height, 9), dipole = row_ink(page, height, 10);
        std::printf("printed energy listing %s a calculation (Output window \"%s\"): stretch-torsion row %d, "
                    "dipole row %d inked pixels\n",
                    computed ? "after" : "before", shown.c_str(), strtor, dipole);
        EXPECT_GT(strtor, 50);
        if (computed)
            EXPECT_GT(dipole, 50);
        else
            EXPECT_EQ(dipole, 0);
        page.save(computed ? "print_page_energy_dipole" : "print_page_energy_no_dipole");
    }
    printset = PrintSet{1, 0, 0, 0, 0};
}

TEST_F(Pictures, PrintedPlotFillsThePageSquare)
{
    // File > Print of the plot window on an in-memory page: a 36-point
    // torsion curve, and the contour map and wire surface of a 10 x 10
    // two-torsion map. Each draws the plot space on the page square and puts
    // the window's own rectangle back afterwards.
    const PlotState saved_state = plotstate;
    const FixTor saved_fixtor = fixtor;
    const struct Case {
        const char* name;
        int kind, style, min_frame;
    } cases[] = {{"print_plot_curve", 1, 0, 1500}, {"print_plot_contours", 2, 1, 1500}, {"print_plot_surface", 2, 2, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_anglemap();
        if (c.kind == 1) {
            anglemap.nmap = 36;
            for (int k = 0; k < 36; ++k) {
                anglemap.mapangle1[k] = 10 * k;
                anglemap.mapenergy[k] = static_cast<float>(3.0 * std::cos(3.0 * 10.0 * k * 3.14159265 / 180.0));
            }
        } else {
            // Two torsions from -180 to 180 in steps of 40: a 10 x 10 grid.
            fixtor = FixTor{};
            fixtor.count = 2;
            for (int t = 0; t < 2; ++t) {
                fixtor.a[t] = 1 + t;
                fixtor.b[t] = 2 + t;
                fixtor.c[t] = 3 + t;
                fixtor.d[t] = 4 + t;
                fixtor.start[t] = -180;
                fixtor.end[t] = 180;
                fixtor.step[t] = 40;
            }
            anglemap.nmap = 100;
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j) {
                    const int k = 10 * i + j;
                    anglemap.mapangle1[k] = -180 + 40 * i;
                    anglemap.mapangle2[k] = -180 + 40 * j;
                    const double a1 = anglemap.mapangle1[k] * 3.14159265 / 180.0,
                                 a2 = anglemap.mapangle2[k] * 3.14159265 / 180.0;
                    anglemap.mapenergy[k] = static_cast<float>(2.0 + std::cos(a1) + std::cos(2.0 * a2));
                }
        }
        plotstate.kind = c.kind;
        plotstate.style = c.style;
        plotstate.levels = 10;
        const int atoms4[4] = {1, 2, 3, 4};
        std::copy(atoms4, atoms4 + 4, plotstate.atoms);
        const RECT before = plot_rect;
        Page page(850, 1100);
        draw_print_plot(page.dc, page.w, page.h, draw_current_plot);
        // Plot y 200..800 of 1024 units on the 849-pixel square: the axes and
        // the plot lie in its middle rows; nothing below the square.
        const int frame = page.inked(160, 700), below = page.inked(850, 1100);
        // The contour map's legend: ten levels at plot x 900, y 800 down to
        // 530, that is from column 747 and rows 136 to 360 of the page.
        const int legend = page.inked(120, 380, 740, 850);
        std::printf("printed %s: %d inked pixels in the frame, %d in the legend column, %d below the square\n",
                    c.name, frame, legend, below);
        EXPECT_GT(frame, c.min_frame);
        EXPECT_EQ(below, 0);
        if (c.kind == 2 && c.style == 1) {
            EXPECT_GT(legend, 300);
        }
        EXPECT_EQ(plot_rect.left, before.left);
        EXPECT_EQ(plot_rect.right, before.right);
        EXPECT_EQ(plot_rect.bottom, before.bottom);
        EXPECT_EQ(viewstate.printing, 0);
        page.save(c.name);
    }
    plotstate = saved_state;
    fixtor = saved_fixtor;
    clear_anglemap();
}

TEST_F(Pictures, PrintDialogsOpenAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(open(gui::data_file("graphics/glycine.vrx")));
    // The dialogs captioned "Print" are driven here; other boxes are closed.
    gui::BoxCloser boxes(GetCurrentProcessId(), "Print");
    // PRINTBOX cancelled: nothing printed.
    bool found = false;
    command_with(CMD_PRINT, [&] {
        HWND dlg = wait_dialog("Print");
        if (dlg == nullptr)
            return;
        // Energy Window is offered while the Output window is open; choosing
        // it and then Compare Window keeps one of them.
        found = IsWindowEnabled(GetDlgItem(dlg, 104)) &&
                (IsWindowEnabled(GetDlgItem(dlg, 105)) != FALSE) == (hwnd_output != nullptr) &&
                (IsWindowEnabled(GetDlgItem(dlg, 107)) != FALSE) == (hwnd_compare != nullptr);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), 0);
        EXPECT_EQ(printset.energy, 1);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
        EXPECT_EQ(printset.compare, 1);
        EXPECT_EQ(printset.energy, 0);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 105), static_cast<UINT>(BST_UNCHECKED));
        gui::screenshot("printbox");
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_TRUE(found);
    // PRINTBOX OK, then the Print dialog (or the system's word that there is
    // no printer), cancelled: the command returns and the window is usable.
    command_with(CMD_PRINT, [&] {
        HWND dlg = wait_dialog("Print");
        if (dlg == nullptr)
            return;
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        gui::wait_for([&] { return !IsWindow(dlg); }, 5000);
        HWND common = gui::find_window(GetCurrentProcessId(), "#32770", "Print", 5000);
        if (common != nullptr) {
            gui::screenshot("print_common_dialog");
            PostMessageA(common, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    });
    EXPECT_TRUE(IsWindowEnabled(hwnd_main));
    EXPECT_EQ(viewstate.printing, 0);
    for (const std::string& c : boxes.captions())
        std::printf("print dialogs: box \"%s\" closed\n", c.c_str());
}

// Frames a second of full redraws (draw, finish, swap) of the current
// scene, after one to warm up.
double redraw_rate(int frames)
{
    dirty = REDRAW_SCENE;
    repaint_view();
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k) {
        dirty = REDRAW_SCENE;
        repaint_view();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return frames / s;
}

// The redraw speed under Mesa's software renderer: the ribbon of the
// 1,000-residue protein and sticks of a 19,000-atom structure, each at least
// 10 frames a second.
TEST_F(Pictures, RedrawSpeed)
{
    ASSERT_NO_FATAL_FAILURE(open(protein_path()));
    dispset = DisplaySet{0, 0, 0, 1, 0, 0, 0, 0, 0};
    const double ribbon = redraw_rate(20);
    dispset = DisplaySet{1, 0, 0, 0, 0, 0, 0, 0, 0};
    const double protein_stick = redraw_rate(20);

    const std::string dir = gui::make_work_dir("pictures_big");
    const std::string big = dir + "\\big.pdb";
    std::ofstream(big) << vxtest::protein_pdb(vxtest::make_protein(3065, 11));
    empty_structure_tables();
    ASSERT_NO_FATAL_FAILURE(open(big));
    const int big_atoms = natom;
    EXPECT_GT(natom, 18800);   // about 19,000 (the rings that fit vary)
    const double stick = redraw_rate(20);
    RECT r;
    GetClientRect(hwnd_main, &r);
    std::printf("redraw speed (%ldx%ld): ribbon of 1,000 residues %.1f frames/s, their sticks %.1f; sticks of %d atoms "
                "%.1f frames/s\n",
                r.right, r.bottom, ribbon, protein_stick, big_atoms, stick);
    EXPECT_GE(ribbon, 10.0);
    EXPECT_GE(stick, 10.0);
}

} // namespace
