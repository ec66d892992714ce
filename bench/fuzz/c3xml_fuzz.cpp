// Fuzz target of the c3xml reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/cml.h"

static int no_write() { return 0; }   // the format is read only

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("c3xml", data, size, read_c3xml, no_write, 0, true);
}
