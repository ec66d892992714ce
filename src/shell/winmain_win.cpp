// Process entry of the product.
#include <windows.h>

#include "shell/startup_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdline, int show)
{
    return run_program(instance, previous, cmdline, show);
}
