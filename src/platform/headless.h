// The headless side of the user-interface seam, linked into the native and
// Windows unit tests: it records what the program showed and answers
// questions from a script the test sets.
#pragma once

#include <string>
#include <vector>

namespace headless {

struct Shown {
    std::string kind;      // "error", "info", "question", "progress", "status", "title", "refresh"
    std::string text;
    std::string caption;
};

// Everything shown since the last clear(), in order.
std::vector<Shown>& shown();

// Forgets what was shown and the scripted answers.
void clear();

// Answers for the next questions, in order; when the script is empty a
// question gets the default answer (1, as if the box was closed).
void script_answers(const std::vector<int>& answers);
int next_answer();

// The command line init_program sees (the program path first).
void set_command_line(const std::string& cmdline);
// The user's documents folder the system names ("" = none, the default).
void set_documents_dir(const std::string& dir);

// Number of shown records of a kind, and the last one (empty when none).
int count(const std::string& kind);
Shown last(const std::string& kind);

// Abort polling: the given 1-based poll (counted from this call) sees Escape;
// 0 = Escape is never pressed. polls_seen counts the polls since.
void script_escape_at_poll(int poll);
int polls_seen();

} // namespace headless
