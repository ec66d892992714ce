// Headless definitions of the message boxes, Output window, status bar and
// caption routines: they record instead of drawing.
#include <deque>

#include "platform/headless.h"
#include "ui/msgbox.h"
#include "shell/outwin.h"
#include "shell/program.h"

namespace headless {
namespace {
// Collects everything the program shows in one ordered list and hands out scripted answers from a
// queue. Message boxes, progress lines, status bar and caption each append a record whose kind
// tells them apart, and count and last search the list by that kind. Questions append their record
// first and then take an answer, so the list shows what was asked even when the script has run
// out.
std::vector<Shown> g_shown;
std::deque<int> g_answers;
std::string g_cmdline = "voranex.exe";
} // namespace

std::vector<Shown>& shown() { return g_shown; }

// The command line survives this; it changes through set_command_line alone.
void clear()
{
    g_shown.clear();
    g_answers.clear();
}

// Replaces answers still waiting instead of adding to them.
void script_answers(const std::vector<int>& answers) { g_answers.assign(answers.begin(), answers.end()); }

int next_answer()
{
    // After a script of {0, 2}, the calls return 0, 2, and then 1 each time.
    if (g_answers.empty())
        return 1;
    int a = g_answers.front();
    g_answers.pop_front();
    return a;
}

void set_command_line(const std::string& cmdline) { g_cmdline = cmdline; }
const std::string& command_line() { return g_cmdline; }

int count(const std::string& kind)
{
    int n = 0;
    for (const Shown& s : g_shown)
        n += (s.kind == kind);
    return n;
}

Shown last(const std::string& kind)
{
    // Searching from the back finds the newest record of the kind first.
    for (auto it = g_shown.rbegin(); it != g_shown.rend(); ++it)
        if (it->kind == kind)
            return *it;
    return {};
}

} // namespace headless

void show_error(const char* text, const char* caption)
{
    // Error text passes through message_text before it is recorded, whereas show_info stores its
    // text as given.
    headless::g_shown.push_back({"error", message_text(text), caption ? caption : ""});
}

void show_info(const char* text, const char* caption)
{
    headless::g_shown.push_back({"info", text ? text : "", caption ? caption : ""});
}

int ask_erase(const char* text)
{
    headless::g_shown.push_back({"question", text ? text : "", "Erase"});
    // Any answer but 0 counts as yes, so an empty script agrees to the erase.
    return headless::next_answer() == 0 ? 0 : 1;
}

void print_progress(int step, double value, double energy)
{
    ProgressLine p = next_progress_line(step, value, energy);
    // When the line calls for a refresh, that record with the new header precedes the progress
    // record, whose caption holds the line number.
    if (p.refresh)
        headless::g_shown.push_back({"refresh", p.header, ""});
    headless::g_shown.push_back({"progress", p.text, std::to_string(p.line)});
}

void refresh_output_window() { headless::g_shown.push_back({"refresh", "", ""}); }

void repaint_output_window() { headless::g_shown.push_back({"repaint", "", ""}); }

void update_status_bar()
{
    char buf[512];
    format_status_bar(buf, sizeof buf);
    headless::g_shown.push_back({"status", buf, ""});
}

void update_title()
{
    char buf[256];
    format_title(buf, sizeof buf);
    headless::g_shown.push_back({"title", buf, ""});
}

// The pointer is into the stored string and lasts until the command line is set again.
const char* process_command_line() { return headless::g_cmdline.c_str(); }
const char* process_module_path() { return ""; }
