// The body of the process entry, callable from tests.
#pragma once

#include <windows.h>

// Registers the classes, opens the main window and runs the message loop.
// Returns the exit code: -1 when a class cannot be registered, 1 when the
// main window cannot be made, else the quit message's code.
int run_program(HINSTANCE instance, HINSTANCE previous, const char* cmdline, int show);
