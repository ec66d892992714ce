// Fuzz target of the turbomole reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/coordfiles.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("turbomole", data, size, read_turbomole, write_turbomole, FMT_TURBOMOLE, true);
}
