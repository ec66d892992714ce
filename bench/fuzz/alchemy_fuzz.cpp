// Fuzz target of the alchemy reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/coordfiles.h"

static int rd_alchemy(int, int merge) { int s = 0; return read_alchemy(merge, &s); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("alchemy", data, size, rd_alchemy, write_alchemy, 0, true);
}
