// Fuzz target of the MDL/SD reader, with a write of what was read.
#include "fuzz/fuzz_common.h"
#include "formats/sdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string in = fuzzcommon::scratch("sdf_in");
    static const std::string out = fuzzcommon::scratch("sdf_out");
    int n = size > 0 ? 1 + data[0] % 3 : 1;
    int merge = size > 1 ? data[1] % 2 : 0;
    fuzzcommon::prepare(in, data, size);
    substr.cur = merge ? 1 : -1;
    read_sdf(n, merge);
    fuzzcommon::check_tables();
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s", out.c_str());
    set_append_flag(0);
    write_sdf();
    return 0;
}
