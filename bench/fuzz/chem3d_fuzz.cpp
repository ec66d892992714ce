// Fuzz target of the chem3d reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/tinker.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("chem3d", data, size, read_chem3d, write_chem3d, 0, true);
}
