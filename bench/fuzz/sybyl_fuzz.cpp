// Fuzz target of the sybyl reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/mol2.h"

static int rd_sybyl(int, int merge) { int s = 0; return read_sybyl(merge, &s); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("sybyl", data, size, rd_sybyl, write_sybyl, 0, true);
}
