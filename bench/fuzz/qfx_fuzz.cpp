// Fuzz target of the QFX card reader: read, check, write, read back.
#include "fuzz/card_fuzz_common.h"

#include "formats/qfxcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return cardfuzz::run(
        data, size, [](FILE* f, int n, int merge) { return read_qfx_stream(f, n, merge); },
        [] { return qfx_writable(); }, [](FILE* f) { write_qfx_stream(f, 1); });
}
