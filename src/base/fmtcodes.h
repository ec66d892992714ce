// Every structure-file format code (FMT_*, one enum, declared with the file
// state) and the append answer, for the Open and Save dialogs and the
// dispatch.
#pragma once

#include "base/filestate.h"
#include "base/fileformats.h"
