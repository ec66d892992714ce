// Message boxes of the product, and the process command line.
#include <windows.h>

#include "shell/mainwin_win.h"
#include "ui/msgbox.h"
#include "shell/program.h"

// Wraps the Windows message boxes so that callers get plain numbers or SAVE_ values instead of
// button ids, and hands out the command line and program path. The notices have no owner window,
// while the questions belong to the main window and block it until answered.
void show_error(const char* text, const char* caption)
{
    MessageBoxA(nullptr, message_text(text).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

void show_info(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

int ask_erase(const char* text)
{
    return MessageBoxA(hwnd_main, text, "Erase", MB_YESNO) == IDNO ? 0 : 1;
}

int ask_yes_no(const char* text, const char* caption)
{
    return MessageBoxA(hwnd_main, text, caption, MB_YESNO) == IDYES ? 1 : 0;
}

int ask_ok_cancel(const char* text, const char* caption)
{
    return MessageBoxA(hwnd_main, text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK ? 1 : 0;
}

int ask_save_changes(const char* text, const char* caption)
{
    switch (MessageBoxA(hwnd_main, text, caption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SAVE_YES;
    case IDNO: return SAVE_DONT;
    // Cancel, Esc and a box that could not be shown all end here, so none of them counts as an
    // answer to discard changes.
    default: return SAVE_CANCEL;
    }
}

const char* process_command_line() { return GetCommandLineA(); }

const char* process_module_path()
{
    static char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short; an empty string is returned rather than a
    // partial path.
    if (n == 0 || n >= MAX_PATH)
        path[0] = '\0';
    return path;
}
