// Helpers for the GUI tests that run the program's window code inside the
// test process: the main window opened and closed as start-up and exit do,
// the message pump, the display reset, and frames read back from OpenGL.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace gui {

// Dispatches every message waiting in this thread's queue.
void pump();

// True while this process has a live main window.
bool main_window_open();

// Opens the main window in this process as start-up does, in a fresh working
// directory named work_name: the window classes (registered once per
// process), no Output window yet, then the queue pumped. A main window
// already open is kept. Failures are gtest fatal failures, so callers with
// more to do afterwards wrap it in ASSERT_NO_FATAL_FAILURE.
void open_main_window(const char* work_name);

// Undoes open_main_window so that a later suite can start the window code
// afresh: the GL context, the Output and main windows, the classes, the log
// file and the structure tables. False, doing nothing, when no main window
// was made.
bool close_main_window();

// Makes the main window's rendering context current on this thread.
void use_main_context();

// The display settings as the program starts: stick style, mono, bond
// labels only, nothing highlighted, no wheel zoom, the usual fit margin.
void reset_display();

// Draws the whole scene again, lets the window paint and captures the
// screen as shots_dir()/name.bmp.
void show_and_shoot(const std::string& name);

// One frame as OpenGL reads it back.
struct Frame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;   // bottom row first, as GL reads
    const unsigned char* at(int x, int y) const { return &rgb[3 * (y * w + x)]; }
};

// Draws one frame into the back buffer and reads it, with the matrices of
// the frame left for projecting atoms.
Frame draw_and_read();

// The hue class of a pixel: the colour index it is a shade of, -1 for the
// background or shadow, -2 for none of them.
int hue(const unsigned char* c);

// Window position (GL pixels, y up) where the last frame, drawn with an
// identity model-view matrix, shows a model point.
void project_on_frame(double x, double y, double z, double* wx, double* wy);
int count_hue(const Frame& f, int colour);

// Pixels of a frame that are a shade of some colour (not background or shadow).
int count_drawn(const Frame& f);

// True when the main menu item with this command id is greyed.
bool menu_greyed(int id);

// Opens the main window in the fresh working directory work_name (a window
// left open by another suite is closed first) with the shipped QFX file
// loaded from the program directory, as a chemist's session starts.
void open_main_window_with_qfx(const char* work_name);

// Runs a menu command of the main window while a second thread deals with
// the window it opens (waits at most 30 s for that thread).
void command_with(int id, std::function<void()> drive);

// Runs act on this thread while a second thread deals with the windows it
// opens (waits at most 30 s for that thread).
void act_with(const std::function<void()>& act, std::function<void()> drive);

// A dialog button clicked and handled before the call returns.
void click_now(HWND dlg, int id);

} // namespace gui
