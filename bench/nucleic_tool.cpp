// Command-line driver of the nucleic-acid builder for the script that
// measures the built helices (tests/tools/nucleic_helix.py): builds one
// strand or a paired double strand from a sequence and writes its atoms as
// an XYZ file (element symbols, Angstrom; lone pairs left out).
//
//   vx_nucleic_tool DATA_DIR single|double dna|rna A|B|Z SEQUENCE OUT.xyz
#include <cstdio>
#include <cstring>
#include <string>

#include "base/filestate.h"
#include "edit/nucleic.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

const char* symbol(int z)
{
    switch (z) {
    case 1: return "H";
    case 6: return "C";
    case 7: return "N";
    case 8: return "O";
    case 15: return "P";
    default: return "X";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s DATA_DIR single|double dna|rna A|B|Z SEQUENCE OUT.xyz\n", argv[0]);
        return 2;
    }
    std::snprintf(progdir, sizeof progdir, "%s", argv[1]);
    ffchoice.ffparm = FF_QFX;
    show_status(load_ff_params(FF_QFX));
    const bool twin = std::strcmp(argv[2], "double") == 0;
    const int kind = std::strcmp(argv[3], "rna") == 0 ? 1 : 0;
    const int helix = argv[4][0] == 'A' ? HELIX_A : argv[4][0] == 'Z' ? HELIX_Z : HELIX_B;
    empty_structure_tables();
    const int ok = twin ? build_double_strand(argv[5], kind, helix) : build_single_strand(argv[5], kind, helix);
    if (!ok) {
        std::fprintf(stderr, "nothing built\n");
        return 1;
    }
    FILE* out = std::fopen(argv[6], "w");
    if (out == nullptr)
        return 1;
    // The atoms without their lone pairs.
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].atnum > 0 ? 1 : 0;
    std::fprintf(out, "%d\n%s-%s %s %s\n", n, argv[4], argv[3], argv[2], argv[5]);
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum > 0)
            std::fprintf(out, "%s %.6f %.6f %.6f\n", symbol(atoms[i].atnum), atoms[i].x, atoms[i].y, atoms[i].z);
    std::fclose(out);
    return 0;
}
