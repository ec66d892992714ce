// Fuzz target of the parameter-file and added-constants readers: any byte
// string is read as a parameter file over a small loaded set and then as an
// added-constants file. A file the reader refuses must leave the loaded
// tables byte for byte as they were and say why; every count stays within
// its table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/params/paramparse.h"
#include "forcefield/params/params.h"
#include "platform/headless.h"

namespace {

const char* const BASE = "forcefield QFX\n"
                         "atom 1 C \"CSP3 ALKANE\" 6 12.000 4 0 1 1 1\n"
                         "atom 5 H \"H EXCEPT ON N,O\" 1 1.008 1 0 5 5 5\n"
                         "bond 1 1 4.40 1.523\nbond 1 5 4.60 1.113\nangle 1 1 1 0.45 109.5\n";

// The tables a parameter file fills, as bytes.
std::string table_bytes()
{
    std::string b;
    auto add = [&](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
    add(&atomprm, sizeof atomprm);
    add(&ntypes, sizeof ntypes);
    add(&vdwprm, sizeof vdwprm);
    add(&nvdw, sizeof nvdw);
    add(&bondprm, sizeof bondprm);
    add(&angleprm, sizeof angleprm);
    add(&torsionprm, sizeof torsionprm);
    add(&ffunits, sizeof ffunits);
    add(ffname, sizeof ffname);
    return b;
}

void check_counts()
{
    if (bondprm.count < 0 || bondprm.count > MAXBONDPRM || angleprm.count < 0 || angleprm.count > MAXANGLEPRM ||
        torsionprm.count < 0 || torsionprm.count > MAXTORSIONPRM || vdwprprm.count < 0 ||
        vdwprprm.count > MAXVDWPRPRM || opbendprm.count < 0 || opbendprm.count > MAXOPBENDPRM)
        std::abort();
}

} // namespace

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
    static const std::string path = "/tmp/vx_fuzz_prm_" + std::to_string(::getpid());
    clear_parameters();
    ffterms = FFTerms{};
    FILE* base = fmemopen(const_cast<char*>(BASE), std::char_traits<char>::length(BASE), "rb");
    read_parameter_stream(base, "base.prm");
    std::fclose(base);
    headless::clear();

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::string before = table_bytes();
    Status checked;
    const bool readable = check_parameter_file(path.c_str(), checked);
    const Status read = read_parameter(path.c_str());
    if (!readable && (table_bytes() != before || read.messages().empty()))
        std::abort();   // a refused file changes nothing and says why
    check_counts();

    // Upserts run over whatever the first pass stored, so both paths meet.
    if (size > 0) {
        FILE* m = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (m != nullptr) {
            read_added_constants_stream(m, "fuzz-added.prm");
            std::fclose(m);
        }
    }
    check_counts();
    headless::clear();
    return 0;
}
