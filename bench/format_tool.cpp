// Command-line driver of the exchange-format readers and writers for the
// scripts that compare them with other chemistry programs: dumps what a file
// reads as, and writes files back out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "build/perceive.h"
#include "base/filestate.h"
#include "base/fileformats.h"
#include "base/linereader.h"
#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/csd.h"
#include "formats/mol2.h"
#include "formats/pdb.h"
#include "formats/tinker.h"
#include "formats/zmatrix.h"
#include "formats/qfx_types.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace {

// Runs one command per process: main picks the branch from the first argument, points the global
// file names at the given paths, and lets a reader fill the global atom tables, which are then
// printed or passed to a writer. The tables are emptied before each read because readers add to
// what is there. Dumps go to standard output and error messages to standard error, so a script can
// parse the first alone. The exit status is 2 for wrong usage; read, zmat, load and convert return
// 1 when the reader reports failure.
void set_input(const char* path)
{
    std::snprintf(indir, sizeof indir, "%s", "");
    std::snprintf(inname, sizeof inname, "%s", path);
}

// With append 1 a writer adds to the file, which is how several records end up in one output; with
// 0 it replaces it.
void set_output(const char* path, int append)
{
    std::snprintf(outdir, sizeof outdir, "%s", "");
    std::snprintf(outname, sizeof outname, "%s", path);
    set_append_flag(append);
}

// Counts the lines that begin with $$$$, which end a record in an SD file. A file that cannot be
// opened and one without such a line both give 0.
int count_records(const char* path)
{
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0;
    // read_line is given no length, so the buffer must have this size.
    static char line[LINE_MAX_CHARS + 1];
    int n = 0;
    while (read_line(f, line))
        if (std::strncmp(line, "$$$$", 4) == 0)
            ++n;
    std::fclose(f);
    return n;
}

// Prints each bond once, lower atom first, by taking only partners numbered above i.
void dump_bonds()
{
    std::vector<std::tuple<int, int, int>> bonds;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] > i)
                bonds.emplace_back(i, atoms[i].iat[k], atoms[i].bo[k]);
    // Sorting by first atom, then second, makes the output independent of slot order, so two dumps
    // can be compared line by line.
    std::sort(bonds.begin(), bonds.end());
    for (auto& [a, b, o] : bonds)
        std::printf("B %d %d %d\n", a, b, o);
}

// rec is only a label here; the structure printed is the one now in the tables. Atom lines carry
// no number, their order gives it, and the cast cuts a fractional charge toward zero.
void dump_structure(int rec)
{
    std::printf("REC %d %d\n", rec, natom);
    for (int i = 1; i <= natom; ++i)
        std::printf("A %d %d\n", atoms[i].atnum, static_cast<int>(atoms[i].fcharge));
    dump_bonds();
}

// Prints only messages of kind "error", then drops all of them, so the next record or the writer
// reports just its own.
void report_messages()
{
    for (const auto& s : headless::shown())
        if (s.kind == "error")
            std::fprintf(stderr, "message: %s | %s\n", s.caption.c_str(), s.text.c_str());
    headless::clear();
}

// The readers and writers by short name; 0 / nullptr where the format has none.
struct NamedFormat {
    const char* name;
    // Returns non-zero when structure n was read.
    int (*read)(int n, int merge);
    int (*write)();
};

// These three adapt readers that take no structure number to the table's signature, so N on the
// command line has no effect for their formats.
int read_alchemy_n(int, int merge) { int s = 0; return read_alchemy(merge, &s); }
int read_sybyl_n(int, int merge) { int s = 0; return read_sybyl(merge, &s); }
int read_xyz_n(int, int merge) { return read_xyz(merge); }

const NamedFormat named_formats[] = {
    {"sdf", read_sdf, write_sdf},          {"pdb", read_pdb, write_pdb},
    {"mol2", read_mol2, write_mol2},       {"sybyl", read_sybyl_n, write_sybyl},
    {"xyz", read_xyz_n, nullptr},          {"txyz", read_tinker, write_tinker},
    {"c3d", read_chem3d, write_chem3d},    {"alc", read_alchemy_n, write_alchemy},
    {"tmol", read_turbomole, write_turbomole}, {"cml", read_cml, write_cml},
    {"c3xml", read_c3xml, nullptr},        {"schakal", read_schakal, write_schakal},
    {"csd", read_csd, nullptr},
};

// The match is exact and case-sensitive. The result points into the static table and is nullptr
// for an unknown name, which callers must test before use.
const NamedFormat* find_format(const std::string& name)
{
    for (const NamedFormat& f : named_formats)
        if (name == f.name)
            return &f;
    return nullptr;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: vx_format_tool dump-sdf FILE | roundtrip-sdf IN OUT | dump-pdb FILE |\n"
                 "       roundtrip-pdb IN OUT | perceive-sdf FILE | read FMT FILE N |\n"
                 "       convert FMT IN N OUTFMT OUT | zmat FMT FILE N | load FMT FILE N\n");
    return 2;
}

} // namespace

// A command that is unknown, or that has too few arguments for its branch, mostly falls through to
// the usage text at the end.
int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    testqfx::load();
    std::string cmd = argv[1];
    if (cmd == "dump-sdf" || cmd == "roundtrip-sdf" || cmd == "perceive-sdf") {
        // At least one pass is made, so a file with a single structure and no $$$$ line is still
        // read.
        int n = std::max(1, count_records(argv[2]));
        if (cmd == "roundtrip-sdf") {
            if (argc < 4)
                return usage();
            // Records are appended one by one below, so a file left from an earlier run would
            // otherwise keep its old records in front.
            std::remove(argv[3]);
        }
        for (int r = 1; r <= n; ++r) {
            empty_structure_tables();
            set_input(argv[2]);
            read_sdf(r, 0);
            if (cmd == "roundtrip-sdf") {
                set_output(argv[3], 1);
                write_sdf();
            } else if (cmd == "perceive-sdf") {
                // Coordinates alone: every bond is removed and found again.
                for (int i = 1; i <= natom; ++i)
                    for (int k = 0; k < MAXIAT; ++k)
                        atoms[i].iat[k] = atoms[i].bo[k] = 0;
                perceive_bonds(1, natom);
                dump_structure(r);
            } else {
                dump_structure(r);
            }
            report_messages();
        }
        return 0;
    }
    if (cmd == "dump-pdb" || cmd == "roundtrip-pdb") {
        empty_structure_tables();
        set_input(argv[2]);
        read_pdb(1, 0);
        report_messages();
        if (cmd == "roundtrip-pdb") {
            if (argc < 4)
                return usage();
            // One structure is written, so the file is replaced and needs no removal first.
            set_output(argv[3], 0);
            write_pdb();
            return 0;
        }
        std::printf("ATOMS %d RESIDUES %d\n", natom, reslist.count);
        for (int i = 1; i <= natom; ++i) {
            int rt = atoms[i].restype;
            // Residue types outside 1..NRESNAMES have no name to look up; the dash keeps the
            // number of fields the same on every line.
            std::printf("A %d %d %s\n", i, atoms[i].atnum, rt >= 1 && rt <= NRESNAMES ? resnames[rt] : "-");
        }
        dump_bonds();
        return 0;
    }
    // read FMT FILE N: dumps structure N as read; convert FMT IN N OUTFMT OUT:
    // reads structure N and writes it (appending) in another format;
    // zmat FMT IN N: the Z-matrix of structure N on standard output.
    if ((cmd == "read" || cmd == "zmat") && argc >= 5) {
        const NamedFormat* f = find_format(argv[2]);
        if (f == nullptr || f->read == nullptr)
            return usage();
        empty_structure_tables();
        set_input(argv[3]);
        int ok = f->read(std::atoi(argv[4]), 0);
        // Reported before the result is tested, so the reason for a failed read is printed before
        // the exit.
        report_messages();
        if (!ok)
            return 1;
        if (cmd == "zmat") {
            write_zmatrix(stdout);
            return 0;
        }
        dump_structure(std::atoi(argv[4]));
        for (int i = 1; i <= natom; ++i)
            std::printf("X %.6f %.6f %.6f\n", atoms[i].x, atoms[i].y, atoms[i].z);
        return 0;
    }
    // load FMT FILE N: reads structure N and says how many atoms and bonds
    // it has (the speed script times the read alone with it).
    if (cmd == "load" && argc >= 5) {
        const NamedFormat* f = find_format(argv[2]);
        if (f == nullptr || f->read == nullptr)
            return usage();
        empty_structure_tables();
        set_input(argv[3]);
        int ok = f->read(std::atoi(argv[4]), 0);
        report_messages();
        int nb = 0;
        // Each bond is counted from its lower atom only: a water with O as atom 1 and H as 2 and 3
        // gives 2 + 0 + 0 = 2.
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < MAXIAT; ++k)
                nb += atoms[i].iat[k] > i;
        std::printf("ATOMS %d BONDS %d\n", natom, nb);
        // The counts are printed even after a failed read; the exit status tells the two apart.
        return ok ? 0 : 1;
    }
    if (cmd == "convert" && argc >= 7) {
        const NamedFormat* f = find_format(argv[2]);
        const NamedFormat* g = find_format(argv[5]);
        // Both formats are checked before anything is read, so a target without a writer, such as
        // csd, leaves the output file untouched.
        if (f == nullptr || g == nullptr || f->read == nullptr || g->write == nullptr)
            return usage();
        empty_structure_tables();
        set_input(argv[3]);
        int ok = f->read(std::atoi(argv[4]), 0);
        report_messages();
        if (!ok)
            return 1;
        // An existing output file is kept and extended, unlike in roundtrip-sdf, so repeated calls
        // can gather structures in one file.
        set_output(argv[6], 1);
        ok = g->write();
        report_messages();
        return ok ? 0 : 1;
    }
    return usage();
}
