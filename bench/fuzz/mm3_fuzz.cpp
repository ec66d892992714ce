// Fuzz target of the MM3 card reader: read, check, write, read back. (The
// MM3 file holds one structure, so n only varies the merge set-up.)
#include "fuzz/card_fuzz_common.h"

#include "formats/mmcards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return cardfuzz::run(
        data, size, [](FILE* f, int, int merge) { return read_mm3_stream(f, merge); },
        [] { return mm3_writable(); }, [](FILE* f) { write_mm3_stream(f); }, FMT_MM3);
}
