// libFuzzer target of the parameter-file and added-constants readers: any
// byte string is read as a parameter file and then as an added-constants
// file; the sanitizers watch every table write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "forcefield/ffield.h"
#include "forcefield/params/paramparse.h"
#include "forcefield/params/params.h"
#include "ui/msgbox.h"
#include "shell/program.h"

// The few shell globals the readers touch, without the rest of the shell.
FILE* outfile = nullptr;
char progdir[264] = "";

// Boxes go nowhere here; the readers must not depend on an answer.
void show_error(const char*, const char*) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers report to the standard output and the log; keep both quiet.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    outfile = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clear_parameters();
    ffterms = FFTerms{};
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr)
        return 0;
    read_parameter_stream(f, "fuzz.prm");
    std::rewind(f);
    // Upserts run over whatever the first pass stored, so both paths meet.
    read_added_constants_stream(f, "fuzz-added.prm");
    std::fclose(f);
    return 0;
}
