// Headless Yes/No question: recorded like the other boxes and answered from
// the test's script (Yes when the script is empty).
#include "platform/headless.h"
#include "ui/msgbox.h"

int ask_yes_no(const char* text, const char* caption)
{
    headless::shown().push_back({"question", text ? text : "", caption ? caption : ""});
    return headless::next_answer() == 0 ? 0 : 1;
}

// Scripted 2 Save, 1 Don't Save (also when the script is empty), 0 Cancel.
int ask_save_changes(const char* text, const char* caption)
{
    headless::shown().push_back({"question", text ? text : "", caption ? caption : ""});
    const int a = headless::next_answer();
    return a == 2 ? SAVE_YES : a == 0 ? SAVE_CANCEL : SAVE_DONT;
}

int ask_ok_cancel(const char* text, const char* caption)
{
    headless::shown().push_back({"question", text ? text : "", caption ? caption : ""});
    return headless::next_answer() == 0 ? 0 : 1;
}
