// Threads for the non-bonded pair sums and the reciprocal Ewald sum. Off
// (one thread) unless set_pair_threads asks for more; a run with threads
// gives the one-thread results up to the order in which the partial sums
// are added.
#pragma once

#include <functional>

// Threads the pair loops may use: n <= 1 one thread (the calling one),
// otherwise at most n (capped at 64). The workers are made on first use and
// kept for the program's life.
void set_pair_threads(int n);
int pair_threads();

// Calls body(part) for part = 0 .. nparts - 1, spread over the threads set,
// the calling thread taking its share; returns when every part is done.
// Parts must not depend on each other; nothing here is reentrant (a body
// that calls run_parts runs its parts on its own thread).
void run_parts(int nparts, const std::function<void(int)>& body);
