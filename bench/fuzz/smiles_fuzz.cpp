// Fuzz target of the SMILES reader (parse, atoms, embedding), with a write
// of what was read.
#include "fuzz/fuzz_common.h"
#include "formats/smiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzcommon::read_then_write("smiles", data, size, read_smiles, write_smiles, 0, true);
}
