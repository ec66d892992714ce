// The progress window of a conformer search in this process: a search of
// n-butane under MMFF94 runs in this thread with the real "KQFX Running"
// window while a second thread reads the window and clicks one of its
// buttons with the mouse messages a user's click makes. Stop_Process keeps
// and sorts the conformers found so far, Pause writes the restart file,
// Stop_Quit runs the second cycle; the window is gone afterwards.
// Screenshots: search_progress_running, search_progress_after.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/rings.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/kqfx.h"
#include "ui/mainwin_win.h"
#include "win32/harness.h"
#include "win32/inprocess.h"
#include "base/status.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string item_text(HWND dlg, int id)
{
    char buf[300] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

// The screenshot of the running window is taken on the search's own thread:
// a screen grab from the second thread while the search draws can leave
// Wine's OpenGL waiting for ever. The search handles mouse messages between
// steps, so a click posted to this hidden window runs the grab there.
std::atomic<bool> shot_taken{false};

LRESULT CALLBACK shot_wndproc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_LBUTTONUP) {
        gui::screenshot("search_progress_running");
        shot_taken = true;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HWND make_shot_window()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = shot_wndproc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VxSearchShot";
    RegisterClassA(&wc);   // fails harmlessly when already registered
    return CreateWindowA("VxSearchShot", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
}

// The second thread: waits for the window, lets the search run a while,
// reads it, has the screenshot taken and clicks the button.
struct Clicker {
    HWND shot_window = nullptr;
    int button = 0;
    bool found = false;
    std::string job, minimized_text, method_text;
    static DWORD WINAPI run(void* self)
    {
        Clicker* c = static_cast<Clicker*>(self);
        HWND dlg = nullptr;
        gui::wait_for([&] { return (dlg = FindWindowA("#32770", "KQFX Running")) != nullptr && IsWindowVisible(dlg); },
                      30000);
        if (dlg == nullptr)
            return 1;
        c->found = true;
        // A few structures in: the counters move and the method shows.
        gui::wait_for([&] { return std::atoi(item_text(dlg, 102).c_str()) >= 4; }, 60000);
        c->job = item_text(dlg, 106);
        c->minimized_text = item_text(dlg, 102);
        c->method_text = item_text(dlg, 127);
        if (c->button == 198 && c->shot_window != nullptr) {
            shot_taken = false;
            PostMessageA(c->shot_window, WM_LBUTTONUP, 0, 0);
            gui::wait_for([] { return shot_taken.load(); }, 30000);
        }
        HWND b = GetDlgItem(dlg, c->button);
        RECT r;
        GetClientRect(b, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        // A click the busy thread does not take is made again, as a user would.
        for (int k = 0; k < 30 && IsWindow(dlg); ++k) {
            PostMessageA(b, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(b, WM_LBUTTONUP, 0, at);
            gui::wait_for([&] { return !IsWindow(dlg); }, 3000);
        }
        return 0;
    }
};

class SearchProgressGui : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (gui::main_window_open())
            return;
        ASSERT_NO_FATAL_FAILURE(gui::open_main_window("kqfx"));
    }
    static void TearDownTestSuite() { gui::close_main_window(); }
    void SetUp() override
    {
        ASSERT_NE(hwnd_main, nullptr);
        gui::use_main_context();
        gui::reset_display();
        dir_ = gui::make_work_dir("kqfxgui");
        std::snprintf(outdir, sizeof outdir, "%s", dir_.c_str());
        reset_kqfx();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", gui::data_file("kqfx/butane.sdf").c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
        std::snprintf(outname, sizeof outname, "butane.vrx");
        set_kqfx_defaults();
        kqfxset.min = 100000;
        kqfxset.dup = 100000;
        kqfxset.max = 5000;
        show_status(find_bond_setup());
        for (int k = 0; k < rotbonds.nrotbond; ++k)
            kqfxset.Bond[static_cast<std::size_t>(kqfxset.NumBonds++)] = {rotbonds.a[k], rotbonds.b[k],
                                                                          rotbonds.rotstep[k]};
        std::snprintf(kqfxset.jobfile, sizeof kqfxset.jobfile, "butane.vrx");
    }
    void TearDown() override { empty_structure_tables(); }

    // Runs the search with the clicker on its own thread.
    KqfxOutcome run_clicking(int button, Clicker& c)
    {
        c.button = button;
        c.shot_window = make_shot_window();
        HANDLE t = CreateThread(nullptr, 0, Clicker::run, &c, 0, nullptr);
        const KqfxOutcome out = run_kqfx_search();
        WaitForSingleObject(t, 30000);
        CloseHandle(t);
        if (c.shot_window != nullptr)
            DestroyWindow(c.shot_window);
        gui::pump();
        return out;
    }

    std::string dir_;
};

TEST_F(SearchProgressGui, StopProcessKeepsAndSortsTheConformersFound)
{
    Clicker c;
    const KqfxOutcome out = run_clicking(198, c);
    ASSERT_TRUE(c.found) << "no KQFX Running window";
    EXPECT_EQ(c.job, "butane");
    EXPECT_GE(std::atoi(c.minimized_text.c_str()), 4);
    EXPECT_TRUE(c.method_text == "Bonds" || c.method_text == "Cart") << c.method_text;
    EXPECT_EQ(out.status, KST_FINISH);
    EXPECT_LT(kqfxrun.nminimized, 5000) << "the click did not stop the search";
    EXPECT_EQ(out.message, "Kqfx job butane is finished. The lowest energy structure will be displayed");
    EXPECT_TRUE(exists(dir_ + "\\butane1.vrx"));
    EXPECT_FALSE(exists(dir_ + "\\butane.tmp"));
    EXPECT_EQ(FindWindowA("#32770", "KQFX Running"), nullptr);
    gui::show_and_shoot("search_progress_after");
}

TEST_F(SearchProgressGui, PauseWritesTheRestartFile)
{
    Clicker c;
    const KqfxOutcome out = run_clicking(199, c);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(out.status, KST_RESTART);
    EXPECT_EQ(out.message, "Restart file butane.rst writen");
    EXPECT_TRUE(exists(dir_ + "\\butane.rst"));
    EXPECT_TRUE(exists(dir_ + "\\butane.tmp"));
    EXPECT_EQ(FindWindowA("#32770", "KQFX Running"), nullptr);
}

TEST_F(SearchProgressGui, StopQuitRunsTheSecondCycle)
{
    Clicker c;
    const KqfxOutcome out = run_clicking(100, c);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(out.status, KST_STOP);
    EXPECT_TRUE(exists(dir_ + "\\butane2.vrx"));
    EXPECT_EQ(FindWindowA("#32770", "KQFX Running"), nullptr);
}

} // namespace
