// Headless Yes/No question: recorded like the other boxes and answered from
// the test's script (Yes when the script is empty).
#include "platform/headless.h"
#include "ui/msgbox.h"

int ask_yes_no(const char* text, const char* caption)
{
    headless::shown().push_back({"question", text ? text : "", caption ? caption : ""});
    return headless::next_answer() == 0 ? 0 : 1;
}

int ask_ok_cancel(const char* text, const char* caption)
{
    headless::shown().push_back({"question", text ? text : "", caption ? caption : ""});
    return headless::next_answer() == 0 ? 0 : 1;
}
