// Command-line driver of the quantum-chemistry input writers for the scripts
// that run the written files through the target programs: reads structure N
// of an SD file, sets the set-up choices given as NAME=VALUE and writes the
// input the way File > Save does (through the set-up dialog's OK).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/filestate.h"
#include "base/fileformats.h"
#include "files/dispatch.h"
#include "formats/qfx_types.h"
#include "formats/qm/qmset.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace {

// Ties a NAME from the command line to the address of a live set-up global, so storing through
// field changes that choice at once, with no copy to apply later.
struct Setting {
    const char* name;
    int* field;
};

// The gau. and gam. rows index choice with the same GAU_ constants, since gauset and gamset are
// both laid out by them.
const Setting kSettings[] = {
    {"mop.hamiltonian", &mopset.hamiltonian}, {"mop.aux", &mopset.aux},
    {"mop.ef", &mopset.ef},                   {"mop.force", &mopset.force},
    {"mop.precise", &mopset.precise},         {"mop.vectors", &mopset.vectors},
    {"mop.mozyme", &mopset.mozyme},           {"mop.cartesian", &mopset.cartesians},
    {"gau.basis", &gauset.choice[GAU_BASIS]}, {"gau.method", &gauset.choice[GAU_METHOD]},
    {"gau.opt", &gauset.choice[GAU_OPT]},     {"gau.zmat", &gauset.choice[GAU_ZMAT]},
    {"gam.method", &gamset.choice[GAU_METHOD]}, {"gam.basis", &gamset.choice[GAU_BASIS]},
    {"gam.opt", &gamset.choice[GAU_OPT]},     {"pqs.geometry", &pqsset.geometry},
    {"pqs.basis", &pqsset.basis},             {"qchem.zmat", &qchemset.use_zmatrix},
    {"qchem.basis", &qchemset.basis},         {"qchem.method", &qchemset.method},
};

const struct {
    const char* name;
    int fmt;
} kFormats[] = {{"mopac", FMT_MOPAC_INP}, {"gaussian", FMT_GAUSS_INP}, {"gamess", FMT_GAMESS_INP},
                {"hondo", FMT_HONDO},     {"adf", FMT_ADF},             {"pqs", FMT_PQS},
                {"qchem", FMT_QCHEM},     {"jaguar", FMT_JAGUAR_INP},   {"eht", FMT_EHT}};

int usage()
{
    std::fprintf(stderr, "usage: vx_qm_input_tool SDF N FORMAT OUT [NAME=VALUE ...]\n"
                         "  FORMAT: mopac gaussian gamess hondo adf pqs qchem jaguar eht\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    testqfx::load();
    int fmt = 0;
    for (const auto& f : kFormats)
        if (std::strcmp(argv[3], f.name) == 0)
            fmt = f.fmt;
    // 0 stands for "no name matched", which works only while no code in kFormats is 0.
    if (fmt == 0)
        return usage();
    for (int a = 5; a < argc; ++a) {
        const char* eq = std::strchr(argv[a], '=');
        bool known = false;
        // strncmp compares just the characters before '=', and the '\0' test then demands that the
        // table name ends there too. With "mop.e=1" five characters agree with "mop.ef", but its
        // character 5 is 'f', so the setting is refused. The order matters: a match over that
        // length proves the index lies within the name.
        for (const Setting& s : kSettings)
            if (eq != nullptr && std::strncmp(argv[a], s.name, static_cast<size_t>(eq - argv[a])) == 0 &&
                s.name[eq - argv[a]] == '\0') {
                *s.field = std::atoi(eq + 1);
                known = true;
            }
        // A misspelt name or an argument without '=' ends the run with status 2 before the SD file
        // is read, so no input gets written with a choice silently missing.
        if (!known)
            return usage();
    }
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", "");
    std::snprintf(inname, sizeof inname, "%s", argv[1]);
    if (!read_sdf(std::atoi(argv[2]), 0))
        return 1;
    rebuild_bond_list();
    std::snprintf(outdir, sizeof outdir, "%s", "");
    std::snprintf(outname, sizeof outname, "%s", argv[4]);
    set_append_flag(0);
    outfmt = fmt;
    // The answer has to be queued before write_structure_file, which asks for it while it runs; 1
    // is the dialog's OK.
    headless::script_answers({1});
    const int ok = write_structure_file();
    // Entries of kind "dialog" are skipped, leaving the other messages shown during the run for
    // stderr.
    for (const auto& m : headless::shown())
        if (m.kind != "dialog")
            std::fprintf(stderr, "%s: %s\n", m.caption.c_str(), m.text.c_str());
    return ok == 1 ? 0 : 1;
}
