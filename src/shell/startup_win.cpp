// Process start: window classes, main window, the file named on the command
// line, and the message loop.
#include "shell/startup_win.h"

#include <shellapi.h>

#include <cstdio>

#include "files/dispatch.h"
#include "base/filestate.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "shell/outwin.h"
#include "shell/mainwin_win.h"
#include "ui/msgbox.h"
#include "shell/program.h"

int run_program(HINSTANCE instance, HINSTANCE previous, const char* cmdline, int show)
{
    hinst = instance;
    if (previous == nullptr && register_classes() == -1) {
        char text[129];
        if (LoadStringA(instance, 1, text, sizeof text) <= 0)
            lstrcpynA(text, "Error registering window class", sizeof text);
        show_error(text, "ERROR");
        return -1;
    }
    if (!create_main_window(instance, show)) {
        show_error("Error in Open Display", "ERROR");
        return 1;   // a failed start must not look like a clean exit
    }
    HACCEL accel = LoadAcceleratorsA(instance, "VRXWIN");
    DragAcceptFiles(hwnd_main, TRUE);

    command_line_file_name(cmdline != nullptr ? cmdline : "", inname, sizeof inname);
    if (inname[0] != '\0') {
        char path[sizeof inname];
        std::snprintf(path, sizeof path, "%s", inname);
        if (open_named_file(path) == 1) {
            dirty |= REDRAW_ALL;
            redraw_view();
            update_status_bar();
        }
    }

    int code = run_message_loop(accel);
    UnregisterClassA("VRX9", instance);
    return code;
}
