// The append answer that the writers read when they open their file.
#include "base/fileformats.h"

namespace {
int append_answer = 0;   // 1 = the next write appends to the existing file
}

int get_append_flag() { return append_answer != 0 ? 1 : 0; }

void set_append_flag(int on) { append_answer = (on == 1) ? 1 : 0; }
