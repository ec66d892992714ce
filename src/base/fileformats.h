// The append answer of the file-exists question, and the structure-file
// format codes with it (declared with the file state).
#pragma once

#include "base/filestate.h"

// 1 when the user answered Append to the file-exists question for the
// current output file, else 0.
int get_append_flag();
// Sets the append answer: 1 for an argument of 1, 0 for anything else.
void set_append_flag(int on);
