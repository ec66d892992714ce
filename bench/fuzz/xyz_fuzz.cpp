// Fuzz target of the xyz reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/coordfiles.h"

static int rd_xyz(int, int merge) { return read_xyz(merge); }
static int no_write() { return 0; }   // the format is read only

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("xyz", data, size, rd_xyz, no_write, 0, true);
}
