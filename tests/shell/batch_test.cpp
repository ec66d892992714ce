// The batch run over a multi-structure SD file: the options dialog, the
// summary file's format and values (energies against vxcalc's single-record
// minimizations), the output file, the range brought inside the file, a
// damaged record in the middle, Escape, and the refusals before a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "base/log.h"
#include "calc/calc.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "formats/qm/qmset.h"
#include "model/atoms.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "platform/headless_dlg.h"
#include "shell/batch.h"
#include "shell/outwin.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "ui/abort.h"
#include "ui/filedialogs.h"
#include "base/status.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";
const std::string SHELL_DATA = std::string(VX_TEST_DATA) + "/shell";
const std::string HEADING1 = "Summary information from batch calculation";
const std::string HEADING2 = "Num       Name                  Energy       Hf      DipMom  TotArea  SatArea  UnSatArea  "
                             "PolarArea   MolecVol   MolarVol";
DlgHandle const DLG = reinterpret_cast<DlgHandle>(0xb47c);

// The file's text with Windows line ends (the program writes text files in
// text mode) taken as plain ones.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::erase(text, '\r');
    return text;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// The records of an SD file as (title, text) in file order.
std::vector<std::pair<std::string, std::string>> sd_records(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    for (size_t end; (end = text.find("$$$$\n", pos)) != std::string::npos; pos = end + 5) {
        const std::string rec = text.substr(pos, end - pos);
        out.emplace_back(rec.substr(0, rec.find('\n')), rec);
    }
    return out;
}

// One parsed summary line.
struct SumLine {
    int num = 0;
    std::string name;
    double v[9] = {};   // energy, Hf, dipole, areas (4), volumes (2)
};

SumLine parse_line(const std::string& s)
{
    SumLine r;
    r.num = std::atoi(s.substr(0, 6).c_str());
    r.name = s.substr(9, 20);
    std::istringstream in(s.substr(29));
    for (double& x : r.v)
        in >> x;
    return r;
}

// The MMFF94 minimized energies of the fixture's records, each alone, by
// vxcalc (tests/tools/batch_fixture.py).
std::map<int, double> vxcalc_energies()
{
    std::map<int, double> e;
    std::istringstream in(slurp(SHELL_DATA + "/batch5_vxcalc.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        int n;
        std::string name;
        double v;
        f >> n >> name >> v;
        e[n] = v;
    }
    return e;
}

class Batch : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        ffchoice.ffsel = FF_MMFF94;
        use_input(SHELL_DATA, "batch5.sdf");
        std::snprintf(outdir, sizeof outdir, "%s", work_.str().c_str());
        std::snprintf(outname, sizeof outname, "%s", "run.sdf");
        outfmt = FMT_SDF;
        batchset = BatchSettings{0, 0, 0, 0, 0, 0, 0, "run.sdf", "run.sum", 1, 5};
        headless::clear();
    }

    static void use_input(const std::string& dir, const char* name)
    {
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(inname, sizeof inname, "%s", name);
        infmt = FMT_SDF;
        check_numfile(infmt);
    }

    std::string output() const { return slurp(work_.file("run.sdf")); }
    std::string summary() const { return slurp(work_.file("run.sum")); }
    std::vector<SumLine> summary_lines() const
    {
        const std::vector<std::string> l = lines_of(summary());
        std::vector<SumLine> out;
        for (size_t k = 2; k < l.size(); ++k)
            out.push_back(parse_line(l[k]));
        return out;
    }

    vxtest::ScratchDir work_{"batch"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<decltype(indir)> keep_indir_{indir};
    vxtest::SavedValue<decltype(inname)> keep_inname_{inname};
    vxtest::SavedValue<decltype(outdir)> keep_outdir_{outdir};
    vxtest::SavedValue<decltype(outname)> keep_outname_{outname};
    vxtest::SavedValue<BatchSettings> keep_batchset_{batchset};
    fftest::LogCapture log_;
};

TEST(BatchNames, SummaryNameFollowsTheOutputName)
{
    const struct {
        const char* output;
        const char* expected;
    } cases[] = {
        {"run.vrx", "run.sum"},
        {"run", "runsum"},
        {"a.b.sdf", "a.sum"},   // the first dot
        {".sdf", ".sum"},
        {"", "sum"},
        // 70 characters without a dot: cut so that the name and "sum" fit the 64 the dialog holds.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaasum"},
    };
    for (const auto& c : cases) {
        char buf[BATCH_NAME_CHARS];
        batch_summary_name(c.output, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.expected) << c.output;
    }
}

TEST_F(Batch, DialogOpensWithItsDefaultsAndOkReadsTheFields)
{
    batchset = BatchSettings{0, 1, 1, 1, 1, 1, 1, "old", "old", 7, 9};   // a previous run's choices
    std::snprintf(outname, sizeof outname, "%s", "conf.vrx");
    headless::clear_controls();
    batch_init(DLG);
    EXPECT_EQ(headless::control_check(DLG, BATCH_MINIMIZE), 1);
    for (int id : {BATCH_AREA, BATCH_VOLUME, BATCH_CONVERT, BATCH_HYDROGENS, BATCH_HBONDS, BATCH_PIATOMS})
        EXPECT_EQ(headless::control_check(DLG, id), 0) << id;
    EXPECT_EQ(headless::control_text(DLG, BATCH_INPUT), "batch5.sdf");
    EXPECT_EQ(headless::control_text(DLG, BATCH_OUTPUT), "conf.vrx");
    EXPECT_EQ(headless::control_text(DLG, BATCH_SUMMARY), "conf.sum");
    EXPECT_EQ(headless::control_text(DLG, BATCH_FIRST), "1");
    EXPECT_EQ(headless::control_text(DLG, BATCH_LAST), "5");

    // Each switch toggles its setting and its mark.
    const struct {
        int id;
        int BatchSettings::*field;
        int opening;
    } switches[] = {
        {BATCH_MINIMIZE, &BatchSettings::minimize, 1}, {BATCH_AREA, &BatchSettings::area, 0},
        {BATCH_VOLUME, &BatchSettings::volume, 0},     {BATCH_CONVERT, &BatchSettings::convert, 0},
        {BATCH_HYDROGENS, &BatchSettings::hydrogens, 0}, {BATCH_HBONDS, &BatchSettings::hbonds, 0},
        {BATCH_PIATOMS, &BatchSettings::piatoms, 0},
    };
    for (const auto& s : switches) {
        EXPECT_EQ(batchset.*s.field, s.opening) << s.id;
        EXPECT_EQ(batch_command(DLG, s.id), BATCH_DLG_STAY);
        EXPECT_EQ(batchset.*s.field, 1 - s.opening) << s.id;
        EXPECT_EQ(headless::control_check(DLG, s.id), 1 - s.opening) << s.id;
    }

    headless::set_control_text(DLG, BATCH_OUTPUT, "other.sdf");
    headless::set_control_text(DLG, BATCH_SUMMARY, std::string(80, 's'));
    headless::set_control_text(DLG, BATCH_FIRST, "2");
    headless::set_control_text(DLG, BATCH_LAST, "four");
    EXPECT_EQ(batch_command(DLG, 1), 1);
    EXPECT_STREQ(batchset.outname, "other.sdf");
    EXPECT_EQ(std::string(batchset.sumname), std::string(64, 's'));
    EXPECT_EQ(batchset.first, 2);
    EXPECT_EQ(batchset.last, 0);   // no number
    EXPECT_EQ(batch_command(DLG, 2), 0);
}

TEST_F(Batch, TheCommandChoosesInputCountsItAndChoosesOutput)
{
    // The headless input dialog names no file, so a count after it finds
    // nothing (0): a count of 7 left means no count was made.
    const struct {
        std::vector<int> answers;
        int result;
        int questions;
        int count;
    } cases[] = {
        {{1, 1}, 1, 2, 0},   // input and output chosen
        {{0}, 0, 1, 7},      // input cancelled: no count, no output question
        {{1, 0}, 0, 2, 0},   // output cancelled
    };
    for (const auto& c : cases) {
        headless::clear();
        use_input(SHELL_DATA, "batch5.sdf");
        set_nstruct(7);
        headless::script_answers(c.answers);
        EXPECT_EQ(batch_choose_files(), c.result);
        EXPECT_EQ(headless::count("question"), c.questions);
        EXPECT_STREQ(inname, "");   // emptied before the choice
        EXPECT_EQ(get_nstruct(), c.count);
    }
}

// The input's format: the extension names it when it is a structure
// format, whatever filter the dialog showed; otherwise the filter's.
TEST(BatchNames, InputFormatFollowsTheExtension)
{
    const struct {
        const char* name;
        int chosen, expect;
    } cases[] = {
        {"set.sdf", FMT_VRX, FMT_SDF},         {"set.SDF", FMT_QFX, FMT_SDF},
        {"set.sd", FMT_VRX, FMT_SDF},          {"run.vrx", FMT_SDF, FMT_VRX},
        {"cards.qfx", FMT_SDF, FMT_QFX},       {"mm.mod", FMT_VRX, FMT_MACROMODEL},
        {"list.smi", FMT_VRX, FMT_SMILES},     {"ligands.mol2", FMT_VRX, FMT_MOL2},
        {"ligands.Mol2", FMT_SDF, FMT_MOL2},   {"prot.pdb", FMT_SDF, FMT_PDB},
        {"one.mol", FMT_SDF, FMT_MDLMOL},      {"a.b.sdf", FMT_VRX, FMT_SDF},
        {"noext", FMT_SDF, FMT_SDF},           {"notes.txt", FMT_SMILES, FMT_SMILES},
        {"dir.sdf\\file", FMT_VRX, FMT_VRX},  {"trailing.", FMT_QFX, FMT_QFX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch_input_format(c.name, c.chosen), c.expect) << c.name;
}

// Minimize every record under MMFF94: one summary line per record with the
// energy each record gets when minimized alone by vxcalc, the minimized
// structures in the output file.
TEST_F(Batch, MinimizeWritesEveryRecordAndItsSummaryLine)
{
    batchset.minimize = 1;
    std::string caption;
    static std::string* seen;
    seen = &caption;
    const BatchResult r = run_batch([](const char* c) { *seen = c; });
    EXPECT_EQ(caption, "Batch");
    EXPECT_EQ(r.ran, 1);
    EXPECT_EQ(r.done, 5);
    EXPECT_EQ(r.lines, 5);
    EXPECT_EQ(r.written, 5);
    EXPECT_EQ(r.aborted, 0);
    EXPECT_EQ(get_batch_mode(), 0);
    EXPECT_STREQ(outname, "run.sdf");

    const std::vector<std::string> l = lines_of(summary());
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], HEADING1);
    EXPECT_EQ(l[1], HEADING2);
    const std::map<int, double> ref = vxcalc_energies();
    ASSERT_EQ(ref.size(), 5u);
    const char* names[] = {"methanol", "ethane", "acetonitrile", "acetic_acid", "alanine"};
    for (int k = 0; k < 5; ++k) {
        const SumLine s = parse_line(l[static_cast<size_t>(k) + 2]);
        EXPECT_EQ(s.num, k + 1);
        EXPECT_EQ(s.name, (names[k] + std::string(20, ' ')).substr(0, 20));
        // %8.2f rounding, and two minimizations stopping a little apart.
        EXPECT_NEAR(s.v[0], ref.at(k + 1), 0.011) << names[k];
        EXPECT_EQ(s.v[1], 0.0);   // MMFF94 has no heat of formation
        if (k != 1) {
            EXPECT_GT(s.v[2], 0.5) << names[k];   // dipole moments; ethane has none
        }
        for (int c = 3; c < 9; ++c)
            EXPECT_EQ(s.v[c], 0.0) << names[k] << " column " << c;   // no areas or volumes asked
    }
    // The exact layout of one line.
    char expect[200];
    const SumLine first = parse_line(l[2]);
    std::snprintf(expect, sizeof expect, "%-6d   %-20s %8.2f    %8.2f %8.2f  %8.2f %8.2f   %8.2f   %8.2f   %8.2f   %8.2f", 1,
                  "methanol", first.v[0], 0.0, first.v[2], 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(l[2], expect);

    const auto recs = sd_records(output());
    ASSERT_EQ(recs.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(recs[static_cast<size_t>(k)].first, names[k]);
    // The minimized coordinates differ from the shaken input.
    const auto in = sd_records(slurp(SHELL_DATA + "/batch5.sdf"));
    EXPECT_NE(recs[0].second, in[0].second);
    EXPECT_NE(log_.text().find("Batch run of batch5.sdf, structures 1 to 5"), std::string::npos);
}

TEST_F(Batch, ConvertAndMinimizeWriteEachRecordTwice)
{
    batchset.convert = 1;
    batchset.minimize = 1;
    batchset.first = 1;
    batchset.last = 2;
    const BatchResult r = run_batch(nullptr);
    EXPECT_EQ(r.written, 4);
    const auto recs = sd_records(output());
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].first, "methanol");
    EXPECT_EQ(recs[1].first, "methanol");
    EXPECT_EQ(recs[2].first, "ethane");
    EXPECT_EQ(recs[3].first, "ethane");
    EXPECT_NE(recs[0].second, recs[1].second);   // as read, then minimized
    EXPECT_EQ(summary_lines().size(), 2u);
}

TEST_F(Batch, ConvertAloneLeavesTheSummaryEmpty)
{
    batchset.convert = 1;
    const BatchResult r = run_batch(nullptr);
    EXPECT_EQ(r.ran, 1);
    EXPECT_EQ(r.written, 5);
    EXPECT_EQ(r.lines, 0);
    EXPECT_EQ(summary(), "");
    // The records as read (the view re-centres the atoms, so compare the
    // position of atom 2 seen from atom 1; the writer keeps 4 decimals).
    const auto out = sd_records(output());
    const auto in = sd_records(slurp(SHELL_DATA + "/batch5.sdf"));
    ASSERT_EQ(out.size(), 5u);
    const auto rel = [](const std::string& rec, int c) {
        const std::vector<std::string> l = lines_of(rec);
        return std::atof(l[5].substr(static_cast<size_t>(10 * c), 10).c_str()) -
               std::atof(l[4].substr(static_cast<size_t>(10 * c), 10).c_str());
    };
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(out[k].first, in[k].first);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rel(out[k].second, c), rel(in[k].second, c), 2.5e-4) << k;
    }
}

// A MOPAC input as output: every structure as its own block with the
// set-up keyword and its title, converted and then minimized, in the
// coordinate form the MOPAC set-up last chose; beside it the file "setup"
// with the keyword line of the set-up's choices, which MOPAC reads for each
// block. MOPAC 22.0.6 run on the files this writes (`mopac run.dat` beside
// "setup") ended normally with a heat of formation for each of the five
// structures under PM3, FINAL HEAT OF FORMATION in kcal/mol: Z-matrix
// methanol -51.88574, ethane -18.15723, acetonitrile 23.25642, acetic acid
// -102.03572, alanine -100.10733; Cartesian -51.89031, -18.15709, 23.25578,
// -102.03926, -100.12448. Without "setup" it printed SETUP FILE "setup"
// MISSING and no heat of formation.
TEST_F(Batch, MopacInputTakesEveryStructure)
{
    const vxtest::SavedValue<MopSet> keep_mopset{mopset};
    mopset.hamiltonian = 2;   // PM3
    mopset.aux = mopset.ef = mopset.force = mopset.vectors = mopset.precise = mopset.mozyme = 0;
    outfmt = FMT_MOPAC_INP;
    std::snprintf(batchset.outname, sizeof batchset.outname, "%s", "run.dat");
    batchset.convert = 1;
    // Atom counts of the records (SD counts line), in file order.
    std::vector<int> counts;
    std::vector<std::string> titles;
    for (const auto& rec : sd_records(slurp(SHELL_DATA + "/batch5.sdf"))) {
        titles.push_back(rec.first);
        counts.push_back(std::atoi(lines_of(rec.second)[3].substr(0, 3).c_str()));
    }
    ASSERT_EQ(counts.size(), 5u);
    // Blocks: keyword line, title, empty comment, atom lines, empty line.
    const auto blocks = [&](const std::string& text) {
        std::vector<std::vector<std::string>> out;
        const std::vector<std::string> l = lines_of(text);
        for (size_t k = 0; k < l.size();) {
            std::vector<std::string> b;
            for (int n = 0; n < 3 && k < l.size(); ++n)
                b.push_back(l[k++]);
            while (k < l.size() && !l[k].empty())
                b.push_back(l[k++]);
            ++k;   // the closing empty line
            out.push_back(b);
        }
        return out;
    };
    for (int cart : {1, 0}) {
        mopset.cartesians = cart;
        std::remove(work_.file("run.dat").c_str());
        const BatchResult r = run_batch(nullptr);
        ASSERT_EQ(r.ran, 1);
        EXPECT_EQ(r.written, 5);
        EXPECT_EQ(headless::count("error"), 0);
        EXPECT_EQ(slurp(work_.file("setup")), "PM3 \n");
        const auto b = blocks(slurp(work_.file("run.dat")));
        ASSERT_EQ(b.size(), 5u) << cart;
        for (size_t k = 0; k < 5; ++k) {
            ASSERT_EQ(b[k].size(), static_cast<size_t>(counts[k]) + 3) << titles[k];
            EXPECT_EQ(b[k][0], "SETUP=setup ");
            EXPECT_EQ(b[k][1], titles[k]);
            EXPECT_EQ(b[k][2], "");
            if (cart) {
                EXPECT_EQ(b[k][3].substr(b[k][3].size() - 10), "  99  0  0") << b[k][3];
                EXPECT_EQ(b[k][4].substr(b[k][4].size() - 10), "   0  0  0") << b[k][4];
            } else {
                EXPECT_EQ(b[k][3].substr(b[k][3].size() - 12), "  0   0   0 ") << b[k][3];
                EXPECT_EQ(b[k][4].substr(b[k][4].size() - 12), "  1   0   0 ") << b[k][4];
            }
        }
    }
    // With the minimization too, each structure twice: as read, minimized.
    batchset.minimize = 1;
    batchset.last = 2;
    std::remove(work_.file("run.dat").c_str());
    const BatchResult r = run_batch(nullptr);
    EXPECT_EQ(r.written, 4);
    const auto b = blocks(slurp(work_.file("run.dat")));
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0][1], titles[0]);
    EXPECT_EQ(b[1][1], titles[0]);
    EXPECT_EQ(b[2][1], titles[1]);
    EXPECT_NE(b[0], b[1]);
}

// Areas and volumes: every column filled, for each structure its own.
TEST_F(Batch, AreasAndVolumesFillTheirColumns)
{
    batchset.area = 1;
    batchset.volume = 1;
    const BatchResult r = run_batch(nullptr);
    EXPECT_EQ(r.lines, 5);
    const std::vector<SumLine> s = summary_lines();
    ASSERT_EQ(s.size(), 5u);
    for (const SumLine& x : s) {
        EXPECT_EQ(x.v[0], 0.0) << x.name;   // no minimization: no energy of this structure
        EXPECT_GT(x.v[3], 20.0) << x.name;
        EXPECT_NEAR(x.v[3], x.v[4] + x.v[5] + x.v[6], 0.03) << x.name;
        EXPECT_GT(x.v[7], 10.0) << x.name;
        EXPECT_NEAR(x.v[8], x.v[7] * 0.6022, 0.02) << x.name;
    }
    EXPECT_LT(s[1].v[7], s[4].v[7]);   // ethane is smaller than alanine
    EXPECT_EQ(output(), "");   // nothing asked to be written
}

// The range is brought inside 1 .. the count; an empty range runs nothing.
TEST_F(Batch, RangeIsKeptInsideTheFile)
{
    const struct {
        int first, last;
        int ran, from, to;
    } cases[] = {
        {1, 5, 1, 1, 5}, {2, 4, 1, 2, 4}, {0, 2, 1, 1, 2}, {-3, 1, 1, 1, 1}, {4, 99, 1, 4, 5},
        {5, 5, 1, 5, 5}, {3, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, {6, 9, 0, 0, 0},
    };
    for (const auto& c : cases) {
        headless::clear();
        std::remove(work_.file("run.sum").c_str());
        batchset.area = 1;
        batchset.first = c.first;
        batchset.last = c.last;
        const BatchResult r = run_batch(nullptr);
        const std::string label = std::to_string(c.first) + ".." + std::to_string(c.last);
        EXPECT_EQ(r.ran, c.ran) << label;
        EXPECT_EQ(headless::count("error"), c.ran ? 0 : 1) << label;
        if (!c.ran) {
            EXPECT_NE(headless::last("error").text.find("no structures numbered"), std::string::npos) << label;
            EXPECT_EQ(summary(), "") << label;   // not even made
            continue;
        }
        const std::vector<SumLine> s = summary_lines();
        ASSERT_EQ(static_cast<int>(s.size()), c.to - c.from + 1) << label;
        for (size_t k = 0; k < s.size(); ++k)
            EXPECT_EQ(s[k].num, c.from + static_cast<int>(k)) << label;
        EXPECT_EQ(lines_of(summary())[0], HEADING1) << label;
    }
}

// A range that does not start at 1 writes a fresh output file, unless the
// user asked to append to the existing one.
TEST_F(Batch, ExistingOutputIsReplacedOrAppendedAsTheUserSays)
{
    const struct {
        int answer;
        size_t records;
    } cases[] = {{FILEXIST_REPLACE, 2}, {FILEXIST_APPEND, 3}};
    for (const auto& c : cases) {
        work_.write("run.sdf", "old\n     RDKit          3D\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n");
        headless::clear();
        headless::script_answers({c.answer});
        batchset.convert = 1;
        batchset.first = 3;
        batchset.last = 4;
        const BatchResult r = run_batch(nullptr);
        EXPECT_EQ(r.written, 2);
        EXPECT_EQ(headless::count("question"), 1);
        const auto recs = sd_records(output());
        ASSERT_EQ(recs.size(), c.records) << c.answer;
        EXPECT_EQ(recs.back().first, "acetic_acid");
        EXPECT_EQ(recs[recs.size() - 2].first, "acetonitrile");
    }
    // Rename, then cancel the new name: nothing runs.
    headless::clear();
    headless::script_answers({FILEXIST_RENAME, 0});
    EXPECT_EQ(run_batch(nullptr).ran, 0);
}

// A damaged record between good ones is skipped; the others go on.
TEST_F(Batch, DamagedRecordInTheMiddleIsSkipped)
{
    const auto in = sd_records(slurp(SHELL_DATA + "/batch5.sdf"));
    const std::string damaged =
        "broken\n     RDKit          3D\n\n  4  3  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0\n    1.5000    0.0000    0.0000 C   0  0\nM  END\n";
    work_.write("damaged.sdf", in[0].second + "$$$$\n" + in[1].second + "$$$$\n" + damaged + "$$$$\n" + in[4].second +
                                   "$$$$\n");
    use_input(work_.str(), "damaged.sdf");
    ASSERT_EQ(get_nstruct(), 4);
    batchset.minimize = 1;
    batchset.last = 4;
    const BatchResult r = run_batch(nullptr);
    EXPECT_EQ(r.ran, 1);
    EXPECT_EQ(r.done, 3);
    EXPECT_EQ(r.unreadable, 1);
    EXPECT_EQ(r.written, 3);
    EXPECT_GE(headless::count("error"), 1);   // the reader said what is wrong
    const std::vector<SumLine> s = summary_lines();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].num, 1);
    EXPECT_EQ(s[1].num, 2);
    EXPECT_EQ(s[2].num, 4);
    EXPECT_EQ(s[2].name.substr(0, 7), "alanine");
    const std::map<int, double> ref = vxcalc_energies();
    EXPECT_NEAR(s[2].v[0], ref.at(5), 0.011);   // alanine's own energy, nothing of the broken record
    const auto recs = sd_records(output());
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2].first, "alanine");
    EXPECT_NE(log_.text().find("Batch: structure 3 could not be read; skipped"), std::string::npos);
}

// Escape: during a minimization nothing more is written for that
// structure; a run without minimization stops between structures, or in
// a volume without its line.
TEST_F(Batch, EscapeEndsTheRun)
{
    const struct {
        int minimize, area, volume;
        int lines, written;
    } cases[] = {
        {1, 0, 0, 0, 0},   // the minimizer's first poll
        {0, 1, 0, 1, 0},   // after the first structure's line
        {0, 0, 1, 0, 0},   // inside the first volume
    };
    for (const auto& c : cases) {
        headless::clear();
        std::remove(work_.file("run.sdf").c_str());
        batchset.minimize = c.minimize;
        batchset.area = c.area;
        batchset.volume = c.volume;
        headless::script_escape_at_poll(1);
        const BatchResult r = run_batch(nullptr);
        headless::script_escape_at_poll(0);
        EXPECT_EQ(r.aborted, 1);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.written, c.written);
        EXPECT_EQ(static_cast<int>(summary_lines().size()), c.lines);
        EXPECT_EQ(get_batch_mode(), 0);
        EXPECT_NE(log_.text().find("Batch: stopped by the user"), std::string::npos);
    }
}

// Before anything runs: formats the run cannot read or write, a summary
// file that cannot be made, no output name.
TEST_F(Batch, RefusalsBeforeTheRun)
{
    const struct {
        const char* what;
        int inf, outf;
        const char* sumname;
        const char* outputname;
        const char* message;
    } cases[] = {
        {"pdb input", FMT_PDB, FMT_SDF, "run.sum", "run.sdf", "Batch runs read"},
        {"mol2 input", FMT_MOL2, FMT_SDF, "run.sum", "run.sdf", "Batch runs read"},
        {"gaussian input as output", FMT_SDF, FMT_GAUSS_INP, "run.sum", "run.sdf", "cannot be written"},
        {"summary in a missing folder", FMT_SDF, FMT_SDF, "nofolder/run.sum", "run.sdf", "could not be opened"},
        {"empty summary name", FMT_SDF, FMT_SDF, "", "run.sdf", "could not be opened"},
        {"empty output name", FMT_SDF, FMT_SDF, "run.sum", "", "No output file"},
    };
    for (const auto& c : cases) {
        headless::clear();
        infmt = c.inf;
        outfmt = c.outf;
        batchset.minimize = 1;
        std::snprintf(batchset.sumname, sizeof batchset.sumname, "%s", c.sumname);
        std::snprintf(batchset.outname, sizeof batchset.outname, "%s", c.outputname);
        const BatchResult r = run_batch(nullptr);
        EXPECT_EQ(r.ran, 0) << c.what;
        EXPECT_EQ(headless::count("error"), 1) << c.what;
        EXPECT_NE(headless::last("error").text.find(c.message), std::string::npos) << c.what << ": "
                                                                                    << headless::last("error").text;
        EXPECT_EQ(get_batch_mode(), 0) << c.what;
        EXPECT_EQ(output(), "") << c.what;
    }
}

// Hydrogens, pi atoms and hydrogen-bond marks on the structure the run
// leaves loaded (the last one).
TEST_F(Batch, HydrogensAndMarks)
{
    // Heavy atoms of ethane and benzene only.
    const std::string ethane =
        "ethane\n     test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.5300    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n  1  2  1  0\nM  END\n$$$$\n";
    std::string benzene = "benzene\n     test\n\n  6  6  0  0  0  0  0  0  0  0999 V2000\n";
    const double xy[6][2] = {{1.39, 0}, {0.695, 1.2038}, {-0.695, 1.2038}, {-1.39, 0}, {-0.695, -1.2038}, {0.695, -1.2038}};
    for (const auto& p : xy) {
        char line[80];
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n", p[0], p[1], 0.0);
        benzene += line;
    }
    benzene += "  1  2  2  0\n  2  3  1  0\n  3  4  2  0\n  4  5  1  0\n  5  6  2  0\n  6  1  1  0\nM  END\n$$$$\n";
    work_.write("heavy.sdf", ethane + benzene);
    use_input(work_.str(), "heavy.sdf");
    ASSERT_EQ(get_nstruct(), 2);

    const auto count = [](int atnum) {
        int n = 0;
        for (int i = 1; i <= natom; ++i)
            n += atoms[i].atnum == atnum;
        return n;
    };
    const auto flagged = [](unsigned flag) {
        int n = 0;
        for (int i = 1; i <= natom; ++i)
            n += (atoms[i].flags & flag) != 0;
        return n;
    };
    batchset.area = 1;   // a summary line, no minimization
    batchset.first = batchset.last = 1;
    run_batch(nullptr);
    EXPECT_EQ(count(1), 0);   // nothing asked
    batchset.hydrogens = 1;
    run_batch(nullptr);
    EXPECT_EQ(count(6), 2);
    EXPECT_EQ(count(1), 6);

    batchset.first = batchset.last = 2;
    batchset.hydrogens = 0;
    run_batch(nullptr);
    EXPECT_EQ(flagged(AF_PI), 0);
    batchset.piatoms = 1;
    run_batch(nullptr);
    EXPECT_EQ(flagged(AF_PI), 6);

    // Methanol of the fixture: its hydroxyl hydrogen alone is a donor.
    use_input(SHELL_DATA, "batch5.sdf");
    batchset.first = batchset.last = 1;
    batchset.piatoms = 0;
    run_batch(nullptr);
    EXPECT_EQ(flagged(AF_HBH), 0);
    batchset.hbonds = 1;
    run_batch(nullptr);
    ASSERT_EQ(flagged(AF_HBH), 1);
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].flags & AF_HBH) {
            ASSERT_EQ(atoms[i].atnum, 1);
            EXPECT_EQ(atoms[atoms[i].iat[0]].atnum, 8);
        }
}

// The Output window's last line while a batch runs; the dihedral driver's
// line covers it.
TEST_F(Batch, OutputWindowShowsTheStructureNumber)
{
    char buf[128];
    set_nstruct(5);
    set_batch_mode(1);
    set_batch_index(2);
    format_output_line(33, buf, sizeof buf);
    EXPECT_STREQ(buf, "Structure no 2 of 5");
    fixtor.count = 1;
    fixtor.target[0] = 60;
    fixtor.target[1] = -120;
    format_output_line(33, buf, sizeof buf);
    EXPECT_STREQ(buf, "Dihed Driver: 60 - -120");
    fixtor.count = 0;
    set_batch_mode(0);
    EXPECT_EQ(format_output_line(33, buf, sizeof buf), 0);
}

} // namespace
