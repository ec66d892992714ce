// Fuzz target of the csd reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/csd.h"

static int no_write() { return 0; }   // the format is read only

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("csd", data, size, read_csd, no_write, 0, true);
}
