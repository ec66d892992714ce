// Fuzz target of the schakal reader, with a write of what was read.
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/coordfiles.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("schakal", data, size, read_schakal, write_schakal, FMT_SCHAKAL, true);
}
