// Stopping long computations: the abort flag that Escape sets, and the busy
// mark of a running job. A job polls for Escape and mouse clicks between its
// steps (poll_abort, window code); while it runs, edits that would change the
// atom table under it are refused.
#pragma once

extern int abortflag;   // 1 when the user asked the running computation to stop

// 0 or 1 sets the flag; any other value is ignored.
void set_abort_flag(int value);
int get_abort_flag();

// Marks a computation as running; nests. end_job undoes one begin_job.
void begin_job();
void end_job();
// True while a computation is running (edits of the atom table are refused).
bool job_running();

// Scoped busy mark for a computation.
struct JobScope {
    JobScope() { begin_job(); }
    ~JobScope() { end_job(); }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
};

// Polls for Escape and dispatches at most one pending mouse-button message
// (window code; the headless build answers from its script). Sets *key to 27
// when Escape was pressed since the last poll, else 0. Returns the dispatch
// result, 0 when nothing was pending.
long poll_abort(char* key);
