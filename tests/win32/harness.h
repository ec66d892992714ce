// GUI test harness for the program under Wine: starts voranex.exe, finds
// its windows by class and caption, sends commands and input, reads window
// texts, dismisses message boxes and takes screenshots to check pixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gui {

// A host path as the program sees it under Wine (the host root is drive Z:).
std::string host_to_windows(const std::string& path);

// A test data file below tests/data, as a host path and as the program sees it.
std::string data_path(const std::string& rel);
std::string data_file(const std::string& rel);

// Path of voranex.exe (VORANEX_EXE) and the screenshot folder (VORANEX_SHOTS).
std::string program_path();
std::string shots_dir();

// A fresh empty working directory for one test.
std::string make_work_dir(const std::string& name);

struct Program {
    PROCESS_INFORMATION pi{};
    DWORD pid = 0;
};

// Starts the program with the command-line tail args in workdir.
bool start_program(Program& p, const std::string& args, const std::string& workdir);
// Starts the program as start_program does and waits up to 30 s for its
// main window; nullptr when it did not start or show one.
HWND start_main(Program& p, const std::string& args, const std::string& workdir);
// Waits for the process to end; returns its exit code or STILL_ACTIVE on time-out.
DWORD wait_exit(Program& p, DWORD ms);
void kill_program(Program& p);

// First visible top-level window of the process with the class (and, when
// given, the caption), waiting up to ms milliseconds. nullptr when none.
HWND find_window(DWORD pid, const char* cls, const char* caption, DWORD ms);
// Child window of a class.
HWND find_child(HWND parent, const char* cls);

std::string window_text(HWND w);
std::string class_name(HWND w);
// The message of a box: its first static control with text (the icon is a
// static control without text), waiting up to ms for the box to fill it.
std::string box_message(HWND box, DWORD ms = 3000);

// Sends a menu or accelerator command to a window.
void send_command(HWND w, int id);
// Mouse and keyboard input as messages to a window, client coordinates.
void click(HWND w, int x, int y, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP, WPARAM keys = 0);
void key(HWND w, int vk);

// Closes every message box (a dialog of class #32770 that disables its owner
// or has none; modeless palettes are left alone) that appears while it
// runs, recording the caption and text of each.
class BoxCloser {
public:
    explicit BoxCloser(DWORD pid = 0);   // 0 = boxes of any process
    // Leaves alone the dialogs with this caption: the test drives them itself.
    BoxCloser(DWORD pid, std::string leave_caption);
    ~BoxCloser();
    std::vector<std::string> captions();
    std::vector<std::string> texts();

private:
    static DWORD WINAPI run(void* self);
    DWORD pid_;
    std::string leave_;
    std::vector<HWND> modeless_;   // palettes up when the closer started
    HANDLE thread_ = nullptr;
    volatile LONG stop_ = 0;
    CRITICAL_SECTION lock_;
    std::vector<std::string> captions_, texts_;
};

// A screen capture (24-bit RGB, top row first).
struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool ok() const { return w > 0 && h > 0; }
    COLORREF at(int x, int y) const;
    // Pixels in the screen rectangle r whose colour lies within tol of c in every channel.
    int count(const RECT& r, COLORREF c, int tol) const;
};

// Captures the whole screen and writes it as a BMP into shots_dir()/name.bmp.
Shot screenshot(const std::string& name);

// Polls until pred() holds or ms milliseconds pass.
template <class Pred>
bool wait_for(Pred pred, DWORD ms)
{
    DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(50);
    }
    return true;
}

// The whole file as bytes; "" when it cannot be read.
std::string read_file(const std::string& path);
// The same with Windows line ends read as plain ones.
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);

// A dialog control's text, set or read, and a button pressed as a click would.
std::string item_text(HWND dlg, int id);
void set_item(HWND dlg, int id, const char* text);
void press(HWND dlg, int id);

// The program's settings in the registry (HKCU\Software\Tarnwick\voranex\key).
void put_dword(const char* key, const char* name, DWORD v);
bool get_dword(const char* key, const char* name, DWORD* v);

// The visible name field of a common file dialog, nullptr when none.
HWND file_name_edit(HWND dlg);
// Waits for the program's file dialog with this caption, types the path and
// presses OK; true when the dialog closed.
bool fill_file_dialog(DWORD pid, const char* caption, const std::string& path);

} // namespace gui
