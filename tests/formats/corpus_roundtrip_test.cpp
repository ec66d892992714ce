// Files the program writes, it reads: every structure file the readers take
// (the fixtures that seed the fuzz corpus, and the corpus itself when
// VORANEX_ROUNDTRIP_CORPUS names the build folder of a fuzz run) is written
// by every writer that has a reader and read back. The read-back structure
// has the same atoms in the same order, at the same places within what the
// format's numbers hold, and the same bonds where the format stores bonds.
// A writer may refuse a structure it cannot hold; it must then say so and
// leave no file that reads as something else.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "files/newstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "model/edit.h"
#include "support/shipped_qfx.h"
#include "formats/format_table.h"
#include "formats/format_test_util.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

using namespace fmttest;
namespace fs = std::filesystem;

namespace {

struct Shape {
    std::vector<int> atnum;
    std::vector<double> xyz;
    std::vector<std::pair<int, int>> bonds;
    std::vector<std::pair<int, int>> coordinated;   // the order-9 bonds to metals among them
};

// The structure's atoms and bonds; lone pairs (which only the QFX files
// keep) are left out and the atoms after them renumbered.
Shape shape_now()
{
    Shape s;
    std::vector<int> num(static_cast<size_t>(natom) + 1, 0);
    int n = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum == 0)
            continue;
        num[static_cast<size_t>(i)] = ++n;
        s.atnum.push_back(atoms[i].atnum);
        s.xyz.insert(s.xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    }
    for (auto& [a, b, o] : bonds_of(1, natom))
        if (num[static_cast<size_t>(a)] != 0 && num[static_cast<size_t>(b)] != 0) {
            s.bonds.emplace_back(num[static_cast<size_t>(a)], num[static_cast<size_t>(b)]);
            if (o == 9)
                s.coordinated.push_back(s.bonds.back());
        }
    return s;
}

// What each writer's file keeps. Coordinates: the largest difference its
// number format allows for coordinates below 1,000 A. Bonds: every bond
// the file stores; kAllBonds where the file has a kind for the coordinated
// bonds to metals too (the others leave them out), kPerceived where the
// reader also makes bonds of its own (PDB residues joined by distance), so
// that only the written ones are looked for; kNoBonds where the reader
// perceives the connectivity and only the atoms are compared. A PDB file
// has no kind for the coordinated bonds (its CONECT records leave them
// out), so they are not looked for there either.
enum Bonds { kNoBonds, kOrdinaryBonds, kAllBonds, kPerceived };
struct Writer {
    int fmt;
    const char* ext;
    double tol;
    Bonds bonds;
};
const Writer kWriters[] = {
    {FMT_VRX, "vrx", 1e-4, kAllBonds},          {FMT_SDF, "sdf", 1e-4, kAllBonds},
    {FMT_MDLMOL, "mol", 1e-4, kAllBonds},       {FMT_PDB, "pdb", 1e-3, kPerceived},
    {FMT_MOL2, "mol2", 1e-4, kAllBonds},        {FMT_SYBYL, "mol", 1e-4, kOrdinaryBonds},
    {FMT_ALCHEMY, "alc", 1e-4, kOrdinaryBonds}, {FMT_CHEM3D, "cc2", 1e-6, kOrdinaryBonds},
    {FMT_TINKER, "xyz", 1e-3, kOrdinaryBonds},  {FMT_CML, "cml", 1e-6, kOrdinaryBonds},
    {FMT_TURBOMOLE, "coord", 1e-7, kNoBonds},   {FMT_SCHAKAL, "dat", 1e-7, kNoBonds},
    {FMT_QFX, "qfx", 1e-5, kAllBonds},          {FMT_MM3, "mm3", 1e-5, kOrdinaryBonds},
    {FMT_MACROMODEL, "mod", 1e-6, kAllBonds},
};

// The fixtures that seed the fuzz corpus, by format.
std::vector<std::pair<fs::path, int>> seed_files()
{
    const fs::path data(VX_TEST_DATA);
    const std::pair<const char*, int> globs[] = {
        {"formats/ligands.sdf", FMT_SDF},
        {"formats/perceive_set.sdf", FMT_SDF},
        {"formats/1d4i_BEG.pdb", FMT_PDB},
        {"formats/3m11_AKI.pdb", FMT_PDB},
        {"formats/protein.pdb", FMT_PDB},
    };
    std::vector<std::pair<fs::path, int>> out;
    for (auto& [name, fmt] : globs)
        out.emplace_back(data / name, fmt);
    const std::pair<const char*, int> by_ext[] = {{".mol2", FMT_MOL2}, {".xyz", FMT_XYZ},    {".txyz", FMT_TINKER},
                                                  {".cc1", FMT_CHEM3D}, {".alc", FMT_ALCHEMY}, {".tmol", FMT_TURBOMOLE},
                                                  {".cml", FMT_CML}};
    for (const auto& e : fs::directory_iterator(data / "formats" / "obabel"))
        for (auto& [ext, fmt] : by_ext)
            if (e.path().extension() == ext)
                out.emplace_back(e.path(), fmt);
    const std::pair<const char*, int> files_ext[] = {{".vrx", FMT_VRX}, {".qfx", FMT_QFX}, {".mod", FMT_MACROMODEL}};
    for (const auto& e : fs::directory_iterator(data / "files"))
        for (auto& [ext, fmt] : files_ext)
            if (e.path().extension() == ext)
                out.emplace_back(e.path(), fmt);
    std::sort(out.begin(), out.end());
    return out;
}

// A corpus file of a fuzz run: its format and how many selector bytes its
// target takes before the file itself (the native and card targets take
// two: structure number and merge).
struct CorpusFile {
    fs::path path;
    int fmt = 0;
    int skip = 0;
    bool operator<(const CorpusFile& o) const { return path < o.path; }
};

// The corpus folders of a fuzz run (bench/fuzz/run_fuzzers.sh): every
// target whose reader makes a structure.
std::vector<CorpusFile> corpus_files(const fs::path& build)
{
    struct Dir {
        const char* dir;
        int fmt;
        int skip;
    };
    const Dir dirs[] = {
        {"fuzz_formats/corpus_pdb", FMT_PDB, 0},          {"fuzz_formats/corpus_sdf", FMT_SDF, 0},
        {"fuzz_formats/corpus_smiles", FMT_SMILES, 0},    {"fuzz_vrx/corpus", FMT_VRX, 2},
        {"fuzz_cards/corpus_qfx", FMT_QFX, 2},            {"fuzz_cards/corpus_mm3", FMT_MM3, 2},
        {"fuzz_cards/corpus_macromodel", FMT_MACROMODEL, 2}, {"fuzz_exchange/corpus_mol2", FMT_MOL2, 0},
        {"fuzz_exchange/corpus_sybyl", FMT_SYBYL, 0},     {"fuzz_exchange/corpus_xyz", FMT_XYZ, 0},
        {"fuzz_exchange/corpus_tinker", FMT_TINKER, 0},   {"fuzz_exchange/corpus_chem3d", FMT_CHEM3D, 0},
        {"fuzz_exchange/corpus_alchemy", FMT_ALCHEMY, 0}, {"fuzz_exchange/corpus_schakal", FMT_SCHAKAL, 0},
        {"fuzz_exchange/corpus_turbomole", FMT_TURBOMOLE, 0}, {"fuzz_exchange/corpus_cml", FMT_CML, 0},
        {"fuzz_exchange/corpus_c3xml", FMT_C3XML, 0},     {"fuzz_exchange/corpus_csd", FMT_CSD, 0},
        {"fuzz_table/corpus_mopac_inp", FMT_MOPAC_INP, 0}, {"fuzz_table/corpus_mopac_arc", FMT_MOPAC_ARC, 0},
        {"fuzz_table/corpus_mopac_aux", FMT_MOPAC_AUX, 0}, {"fuzz_table/corpus_mopac_out", FMT_MOPAC_OUT, 0},
        {"fuzz_table/corpus_gjf", FMT_GAUSS_INP, 0},      {"fuzz_table/corpus_gaussian", FMT_GAUSS_OUT, 0},
        {"fuzz_table/corpus_gaussian_irc", FMT_GAUSS_IRC, 0}, {"fuzz_table/corpus_fchk", FMT_GAUSS_FCHK, 0},
        {"fuzz_table/corpus_fchk_irc", FMT_GAUSS_FCHK_IRC, 0}, {"fuzz_table/corpus_gamess", FMT_GAMESS_OUT, 0},
        {"fuzz_table/corpus_hondo", FMT_HONDO, 0},        {"fuzz_table/corpus_adf", FMT_ADF, 0},
        {"fuzz_table/corpus_pqs", FMT_PQS, 0},            {"fuzz_table/corpus_qchem", FMT_QCHEM, 0},
        {"fuzz_table/corpus_jaguar_in", FMT_JAGUAR_INP, 0}, {"fuzz_table/corpus_jaguar_log", FMT_JAGUAR_LOG, 0},
        {"fuzz_table/corpus_jaguar6", FMT_JAGUAR6, 0},    {"fuzz_table/corpus_lammps_dump", FMT_LAMMPS, 0},
        {"fuzz_table/corpus_mdlmol", FMT_MDLMOL, 0},
    };
    std::vector<CorpusFile> out;
    for (const Dir& d : dirs) {
        const fs::path dir = build / d.dir;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file())
                out.push_back({e.path(), d.fmt, d.skip});
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp_bytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Tally {
    int files = 0, read = 0, written = 0, refused = 0;
    std::vector<std::string> faults;
};

// The force-field choices as the program starts: the type family that
// numeric types in a native file without an ATOMTYPES line are read in, and
// the one the native writer writes. A file read before sets them.
FFChoice start_choice;

// Reads structure 1 of path by fmt over a new structure, as File > Open
// does: the bond list rebuilt and, but for the files that carry their types,
// the atoms typed. Each corpus file is read as the first file after the
// program starts (fresh) and its written files in what that read left.
bool read_as_opened(const std::string& path, int fmt, bool fresh = false, int record = 1)
{
    if (fresh)
        ffchoice = start_choice;
    new_structure();
    set_input(path);
    infmt = fmt;
    if (read_format_record(fmt, record, 0) != 1)
        return false;
    rebuild_bond_list();
    if (fmt != FMT_VRX && fmt != FMT_PDB)
        (void)type_atoms();
    return true;
}

// Reads file by fmt; when it holds a structure, every writer's file of it
// reads back the same.
void round_trip(const fs::path& file, int fmt, Tally& t)
{
    ++t.files;
    headless::clear();
    if (!read_as_opened(file.string(), fmt, true) || natom < 1 || natom > 5000)
        return;
    const Shape want = shape_now();
    // Lone pairs alone are no structure a file of atoms holds.
    if (want.atnum.empty())
        return;
    ++t.read;
    // Coordinates too large for the fixed columns of some formats are the
    // writer's to refuse; the others must read back.
    double far = 0;
    for (double v : want.xyz)
        far = std::max(far, std::fabs(v));
    TempFile out("roundtrip");
    for (const Writer& w : kWriters) {
        // Each writer starts from the file as read.
        if (!read_as_opened(file.string(), fmt, true))
            break;
        headless::clear();
        // VORANEX_ROUNDTRIP_KEEP names a folder that keeps the written files.
        const char* keep = std::getenv("VORANEX_ROUNDTRIP_KEEP");
        const std::string path = keep != nullptr && *keep != '\0'
                                     ? (fs::path(keep) / (file.filename().string() + "." + w.ext)).string()
                                     : out.path + "." + w.ext;
        std::remove(path.c_str());
        set_output(path);
        const std::string where = file.filename().string() + " -> " + w.ext;
        if (format_entry(w.fmt)->write() != 1) {
            ++t.refused;
            if (headless::count("error") + headless::count("status") == 0)
                t.faults.push_back(where + ": refused without a word");
            continue;
        }
        ++t.written;
        headless::clear();
        if (!read_as_opened(path, w.fmt)) {
            t.faults.push_back(where + ": written but not read back: " + headless::last("error").text);
            continue;
        }
        const Shape got = shape_now();
        if (got.atnum != want.atnum) {
            std::string diff;
            for (size_t k = 0; k < std::min(got.atnum.size(), want.atnum.size()) && diff.empty(); ++k)
                if (got.atnum[k] != want.atnum[k])
                    diff = ", atom " + std::to_string(k + 1) + " element " + std::to_string(want.atnum[k]) + " -> " +
                           std::to_string(got.atnum[k]);
            t.faults.push_back(where + ": atoms " + std::to_string(want.atnum.size()) + " -> " +
                               std::to_string(got.atnum.size()) + diff);
            continue;
        }
        double worst = 0;
        for (size_t k = 0; k < want.xyz.size(); ++k)
            worst = std::max(worst, std::fabs(got.xyz[k] - want.xyz[k]));
        if (worst > w.tol * std::max(1.0, far / 100.0))
            t.faults.push_back(where + ": moved by " + std::to_string(worst) + " A");
        std::vector<std::pair<int, int>> expected = want.bonds;
        if (w.bonds == kOrdinaryBonds || w.bonds == kPerceived)
            std::erase_if(expected, [&](const std::pair<int, int>& b) {
                return std::find(want.coordinated.begin(), want.coordinated.end(), b) != want.coordinated.end();
            });
        const bool same = w.bonds == kPerceived
                              ? std::includes(got.bonds.begin(), got.bonds.end(), expected.begin(), expected.end())
                              : got.bonds == expected;
        if (w.bonds != kNoBonds && !same)
            t.faults.push_back(where + ": bonds " + std::to_string(expected.size()) + " -> " +
                               std::to_string(got.bonds.size()));
        if (keep == nullptr || *keep == '\0')
            std::remove(path.c_str());
    }
}

void report(const char* what, const Tally& t)
{
    std::printf("%s: %d files, %d read, %d written back, %d refused by a writer, %zu faults\n", what, t.files, t.read,
                t.written, t.refused, t.faults.size());
    for (size_t k = 0; k < t.faults.size(); ++k) {
        if (k < 400)
            ADD_FAILURE() << t.faults[k];
        else
            std::printf("fault: %s\n", t.faults[k].c_str());
    }
}

// With the shipped QFX parameters, as the program starts: every atom the
// readers take gets the type the native file stores.
class CorpusRoundTrip : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        vxtest::load_shipped_qfx();
        start_choice = ffchoice;
    }
};

TEST_F(CorpusRoundTrip, EveryWriterReadsBackTheSeedFiles)
{
    Tally t;
    for (auto& [file, fmt] : seed_files())
        round_trip(file, fmt, t);
    report("seed files", t);
    EXPECT_GT(t.read, 40);
    EXPECT_GT(t.written, 40 * 10);
}

// The corpus a long fuzz run leaves (bench/fuzz/run_fuzzers.sh); skipped
// when no such run is named.
TEST_F(CorpusRoundTrip, EveryWriterReadsBackTheFuzzCorpus)
{
    const char* build = std::getenv("VORANEX_ROUNDTRIP_CORPUS");
    if (build == nullptr || *build == '\0')
        GTEST_SKIP() << "VORANEX_ROUNDTRIP_CORPUS names no fuzz build folder";
    Tally t;
    // The file each input stands for (without the selector bytes), read
    // once per format: the same bytes in two runs' corpora are one file.
    std::set<std::pair<int, std::string>> seen;
    int same = 0;
    std::map<int, std::array<int, 4>> by_format;   // files, read, written back, faults
    TempFile in("corpus_in");
    for (const CorpusFile& c : corpus_files(build)) {
        std::string bytes = slurp_bytes(c.path);
        if (static_cast<int>(bytes.size()) < c.skip)
            continue;
        bytes.erase(0, static_cast<size_t>(c.skip));
        if (!seen.emplace(c.fmt, bytes).second) {
            ++same;
            continue;
        }
        fs::path file = c.path;
        if (c.skip > 0) {
            // Named as the corpus file, for the fault list.
            file = fs::path(in.path).parent_path() / c.path.filename();
            std::ofstream(file, std::ios::binary) << bytes;
        }
        const int read_before = t.read, written_before = t.written;
        const size_t faults_before = t.faults.size();
        round_trip(file, c.fmt, t);
        if (c.skip > 0)
            fs::remove(file);
        if (t.files % 1000 == 0) {
            std::printf("%d files, %d read, %zu faults\n", t.files, t.read, t.faults.size());
            std::fflush(stdout);
        }
        auto& f = by_format[c.fmt];
        ++f[0];
        f[1] += t.read - read_before;
        f[2] += t.written - written_before;
        f[3] += static_cast<int>(t.faults.size() - faults_before);
    }
    for (auto& [fmt, f] : by_format)
        std::printf("format %d: %d files, %d read, %d written back, %d faults\n", fmt, f[0], f[1], f[2], f[3]);
    std::printf("fuzz corpus: %d inputs the same as one read before\n", same);
    report("fuzz corpus", t);
    EXPECT_GT(t.read, 0);
}


// ---------------------------------------------------------------------------
// The chemistry a round trip keeps: for every molecule of the charged set
// (anions, cations, zwitterions, N-oxides, nitro groups, phosphates,
// sulfonates, salts; tests/tools/charged_set.py) and of the seed files,
// written by each writer and read back as File > Open reads it. Where the
// format table says a format keeps bond orders, every atom has the same
// bonds and the same sum of bond orders (a Kekule structure may come back
// with its double bonds on the other bonds of a ring); where it keeps formal
// charges, every atom the same charge; where it keeps both, every atom the
// same MMFF94 type. A format that keeps neither may lose them, but its
// reader may not make chemistry of its own from the loss: no bond that the
// molecule did not have, no charge it did not carry.

struct Chemistry {
    std::vector<int> atnum;
    std::vector<std::pair<int, int>> bonds;   // lower, higher
    std::vector<int> valence;                 // sum of bond orders, coordinated bonds left out
    std::vector<int> charge;                  // formal charges
    std::vector<int> mmff;                    // MMFF94 types
};

// The atoms and bonds of shape_now, coordinated bonds to metals left out
// (several formats have no kind for them; the other round trip looks at
// those), with each atom's charge, type and bond orders.
Chemistry chemistry_now()
{
    Chemistry c;
    const Shape s = shape_now();
    c.atnum = s.atnum;
    for (const auto& b : s.bonds)
        if (std::find(s.coordinated.begin(), s.coordinated.end(), b) == s.coordinated.end())
            c.bonds.push_back(b);
    std::sort(c.bonds.begin(), c.bonds.end());
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum == 0)
            continue;
        c.charge.push_back(static_cast<int>(std::lround(atoms[i].fcharge)));
        c.mmff.push_back(atoms[i].type_mmff);
        int v = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            const int j = atoms[i].iat[k];
            if (j >= 1 && j <= natom && atoms[j].atnum > 0 && atoms[i].bo[k] != 9)
                v += atoms[i].bo[k];
        }
        c.valence.push_back(v);
    }
    return c;
}

// What changed between the molecule written and the one read back, empty
// when nothing did. *fault: a change the format may not make (it keeps what
// changed, or its reader made chemistry of its own); else a loss of what the
// format does not keep.
// strict: a bond that a reader without bonds perceives where the molecule
// has none is a fault (the charged set's ions lie 2.6 A apart at least; the
// seed files hold atoms closer than that without a bond between them).
std::string chemistry_change(const Chemistry& want, const Chemistry& got, const FormatEntry& e, bool charged,
                             bool strict, bool* fault)
{
    *fault = true;
    if (got.atnum.size() != want.atnum.size())
        return "atoms " + std::to_string(want.atnum.size()) + " -> " + std::to_string(got.atnum.size());
    for (size_t k = 0; k < got.atnum.size(); ++k)
        if (got.atnum[k] != want.atnum[k])
            return "atom " + std::to_string(k + 1) + " element " + std::to_string(want.atnum[k]) + " -> " +
                   std::to_string(got.atnum[k]);
    *fault = strict || e.bond_orders;
    for (const auto& b : got.bonds)
        if (!std::binary_search(want.bonds.begin(), want.bonds.end(), b))
            return "a bond " + std::to_string(b.first) + "-" + std::to_string(b.second) + " the molecule lacks";
    *fault = true;
    for (size_t k = 0; k < got.charge.size(); ++k)
        if (got.charge[k] != 0 && got.charge[k] != want.charge[k])
            return "atom " + std::to_string(k + 1) + " charge " + std::to_string(want.charge[k]) + " -> " +
                   std::to_string(got.charge[k]);
    std::string lost;
    *fault = e.bond_orders;
    if (got.bonds != want.bonds)
        return "bonds " + std::to_string(want.bonds.size()) + " -> " + std::to_string(got.bonds.size());
    for (size_t k = 0; k < got.valence.size(); ++k)
        if (got.valence[k] != want.valence[k])
            return "atom " + std::to_string(k + 1) + " bond orders add up to " + std::to_string(want.valence[k]) +
                   " -> " + std::to_string(got.valence[k]);
    *fault = e.formal_charges;
    for (size_t k = 0; k < got.charge.size(); ++k)
        if (got.charge[k] != want.charge[k])
            return "atom " + std::to_string(k + 1) + " charge " + std::to_string(want.charge[k]) + " lost";
    // The types follow from what the file keeps: all of it, or all but the
    // charges of a molecule that has none.
    // A metal's type numbers count the metals of the structure in the order
    // the reader met them (300, 301, ...): its element, compared above, is
    // what the file keeps.
    *fault = e.bond_orders && (e.formal_charges || !charged);
    for (size_t k = 0; k < got.mmff.size(); ++k)
        if (got.mmff[k] != want.mmff[k] && !(got.mmff[k] >= METAL_TYPE && want.mmff[k] >= METAL_TYPE))
            return "atom " + std::to_string(k + 1) + " MMFF94 type " + std::to_string(want.mmff[k]) + " -> " +
                   std::to_string(got.mmff[k]);
    *fault = false;
    return "";
}

Chemistry chem_typed;   // the structure as read_then_type typed it

struct ChemTally {
    std::map<int, std::array<int, 2>> by_format;   // molecules written back, changed
    std::vector<std::string> faults;               // changes a format that keeps them may not make
};

// The writers whose files this program reads back.
const int kChemWriters[] = {FMT_VRX,     FMT_SDF,    FMT_MDLMOL, FMT_PDB,    FMT_MOL2,      FMT_SYBYL,
                            FMT_ALCHEMY, FMT_CHEM3D, FMT_TINKER, FMT_CML,    FMT_TURBOMOLE, FMT_SCHAKAL,
                            FMT_QFX,     FMT_MM3,    FMT_MACROMODEL};

const char* ext_of(int fmt)
{
    for (const Writer& w : kWriters)
        if (w.fmt == fmt)
            return w.ext;
    return "out";
}

// Reads record of file by fmt as File > Open does, typed for MMFF94 (whose
// parameters are loaded); the QFX column is then made the active one again,
// as the program has it at start, for the writers.
bool read_then_type(const std::string& path, int fmt, int record = 1)
{
    if (!read_as_opened(path, fmt, true, record))
        return false;
    // Typed once, as vxcalc does: a second typing would start from the
    // first one's types and hide what the first made of the file.
    if (fmt == FMT_VRX || fmt == FMT_PDB)
        show_status(type_atoms());
    chem_typed = chemistry_now();
    show_status(FField(FF_QFX));
    return true;
}

void chemistry_round_trip(const fs::path& file, int fmt, int record, const std::string& name, bool strict,
                          ChemTally& t)
{
    if (!read_then_type(file.string(), fmt, record) || natom < 1 || natom > 2000)
        return;
    const Chemistry want = chem_typed;
    const bool charged = std::any_of(want.charge.begin(), want.charge.end(), [](int q) { return q != 0; });
    TempFile out("chem");
    for (int wf : kChemWriters) {
        const FormatEntry& e = *format_entry(wf);
        if (!read_then_type(file.string(), fmt, record))
            return;
        headless::clear();
        const std::string path = out.path + "." + ext_of(wf);
        std::remove(path.c_str());
        set_output(path);
        if (e.write() != 1)
            continue;   // a writer's refusal is the other round trip's to judge
        auto& f = t.by_format[wf];
        ++f[0];
        // VORANEX_CHEMISTRY_KEEP names a folder that keeps the written files.
        if (const char* keep = std::getenv("VORANEX_CHEMISTRY_KEEP"); keep != nullptr && *keep != '\0')
            fs::copy_file(path, fs::path(keep) / (name + "." + ext_of(wf)), fs::copy_options::overwrite_existing);
        std::string change;
        bool fault = true;
        if (!read_then_type(path, wf))
            change = "not read back: " + headless::last("error").text;
        else
            change = chemistry_change(want, chem_typed, e, charged, strict, &fault);
        std::remove(path.c_str());
        if (change.empty())
            continue;
        ++f[1];
        if (fault)
            t.faults.push_back(name + " -> " + ext_of(wf) + ": " + change);
        else if (std::getenv("VORANEX_CHEMISTRY_DETAIL") != nullptr)
            std::printf("lost as the format may: %s -> %s: %s\n", name.c_str(), ext_of(wf), change.c_str());
    }
}

// Differences that do not come from the files, each with its cause.
const struct {
    const char* name;
    const char* ext;
} kKnownChanges[] = {
    // A residue atom of the protein, typed by its residue's template when
    // read from PDB and by the rules from a Mol2 or CML file.
    {"protein.pdb #1", "mol2"},
    {"protein.pdb #1", "cml"},
    // A chlorine that carries only lone pairs: without them (formats with no
    // symbol for a lone pair) it is typed as the chloride ion.
    {"lonepairs_mm3.vrx #1", "sdf"},
    {"lonepairs_mm3.vrx #1", "mol"},
    {"lonepairs_mm3.vrx #1", "alc"},
    {"lonepairs_mm3.vrx #1", "cml"},
    {"lonepairs_mm3.vrx #1", "mod"},
    // The PDB reader gives a residue's charged atoms (Asp, Glu, the chain
    // ends) no formal charge; the SD writer writes the one their types have.
    {"protein.pdb #1", "sdf"},
    {"protein.pdb #1", "mol"},
};

bool known_change(const std::string& fault)
{
    for (const auto& k : kKnownChanges)
        if (fault.rfind(std::string(k.name) + " -> " + k.ext + ":", 0) == 0)
            return true;
    return false;
}

void chem_report(const ChemTally& t)
{
    for (auto& [fmt, f] : t.by_format)
        std::printf("%-6s (format %2d) %4d molecules written back, %4d changed\n", ext_of(fmt), fmt, f[0], f[1]);
    int shown = 0;
    for (const std::string& f : t.faults) {
        if (known_change(f))
            std::printf("known: %s\n", f.c_str());
        else if (++shown <= 200)
            ADD_FAILURE() << f;
        else
            std::printf("fault: %s\n", f.c_str());
    }
}

int sdf_records(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        n += line.rfind("$$$$", 0) == 0;
    return n;
}

// The shipped QFX parameters, then MMFF94's loaded over them as choosing
// MMFF94 in the program does: typing gives MMFF94 types, and the QFX column
// stays the one the native and card writers write.
class ChemistryRoundTrip : public CorpusRoundTrip {
protected:
    void SetUp() override
    {
        CorpusRoundTrip::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s/../../data", VX_TEST_DATA);
        ::testing::internal::CaptureStdout();
        show_status(load_ff_params(FF_MMFF94));
        ::testing::internal::GetCapturedStdout();
        start_choice = ffchoice;
    }
};

TEST_F(ChemistryRoundTrip, ChargedSetKeepsItsChemistry)
{
    const fs::path set = fs::path(VX_TEST_DATA) / "formats" / "charged_set.sdf";
    const int n = sdf_records(set);
    ASSERT_GE(n, 200);
    ChemTally t;
    for (int r = 1; r <= n; ++r)
        chemistry_round_trip(set, FMT_SDF, r, "charged_set_" + std::to_string(r), true, t);
    chem_report(t);
    EXPECT_EQ(t.by_format[FMT_VRX][0], n);
}

TEST_F(ChemistryRoundTrip, SeedFilesKeepTheirChemistry)
{
    // The seed files of the formats that keep the chemistry: what a file
    // without charges or bond orders reads as is already a guess, which a
    // writer of charges may well spell out otherwise.
    ChemTally t;
    for (auto& [file, fmt] : seed_files()) {
        const FormatEntry* e = format_entry(fmt);
        if (!e->bond_orders || !e->formal_charges)
            continue;
        const int records = fmt == FMT_SDF ? sdf_records(file) : 1;
        for (int r = 1; r <= records; ++r)
            chemistry_round_trip(file, fmt, r, file.filename().string() + " #" + std::to_string(r), false, t);
    }
    chem_report(t);
    EXPECT_GT(t.by_format[FMT_SDF][0], 30);
}

} // namespace

namespace {

// The writers of formats that hold atom types (Sybyl MOL, Alchemy) write
// each atom's type of the table the format's names stand for: the same file
// whichever field's column is active (the Sybyl writer wrote MMFF94's
// numbers as if they were QFX types after an MMFF94 calculation: an
// aromatic carbon, MMFF94 37, became QFX 37's pyridine nitrogen).
TEST_F(ChemistryRoundTrip, TypedWritersWriteTheSameFileWhicheverFieldIsActive)
{
    const fs::path set = fs::path(VX_TEST_DATA) / "formats" / "charged_set.sdf";
    const int n = sdf_records(set);
    ASSERT_GE(n, 200);
    TempFile out("typed");
    int compared = 0;
    for (int r = 1; r <= n; r += 5) {
        for (int fmt : {FMT_SYBYL, FMT_ALCHEMY}) {
            SCOPED_TRACE("record " + std::to_string(r) + ", format " + std::to_string(fmt));
            ASSERT_TRUE(read_then_type(set.string(), FMT_SDF, r));   // leaves the QFX column active
            const std::string path = out.path + "." + ext_of(fmt);
            std::remove(path.c_str());
            set_output(path);
            ASSERT_EQ(format_entry(fmt)->write(), 1);
            const std::string qfx = slurp_bytes(path);
            show_status(FField(FF_MMFF94));
            std::remove(path.c_str());
            ASSERT_EQ(format_entry(fmt)->write(), 1);
            const std::string mmff = slurp_bytes(path);
            show_status(FField(FF_QFX));
            std::remove(path.c_str());
            EXPECT_EQ(mmff, qfx);
            ++compared;
        }
    }
    EXPECT_GT(compared, 80);
}

} // namespace
