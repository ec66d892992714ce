// Fuzz target of the MDL/SD reader, with a write of what was read.
#include "fuzz/fuzz_common.h"
#include "formats/sdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("sdf", data, size, read_sdf, write_sdf, 0, true);
}
