// Command-line driver of the exchange-format readers and writers for the
// scripts that compare them with other chemistry programs: dumps what a file
// reads as, and writes files back out.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "build/perceive.h"
#include "base/filestate.h"
#include "base/fileformats.h"
#include "base/linereader.h"
#include "formats/pdb.h"
#include "formats/qfx_types.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace {

void set_input(const char* path)
{
    std::snprintf(indir, sizeof indir, "%s", "");
    std::snprintf(inname, sizeof inname, "%s", path);
}

void set_output(const char* path, int append)
{
    std::snprintf(outdir, sizeof outdir, "%s", "");
    std::snprintf(outname, sizeof outname, "%s", path);
    set_append_flag(append);
}

int count_records(const char* path)
{
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return 0;
    static char line[LINE_MAX_CHARS + 1];
    int n = 0;
    while (read_line(f, line))
        if (std::strncmp(line, "$$$$", 4) == 0)
            ++n;
    std::fclose(f);
    return n;
}

void dump_bonds()
{
    std::vector<std::tuple<int, int, int>> bonds;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] > i)
                bonds.emplace_back(i, atoms[i].iat[k], atoms[i].bo[k]);
    std::sort(bonds.begin(), bonds.end());
    for (auto& [a, b, o] : bonds)
        std::printf("B %d %d %d\n", a, b, o);
}

void dump_structure(int rec)
{
    std::printf("REC %d %d\n", rec, natom);
    for (int i = 1; i <= natom; ++i)
        std::printf("A %d %d\n", atoms[i].atnum, static_cast<int>(atoms[i].fcharge));
    dump_bonds();
}

void report_messages()
{
    for (const auto& s : headless::shown())
        if (s.kind == "error")
            std::fprintf(stderr, "message: %s | %s\n", s.caption.c_str(), s.text.c_str());
    headless::clear();
}

int usage()
{
    std::fprintf(stderr,
                 "usage: vx_format_tool dump-sdf FILE | roundtrip-sdf IN OUT | dump-pdb FILE |\n"
                 "       roundtrip-pdb IN OUT | perceive-sdf FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    testqfx::load();
    std::string cmd = argv[1];
    if (cmd == "dump-sdf" || cmd == "roundtrip-sdf" || cmd == "perceive-sdf") {
        int n = std::max(1, count_records(argv[2]));
        if (cmd == "roundtrip-sdf") {
            if (argc < 4)
                return usage();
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
            set_output(argv[3], 0);
            write_pdb();
            return 0;
        }
        std::printf("ATOMS %d RESIDUES %d\n", natom, reslist.count);
        for (int i = 1; i <= natom; ++i) {
            int rt = atoms[i].restype;
            std::printf("A %d %d %s\n", i, atoms[i].atnum, rt >= 1 && rt <= NRESNAMES ? resnames[rt] : "-");
        }
        dump_bonds();
        return 0;
    }
    return usage();
}
