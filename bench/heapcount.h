// The heap counters of the benchmark program: its operator new and delete
// (defined in rings_bench.cpp, one replacement for the whole program) keep
// the bytes in use, their peak and the number of operator new calls.
#pragma once

#include <atomic>

extern std::atomic<long long> heap_now, heap_peak, heap_news;
