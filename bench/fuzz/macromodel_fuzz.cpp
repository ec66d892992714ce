// Fuzz target of the MacroModel reader: read, check, and when every atom
// has at most six neighbours (all a line can list) write and read back.
#include "fuzz/card_fuzz_common.h"

#include "formats/macromodel.h"

namespace {

bool six_at_most()
{
    for (int i = 1; i <= natom; ++i) {
        int n = 0;
        for (int s = 0; s < MAXIAT; ++s)
            n += atoms[i].iat[s] > 0;
        if (n > 6)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return cardfuzz::run(
        data, size, [](FILE* f, int n, int merge) { return read_macromodel_stream(f, n, merge); }, six_at_most,
        [](FILE* f) { write_macromodel_stream(f); });
}
