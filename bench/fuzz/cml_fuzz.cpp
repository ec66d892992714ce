// Fuzz target of the cml reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/cml.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("cml", data, size, read_cml, write_cml, FMT_CML, true);
}
