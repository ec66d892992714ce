// Fuzz target of the PDB reader, with a write of what was read.
#include "fuzz/fuzz_common.h"
#include "formats/pdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("pdb", data, size, read_pdb, write_pdb, FMT_PDB, true);
}
