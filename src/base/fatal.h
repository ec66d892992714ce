// The one way the program ends on a failure it cannot recover from (an
// allocation that fails, a work list that overflows): the message box, the
// log line, the current structure saved to voran.bak, exit code EXIT_FAILURE.
#pragma once

// Shows message (captioned caption) when message is non-null, writes logline
// to the log when it is non-null, runs the backup hook, and exits.
[[noreturn]] void fatal_exit(const char* message, const char* caption, const char* logline);

// The routine that saves the current structure before a fatal exit (the
// native writer's backup, installed by the file layer at start-up). Null
// means no backup.
void set_fatal_backup(void (*save)());

// Saves the current structure through the same routine (voran.bak) without
// ending anything: a long calculation keeps its latest structure there, so
// an interrupted run leaves it. Nothing when no routine is installed.
void save_backup();
