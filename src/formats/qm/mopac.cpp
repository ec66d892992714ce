// MOPAC input writer.
#include "formats/qm/mopac.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/typing.h"
#include "formats/qm/qmset.h"
#include "formats/qm/qmsetup.h"
#include "formats/zmatrix.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {

// element_symbol counts from zero, so atomic number 1 asks for index 0; an atom without a positive
// number is written as "XX".
const char* symbol_of(int i) { return atoms[i].atnum > 0 ? element_symbol(atoms[i].atnum - 1) : "XX"; }

void write_cartesian(FILE* f)
{
    // The 99 in the first reference column of line one is what read_geometry looks for on a
    // ten-field line; without it the block would be read back as a Z-matrix.
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f,
                     i == 1 ? "%2s %12.6f  1 %12.6f  1 %12.6f  1  99  0  0\n"
                            : "%2s %12.6f  1 %12.6f  1 %12.6f  1   0  0  0\n",
                     symbol_of(i), atoms[i].x, atoms[i].y, atoms[i].z);
}

void write_zmatrix_lines(FILE* f)
{
    std::vector<ZmatLine> lines;
    if (!build_zmatrix(lines) && natom >= 3)
        show_error("bad vector in mopac setup", "Error");
    // Z-matrix lines may come in another order than the atoms, and references count lines, not
    // atoms. If the first line places atom 5, line_of[5] is 1; 0 marks an atom with no line.
    std::vector<int> line_of(static_cast<size_t>(natom) + 1, 0);
    for (size_t k = 0; k < lines.size(); ++k)
        line_of[static_cast<size_t>(lines[k].atom)] = static_cast<int>(k) + 1;
    auto L = [&](int atom) { return atom >= 1 && atom <= natom ? line_of[static_cast<size_t>(atom)] : 0; };
    for (size_t k = 0; k < lines.size(); ++k) {
        const ZmatLine& l = lines[k];
        // The first line has no references, the second only a bond, the third a bond and an angle.
        // What a line lacks is written as 0, so every line keeps ten fields.
        const bool b = k >= 1, a = k >= 2, d = k >= 3;
        std::fprintf(f, "%2s%12.6f%3d%12.6f%3d%12.6f%3d %3d %3d %3d \n", symbol_of(l.atom), b ? l.r : 0.0,
                     b ? mopset.opt_bond : 0, a ? l.a : 0.0, a ? mopset.opt_angle : 0, d ? l.d : 0.0,
                     d ? mopset.opt_dihedral : 0, b ? L(l.bond) : 0, a ? L(l.angle) : 0, d ? L(l.dihedral) : 0);
    }
}

} // namespace

int write_mopac_input()
{
    mopset.opt_bond = mopset.opt_angle = mopset.opt_dihedral = 1;
    bool lone_pairs = false;
    for (int i = 1; i <= natom && !lone_pairs; ++i)
        lone_pairs = atoms[i].type_qfx == LONE_PAIR;
    // This comes before typing and writing, so neither sees the lone pairs; the flag limits the
    // add_hydrogens call below to structures that had some.
    if (lone_pairs)
        remove_lone_pairs(1);
    show_status(type_atoms());
    int saved = 0;
    SaveFile out = open_output_file("Mopac Input");
    if (out) {
        FILE* f = out.get();
        std::fprintf(f, "%s\n%s\n\n", mopset.keywords, mopset.title);
        if (mopset.cartesians)
            write_cartesian(f);
        else
            write_zmatrix_lines(f);
        std::fputs("\n", f);
        // A failed open or commit leaves 0, yet the steps below still run, so the structure in
        // memory is restored either way.
        saved = out.commit() ? 1 : 0;
    }
    if (lone_pairs)
        show_status(add_hydrogens());
    rebuild_bond_list();
    return saved;
}

int write_mopac_batch()
{
    mopset.opt_bond = mopset.opt_angle = mopset.opt_dihedral = 1;
    // MOPAC reads the keywords of "SETUP=setup" from the file "setup" in the
    // folder of the input: without it MOPAC runs nothing. It holds the
    // keyword line the set-up's choices make (charge 0, singlet).
    build_mopac_keyword_line(0, 1);
    {
        char path[520];
        join_path(outdir, outname, path, sizeof path);
        std::string folder = path;
        const size_t cut = folder.find_last_of("/\\");
        // "dir/name" gives "dir", "/name" keeps the root "/", and a bare name gives an empty
        // folder.
        folder.resize(cut == std::string::npos ? 0 : cut == 0 ? 1 : cut);
        SaveFile setup(folder.c_str(), "setup", false, "Mopac Input");
        if (!setup)
            return 0;
        std::fprintf(setup.get(), "%s\n", mopset.keywords);
        if (!setup.commit())
            return 0;
    }
    // Only now may the full keyword line be replaced, since "setup" has been written from it.
    std::snprintf(mopset.keywords, sizeof mopset.keywords, "%s", "SETUP=setup ");
    std::snprintf(mopset.title, sizeof mopset.title, "%s", title);
    return write_mopac_input();
}
