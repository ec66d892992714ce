// Command-line driver of the SMILES reader, embedding and writer for the
// scripts that compare them with RDKit: reads every line of a SMILES file,
// writes each structure as an SD record and its canonical SMILES, checks
// that the canonical string does not depend on the atom numbering, and
// times the three steps.
//
//   vx_smiles_tool DATA_DIR IN.smi OUT.sdf OUT.smi [PERMUTATIONS]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/linereader.h"
#include "build/embed3d.h"
#include "build/stereo.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/sdf.h"
#include "formats/smiles.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

// Processor time of the process, s: the machine may be shared.
double cpu_now() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The atoms in a new order: atom k of the result is atom perm[k] (1-based).
void renumber(const std::vector<int>& perm)
{
    // perm leads from new number to old, but the neighbour lists hold old numbers and need the way
    // back. With perm 3, 1, 2 for atoms 1 to 3, inv[3] = 1, inv[1] = 2 and inv[2] = 3, so a
    // neighbour entry 2 becomes 3.
    std::vector<int> inv(static_cast<size_t>(natom) + 1, 0);
    for (int k = 1; k <= natom; ++k)
        inv[static_cast<size_t>(perm[static_cast<size_t>(k)])] = k;
    // The copy is needed because the loop overwrites records that later atoms still have to be
    // taken from. Entry 0 is copied too, which keeps the numbering 1-based.
    std::vector<Atom> old(atoms.begin(), atoms.begin() + natom + 1);
    for (int k = 1; k <= natom; ++k) {
        atoms[k] = old[static_cast<size_t>(perm[static_cast<size_t>(k)])];
        // A 0 marks a free slot and stays 0; the slots keep their order, only the numbers in them
        // change.
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[k].iat[s] > 0)
                atoms[k].iat[s] = inv[static_cast<size_t>(atoms[k].iat[s])];
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s DATA_DIR IN.smi OUT.sdf OUT.smi [PERMUTATIONS]\n", argv[0]);
        return 2;
    }
    const int nperm = argc > 5 ? std::atoi(argv[5]) : 0;
    std::snprintf(progdir, sizeof progdir, "%s", argv[1]);
    ffchoice.ffparm = FF_QFX;
    show_status(load_ff_params(FF_QFX));
    // A negative PERMUTATIONS selects this shorter mode: strings go to standard output and neither
    // output file is opened. A line that fails to parse prints its error text in its place.
    if (nperm < 0) {
        // Canonical strings of the lines made into atoms without coordinates.
        FILE* in = std::fopen(argv[2], "r");
        static char text[LINE_MAX_CHARS + 1];
        while (in != nullptr && read_line(in, text)) {
            empty_structure_tables();
            SmilesMol m;
            std::string err;
            if (!parse_smiles_line(text, m, err)) {
                std::printf("%s\n", err.c_str());
                continue;
            }
            make_smiles_atoms(m, 0);
            std::printf("%s\n", canonical_smiles().c_str());
        }
        return 0;
    }
    FILE* sdf = std::fopen(argv[3], "wb");
    FILE* can = std::fopen(argv[4], "w");
    if (sdf == nullptr || can == nullptr)
        return 1;
    const std::string part = std::string(argv[3]) + ".part";
    FILE* in = std::fopen(argv[2], "r");
    if (in == nullptr)
        return 1;
    static char line[LINE_MAX_CHARS + 1];
    int lines = 0;
    // The lines are counted first because read_smiles takes a line number, not an open stream.
    while (read_line(in, line))
        ++lines;
    std::fclose(in);

    double t_read = 0, t_write = 0, t_sdf = 0;
    int refused = 0, embed_failed = 0, stereo_wrong = 0, perm_differ = 0;
    double worst_bond = 0.0, worst_angle = 0.0;
    long nb = 0, nb_in = 0, na = 0, na_in = 0;
    // The fixed seed makes repeated runs of one build draw the same renumberings, so a reported
    // difference can be reproduced.
    std::mt19937 rng(12345);
    for (int n = 1; n <= lines; ++n) {
        // Both resets come before each read, so that atoms and messages of the line before cannot
        // be taken for this one's.
        empty_structure_tables();
        headless::clear();
        std::snprintf(indir, sizeof indir, "%s", "");
        std::snprintf(inname, sizeof inname, "%s", argv[2]);
        double t0 = cpu_now();
        const int ok = read_smiles(n, 0);
        double t1 = cpu_now();
        t_read += t1 - t0;
        // The blank line keeps line n of OUT.smi level with line n of the input. OUT.sdf gets no
        // record for a refused line.
        if (ok != 1) {
            ++refused;
            std::printf("line %d refused: %s\n", n, headless::last("error").text.c_str());
            std::fprintf(can, "\n");
            continue;
        }
        stereo_wrong += embed_report.stereo_wrong;
        worst_bond = std::max(worst_bond, embed_report.worst_bond);
        worst_angle = std::max(worst_angle, embed_report.worst_angle);
        nb += embed_report.bonds;
        nb_in += embed_report.bonds_within;
        na += embed_report.angles;
        na_in += embed_report.angles_within;
        // embed_failed counts lines while stereo_wrong adds up the reported numbers: a line with 2
        // wrong adds 1 to the first and 2 to the second. Such a line is still written and
        // renumbered below.
        if (embed_report.stereo_wrong > 0 || embed_report.worst_bound >= 0.3) {
            ++embed_failed;
            std::printf("line %d embedding: %d stereo wrong, worst bound %.3f\n", n, embed_report.stereo_wrong,
                        embed_report.worst_bound);
        }
        t0 = cpu_now();
        // Taken before any renumbering, this string is the reference for the comparisons further
        // down.
        const std::string s = canonical_smiles();
        t1 = cpu_now();
        t_write += t1 - t0;
        std::fprintf(can, "%s\n", s.c_str());
        // Each record written alone and added to the output: appending
        // through the writer would copy the whole file every time.
        std::snprintf(outdir, sizeof outdir, "%s", "");
        std::snprintf(outname, sizeof outname, "%s", part.c_str());
        // With appending off the part file holds this record alone; otherwise the copy below would
        // add earlier records to OUT.sdf again.
        set_append_flag(0);
        char t[16];
        // The title carries the input line number, which a record's position in OUT.sdf no longer
        // gives once a line has been refused.
        std::snprintf(t, sizeof t, "%d", n);
        std::snprintf(title, sizeof title, "%s", t);
        t0 = cpu_now();
        write_sdf();
        if (FILE* rec = std::fopen(part.c_str(), "rb")) {
            char buf[1 << 14];
            // Only the bytes actually read are written, so a short last block is copied exactly:
            // 40,000 bytes go as 16,384, 16,384 and 7,232.
            for (size_t got; (got = std::fread(buf, 1, sizeof buf, rec)) > 0;)
                std::fwrite(buf, 1, got, sdf);
            std::fclose(rec);
        }
        t_sdf += cpu_now() - t0;
        // The renumberings build on one another, each shuffling the order left by the last, and
        // all are compared with s. The loop stops at the first difference, so a line adds at most
        // 1 to perm_differ. It runs after write_sdf, so the record keeps the order as read.
        for (int p = 0; p < nperm; ++p) {
            std::vector<int> perm(static_cast<size_t>(natom) + 1);
            for (int k = 0; k <= natom; ++k)
                perm[static_cast<size_t>(k)] = k;
            // The shuffle starts at index 1 because atoms are numbered from 1; entry 0 must stay
            // out of it.
            std::shuffle(perm.begin() + 1, perm.end(), rng);
            renumber(perm);
            const std::string s2 = canonical_smiles();
            if (s2 != s) {
                ++perm_differ;
                std::printf("line %d renumbering %d: %s != %s\n", n, p + 1, s2.c_str(), s.c_str());
                break;
            }
        }
    }
    std::fclose(can);
    std::fclose(sdf);
    std::remove(part.c_str());
    std::printf("lines %d refused %d embeddings-not-clean %d stereo-wrong %d worst-bond-dev %.4f "
                "renumberings-differing %d\n",
                lines, refused, embed_failed, stereo_wrong, worst_bond, perm_differ);
    std::printf("bonds within 0.1 A of reference %ld of %ld; angles within 10 degrees of ideal %ld of %ld; "
                "worst angle deviation %.1f degrees\n", nb_in, nb, na_in, na, worst_angle);
    std::printf("processor seconds: read+embed %.3f canonical-write %.3f sdf-write %.3f\n", t_read, t_write, t_sdf);
    // The status is 0 even when lines were refused or strings differed, so a calling script has to
    // look at the printed totals.
    return 0;
}
