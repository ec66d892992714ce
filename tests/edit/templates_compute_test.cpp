// Every template computes: each entry of every palette, alone, and the chains
// the palettes build (peptides of every residue between alanines, capped
// peptides, sugar chains, nucleic-acid strands of each base), read as the
// palettes read them, then the force field chosen in its menu and Minimize
// run as the Compute command runs it: the set-up finds its parameters and
// types, and the minimization reaches the program's gradient criterion or
// says why it stopped.
//
// A CI run takes a fixed sample that holds every residue (alone under each
// field, between alanines under one field each), Ala-Gly-Phe, the caps, a
// sugar chain per field and short strands; VORANEX_TEMPLATE_SWEEP=all runs
// every case under every field (about 6 minutes under the sanitizers) and
// prints the figures; VORANEX_TEMPLATE_CASE=text runs the cases whose name
// holds the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "files/dispatch.h"
#include "base/fileformats.h"
#include "edit/nucleic.h"
#include "edit/templates.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/calcrun.h"
#include "shell/ffchoice.h"
#include "shell/outwin.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

// Field bits of a case's CI sample.
enum { ON_QFX = 1, ON_MM3 = 2, ON_MMFF94 = 4, ON_ALL = 7 };

struct Case {
    std::string name;
    std::function<bool()> build;   // builds on the emptied tables; false when a read failed
    int sample = 0;                // the fields it runs under in a CI run
    bool strand = false;           // a strand: converged, or the reason shown
};

bool all_ok(std::initializer_list<int> r)
{
    for (int v : r)
        if (v != 1)
            return false;
    return true;
}

bool peptide(const std::vector<int>& codes)
{
    for (int c : codes)
        if (read_aa_template(c, 1, 0) != 1)
            return false;
    return true;
}

std::vector<Case> all_cases()
{
    std::vector<Case> out;
    auto plain = [&](const char* lib, int (*reader)(int), int entries, std::initializer_list<int> sampled = {}) {
        for (int e = 1; e <= entries; ++e) {
            const bool in_sample = std::find(sampled.begin(), sampled.end(), e) != sampled.end();
            out.push_back({std::string(lib) + " " + std::to_string(e), [reader, e] { return reader(100 + e) == 1; },
                           in_sample ? ON_ALL : 0});
        }
    };
    plain("rings", read_rings_template, RINGS_ENTRIES);
    // NiCl4, ferrocene, the iron dimer, an ammine and 9-BBN: the metals and
    // the boron the fields refuse, and QFX computes.
    plain("orgmet", read_orgmet_template, ORGMET_ENTRIES, {1, 7, 8, 11, 16});
    plain("ts", read_ts_template, TS_ENTRIES);
    // A functional group takes the place of a hydrogen of benzene.
    for (int e = 1; e <= FG_ENTRIES; ++e)
        out.push_back({"fg " + std::to_string(e), [e] {
                           if (read_rings_template(113) != 1)
                               return false;
                           for (int i = 1; i <= natom; ++i)
                               if (atoms[i].atnum == 1) {
                                   selected[1] = i;
                                   break;
                               }
                           return read_fg_template(100 + e) == 1;
                       }});
    for (int e = 1; e <= 44; ++e)
        out.push_back({"hetero " + std::to_string(e), [e] { return read_hetero_template(e) == 1; }});
    // Residues alone and between alanines.
    for (int r = 1; r <= 24; ++r) {
        out.push_back({"aa " + std::to_string(r), [r] { return read_aa_template(r, 0, -1) == 1; }, ON_ALL});
        out.push_back({"Ala-" + std::to_string(r) + "-Ala", [r] { return peptide({1, r, 1}); }, 1 << (r % 3)});
    }
    out.push_back({"Ala-Gly-Phe", [] { return peptide({1, 9, 15}); }, ON_ALL});
    out.push_back({"Acet-Ala-NME", [] { return peptide({1, CAP_ACET, CAP_NME}); }, ON_ALL});
    out.push_back({"Form-Ala-NH2", [] { return peptide({1, CAP_FORM, CAP_NH2}); }, ON_ALL});
    // Sugars alone (alpha and beta hexoses) and chains.
    for (int id = 101; id <= 125; ++id)
        for (int anomer : {11, 12}) {
            if (anomer == 12 && (id < 109 || id > 116))
                continue;
            out.push_back({"su " + std::to_string(id) + (anomer == 12 ? "b" : "a"),
                           [id, anomer] { return read_sugar_template(id, 0, anomer, 4, 0.0f, 0.0f) == 1; }});
        }
    for (int link : {2, 3, 4, 6})
        out.push_back({"Glc(a1-" + std::to_string(link) + ")x3", [link] {
                           for (int k = 0; k < 3; ++k)
                               if (read_sugar_template(111, 1, 11, link, 0.0f, 0.0f) != 1)
                                   return false;
                           return true;
                       }});
    out.push_back({"Glc(b1-4)Gal(b1-4)Man", [] {
                       return all_ok({read_sugar_template(111, 1, 12, 4, 0.0f, 0.0f),
                                      read_sugar_template(115, 1, 12, 4, 0.0f, 0.0f),
                                      read_sugar_template(112, 1, 12, 4, 0.0f, 0.0f)});
                   }});
    // Nucleosides and strands.
    for (int kind : {0, 1})
        for (int id = 101; id <= 105; ++id) {
            if ((kind == 0 && id == 105) || (kind == 1 && id == 102))
                continue;
            // Guanine and cytosine carry the amidine nitrogens whose typing
            // once put a lone pair on an ammonium type.
            out.push_back({std::string(kind ? "RNA nu " : "DNA nu ") + std::to_string(id),
                           [id, kind] { return read_nu_template(id, kind, 0, 0) == 1; },
                           id == 103 || id == 104 ? ON_QFX : 0});
        }
    for (const char* seq : {"AAA", "CCC", "GGG", "TTT", "GC"})
        out.push_back({std::string("DNA ") + seq, [seq] { return build_single_strand(seq, 0, HELIX_B) == 1; },
                       std::string(seq) == "GC" ? ON_QFX | ON_MMFF94 : 0, true});
    for (const char* seq : {"AAA", "CCC", "GGG", "UUU", "GC"})
        out.push_back({std::string("RNA ") + seq, [seq] { return build_single_strand(seq, 1, HELIX_A) == 1; },
                       std::string(seq) == "GC" ? ON_MM3 : 0, true});
    out.push_back({"DNA double ACGT", [] { return build_double_strand("ACGT", 0, HELIX_B) == 1; }, 0, true});
    return out;
}

class TemplatesCompute : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 0;
    }
    void TearDown() override
    {
        clear_parameters();
        StateTest::TearDown();
    }

    vxtest::ScratchDir work_{"tplcompute"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    fftest::LogCapture log_;
};

struct Outcome {
    bool setup = false, converged = false;
    double start = 0.0, end = 0.0;
    std::string why;   // the messages shown, the Output window's lines on a stop
};

// An empty structure under QFX with its types, as the program starts.
void start_empty_under_qfx()
{
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    ffchoice.ffsel = FF_QFX;
    empty_structure_tables();
    reslist.count = 0;
    selected[1] = selected[2] = 0;
}

// The case built as the palette builds it under QFX (as the program starts),
// the force field chosen from its menu, Single Point and then Minimize (the
// default method, "SD then NR").
Outcome run_case(const Case& c, int ff)
{
    Outcome o;
    start_empty_under_qfx();
    ffchoice.elecmode = ELEC_QQ;
    headless::clear();
    if (!c.build() || natom == 0) {
        o.why = "not built: " + headless::last("error").text;
        return o;
    }
    choose_force_field(ff);
    headless::clear();
    const int ran = run_calculation(JOB_SINGLE_POINT);
    for (const headless::Shown& s : headless::shown())
        if (s.kind == "error")
            o.why += s.caption + ": " + s.text + "; ";
    if (ran != 1 || headless::count("error") > 0) {
        // What voran.err names, for the failure message.
        std::ifstream err(std::string(workdir) + "/voran.err");
        std::string line;
        for (int k = 0; k < 4 && std::getline(err, line); ++k)
            o.why += " | " + line;
        return o;
    }
    o.setup = true;
    o.start = energies.total;
    headless::clear();
    minmethod = MIN_BFGS_TNCG;
    if (run_calculation(JOB_MINIMIZE) != 1) {
        o.why += "minimize: " + headless::last("error").text;
        return o;
    }
    o.end = energies.total;
    char stop[128] = "", grms[128] = "";
    format_output_line(0, stop, sizeof stop);
    format_output_line(7, grms, sizeof grms);
    // Line 7 says when a minimization stopped short; otherwise it may carry
    // the heat-of-formation caution.
    o.converged = std::string(grms).rfind("NOT converged", 0) != 0;
    if (!o.converged)
        o.why += std::string(grms) + " | " + stop;
    return o;
}

// What the whole sweep finds beyond the fields' reach: the program refuses
// them with its message, which is what is checked for them.
struct Refused {
    const char* name;   // case name
    int fields;         // ON_* bits
    const char* why;
};
const Refused kRefused[] = {
    // MM3 and MMFF94 hold metals only as free ions: a metal bonded or
    // coordinated to its ligands (Ni, Fe and Co complexes, ferrocene, whose
    // iron MMFF94 once drew through its rings without bound, the ammines)
    // is refused before any energy, with the atoms and the field that
    // covers them.
    {"orgmet 1", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds: it holds metals only as free ions. QFX covers it"},
    {"orgmet 2", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 3", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 4", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 5", ON_MM3 | ON_MMFF94, "metal atom Fe 1 and its bonds"},
    {"orgmet 6", ON_MM3 | ON_MMFF94, "metal atom Fe 1 and its bonds"},
    {"orgmet 7", ON_MM3 | ON_MMFF94, "metal atom Fe 1 and its bonds"},
    {"orgmet 8", ON_MM3 | ON_MMFF94, "metal atoms Fe 1, Fe 2 and their bonds: it holds metals only as free ions. QFX covers them"},
    {"orgmet 9", ON_MM3 | ON_MMFF94, "metal atoms Co 1, Co 2 and their bonds"},
    {"orgmet 11", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 12", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 13", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 14", ON_MM3 | ON_MMFF94, "metal atom Ni 1 and its bonds"},
    {"orgmet 15", ON_MM3 | ON_MMFF94, "metal atom Fe 21 and its bonds"},
    // MMFF94 has no boron (9-BBN, the hydroboration model).
    {"orgmet 16", ON_MMFF94, "MMFF94 has no atom type for B 1. QFX and MM3 have types for it"},
    {"ts 2", ON_MMFF94, "MMFF94 has no atom type for B 1. QFX and MM3 have types for it"},
};

const Refused* refused(const std::string& name, int field)
{
    for (const Refused& r : kRefused)
        if (name == r.name && (r.fields & field) != 0)
            return &r;
    return nullptr;
}

TEST_F(TemplatesCompute, EveryTemplateSetsUpAndMinimizesUnderEachField)
{
    const char* sweep = std::getenv("VORANEX_TEMPLATE_SWEEP");
    const char* only = std::getenv("VORANEX_TEMPLATE_CASE");
    const bool all = (sweep != nullptr && std::string(sweep) == "all") || only != nullptr;
    const std::vector<Case> cases = all_cases();
    struct Field {
        int ff, bit;
        const char* name;
    };
    const Field fields[] = {{FF_QFX, ON_QFX, "QFX"}, {FF_MM3, ON_MM3, "MM3"}, {FF_MMFF94, ON_MMFF94, "MMFF94"}};
    for (const Field& f : fields) {
        int tried = 0, set_up = 0, converged = 0;
        for (const Case& c : cases) {
            if (only != nullptr ? c.name.find(only) == std::string::npos : !all && (c.sample & f.bit) == 0)
                continue;
            SCOPED_TRACE(c.name + " under " + f.name);
            const Outcome o = run_case(c, f.ff);
            ++tried;
            set_up += o.setup;
            converged += o.converged;
            if (all)
                std::printf("[ sweep    ] %-7s %-24s natom %4d set up %d converged %d  E %10.3f -> %10.3f  %s\n",
                            f.name, c.name.c_str(), natom, o.setup, o.converged, o.start, o.end, o.why.c_str());
            if (const Refused* r = refused(c.name, f.bit)) {
                EXPECT_FALSE(o.setup);
                EXPECT_NE(o.why.find(r->why), std::string::npos) << o.why;
                // The system's own first line stands before the explanation.
                EXPECT_TRUE(o.why.find("Parameters missing. See voran.err for information\n") != std::string::npos ||
                            o.why.find("Error setting atom types in FField: 7 1 0 5\n") != std::string::npos)
                    << o.why;
                continue;
            }
            EXPECT_TRUE(o.setup) << o.why;
            EXPECT_EQ(o.why.find("Parameters missing"), std::string::npos) << o.why;
            if (!o.setup)
                continue;
            EXPECT_LE(o.end, o.start + 1e-6);
            if (c.strand) {
                // A strand's gradient may stall a little above the criterion
                // (0.010 to 0.035) when a pair of atoms comes to the van der
                // Waals cut-off, where its energy steps; the window then says
                // so, not "Minimize again", which moved nothing.
                EXPECT_TRUE(o.converged || o.why.find("Held by a pair at the 10 A vdW cut-off") != std::string::npos)
                    << o.why;
            } else {
                EXPECT_TRUE(o.converged) << o.why;
            }
        }
        std::printf("[ figures  ] %s: %d cases, %d set up, %d converged\n", f.name, tried, set_up, converged);
    }
}

} // namespace

namespace {

int real_atoms()
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].atnum != 0 ? 1 : 0;
    return n;
}

// The templates QFX completes with hydrogens, and how many: what the native
// format cannot say of them (a charge, a radical, a cyclopentadienyl ring
// bonded to its metal) QFX's hydrogen filling reads as an open valence.
struct Filled {
    const char* name;
    int added;
};
const Filled kFilled[] = {
    {"orgmet 7", 2},   // ferrocene: a hydrogen on one carbon of each ring
    {"orgmet 8", 2},   // (CpFe(CO)2)2: the same on its two rings
    {"orgmet 9", 2},   // Co2(CO)8 with the bridging alkyne
    {"ts 9", 1},       // fulminic acid drawn without its charges: an OH
    {"ts 10", 1},      // the methyl radical becomes methane
};

// Choosing QFX fills open valences with hydrogens. A template is a whole
// molecule as the palette gives it: the choice adds its lone pairs and
// nothing else, but for the few above. (The SN2 models once drew a bare
// methyl between the nucleophile and the halide; QFX filled the open
// valences of the methyl and the hydroxide, and the two new hydrogens lay
// 0.08 A apart, so the energy overflowed.)
TEST_F(TemplatesCompute, ChoosingQfxAddsNoAtomsButLonePairsToATemplate)
{
    for (const Case& c : all_cases()) {
        SCOPED_TRACE(c.name);
        int expected = 0;
        for (const Filled& f : kFilled)
            if (c.name == f.name)
                expected = f.added;
        start_empty_under_qfx();
        ASSERT_TRUE(c.build());
        const int before = real_atoms();
        choose_force_field(FF_MM3);
        choose_force_field(FF_QFX);
        EXPECT_EQ(real_atoms(), before + expected);
    }
}

// The SN2 models as the palette gives them: under each field they set up
// with every atom they are drawn with (the nucleophile bonded to the methyl,
// the chloride free) and minimize. Start energies measured with this test.
TEST_F(TemplatesCompute, Sn2ModelsSetUpAndMinimizeUnderEachField)
{
    const Case cases[] = {{"ts 7", [] { return read_ts_template(107) == 1; }},
                          {"ts 8", [] { return read_ts_template(108) == 1; }}};
    for (const Case& c : cases)
        for (int ff : {FF_QFX, FF_MM3, FF_MMFF94}) {
            SCOPED_TRACE(c.name + " under " + std::to_string(ff));
            const Outcome o = run_case(c, ff);
            EXPECT_TRUE(o.setup) << o.why;
            EXPECT_TRUE(o.converged) << o.why;
            EXPECT_EQ(real_atoms(), 7);
            EXPECT_LT(o.start, 300.0);
            EXPECT_LT(o.end, o.start);
        }
}

} // namespace

namespace {

// Strands whose Newton stage once stopped short: its line search passed its
// slope test at a point above the start along a direction almost at right
// angles to the gradient, the step was undone, and every later iteration
// (and Minimize again) repeated it; steepest descent now serves when the
// Newton direction gains nothing. Before: QFX DNA TTT stopped at a gradient
// RMS of 0.0120, MM3 DNA GC at 0.0128.
TEST_F(TemplatesCompute, StrandsOnceStalledNowConverge)
{
    const Case cases[] = {{"DNA TTT", [] { return build_single_strand("TTT", 0, HELIX_B) == 1; }},
                          {"DNA GC", [] { return build_single_strand("GC", 0, HELIX_B) == 1; }}};
    const int fields[] = {FF_QFX, FF_MM3};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].name);
        const Outcome o = run_case(cases[k], fields[k]);
        EXPECT_TRUE(o.setup) << o.why;
        // Still open: the 32-bit Windows build's MM3 DNA GC stops where its
        // energy stops falling, at a gradient RMS of 0.0143 (Minimize again
        // moves nothing), while the 64-bit builds converge from the same
        // start and from starts moved by up to 0.001 A. There it must stop
        // no further off than that, and say why.
        if (sizeof(void*) == 4 && k == 1 && !o.converged) {
            EXPECT_NE(o.why.find("Grms = 0.014"), std::string::npos) << o.why;
            EXPECT_NE(o.why.find("Energy stopped falling"), std::string::npos) << o.why;
            continue;
        }
        EXPECT_TRUE(o.converged) << o.why;
    }
}

} // namespace

namespace {

// Strands whose minimization stops a little above the criterion because a
// pair of atoms has come to the 10 A van der Waals cut-off, where the pair's
// energy steps: the window says so (it said "Energy stopped falling:
// Minimize again", and Minimize again moved nothing). Measured: QFX DNA CCC
// stops at a gradient RMS of 0.0111, MMFF94 DNA TTT at 0.0101.
TEST_F(TemplatesCompute, StrandsHeldAtTheCutOffSaySo)
{
    const struct {
        Case c;
        int ff;
    } cases[] = {{{"DNA CCC", [] { return build_single_strand("CCC", 0, HELIX_B) == 1; }}, FF_QFX},
                 {{"DNA TTT", [] { return build_single_strand("TTT", 0, HELIX_B) == 1; }}, FF_MMFF94}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c.name);
        const Outcome o = run_case(k.c, k.ff);
        ASSERT_TRUE(o.setup) << o.why;
        if (o.converged)
            continue;
        EXPECT_NE(o.why.find("Held by a pair at the 10 A vdW cut-off"), std::string::npos) << o.why;
        // The pair is there.
        int at_cut = 0;
        for (int a = 1; a <= natom; ++a)
            for (int b = a + 1; b <= natom; ++b) {
                const double d[3] = {atoms[a].x - atoms[b].x, atoms[a].y - atoms[b].y, atoms[a].z - atoms[b].z};
                at_cut += std::fabs(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - 10.0) < 0.001 ? 1 : 0;
            }
        EXPECT_GT(at_cut, 0);
        // Another Minimize leaves it where it is.
        const double e = energies.total;
        ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
        EXPECT_NEAR(energies.total, e, 1e-3);
    }
}

} // namespace

namespace {

double angle_at(int a, int b, int c)
{
    const double u[3] = {atoms[a].x - atoms[b].x, atoms[a].y - atoms[b].y, atoms[a].z - atoms[b].z};
    const double v[3] = {atoms[c].x - atoms[b].x, atoms[c].y - atoms[b].y, atoms[c].z - atoms[b].z};
    const double uv = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const double nv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::acos(uv / (nu * nv)) * 180.0 / 3.14159265358979323846;
}

double distance(int a, int b)
{
    const double d[3] = {atoms[a].x - atoms[b].x, atoms[a].y - atoms[b].y, atoms[a].z - atoms[b].z};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The palette's joins make each new amide bond as an amide: 1.335 A long
// and the nitrogen's angle C-N-C(alpha) about 122 degrees. The fragment's
// amino group was once placed with its N-H bond along the bond to be made
// (C-N 1.51 A, 1.85 A after the acetyl cap) and its amine angle of about 110
// degrees, and Acet-Ala-NME started 42 to 97 kcal/mol above its minimum.
// Start energies measured with this test, before -> after: QFX 45.8 -> 9.2,
// MM3 100.5 -> 15.9, MMFF94 63.3 -> 2.5 (minima -3.6, -3.8, -17.6).
TEST_F(TemplatesCompute, JoinedPeptidesAreBuiltWithAmideGeometry)
{
    const std::vector<std::vector<int>> chains = {{1, 9},
                                                  {1, 9, 15},
                                                  {1, 16, 1},
                                                  {1, 24, 1},
                                                  {1, CAP_ACET, CAP_NME},
                                                  {1, CAP_FORM, CAP_NH2},
                                                  {16, CAP_ACET, CAP_NME},
                                                  {24, CAP_FORM, CAP_NH2}};
    for (const std::vector<int>& codes : chains) {
        SCOPED_TRACE(::testing::PrintToString(codes));
        start_empty_under_qfx();
        ASSERT_TRUE(peptide(codes));
        int amides = 0;
        for (int c = 1; c <= natom; ++c) {
            if (atoms[c].type_qfx != 3)
                continue;
            for (int s = 0; s < MAXIAT; ++s) {
                const int n = atoms[c].iat[s];
                if (n == 0 || atoms[n].type_qfx != 9)
                    continue;
                ++amides;
                EXPECT_NEAR(distance(c, n), 1.335, 0.01);
                std::vector<int> carbons;
                for (int k = 0; k < MAXIAT; ++k) {
                    const int ca = atoms[n].iat[k];
                    if (ca != 0 && ca != c && atoms[ca].type_qfx == 1)
                        carbons.push_back(ca);
                }
                if (carbons.size() == 1) {
                    EXPECT_NEAR(angle_at(c, n, carbons[0]), 121.9, 1.0) << c << "-" << n << "-" << carbons[0];
                }
                if (carbons.size() == 2) {
                    // Proline's ring nitrogen is planar, the carbonyl carbon
                    // opposite its two ring bonds. (It was once opened to
                    // 121.9 degrees towards the alpha carbon alone and
                    // stayed a pyramid: angles 121.9, 101.8 and 107.0.)
                    const double a1 = angle_at(c, n, carbons[0]), a2 = angle_at(c, n, carbons[1]);
                    EXPECT_NEAR(a1 + a2 + angle_at(carbons[0], n, carbons[1]), 360.0, 1.0);
                    EXPECT_GT(std::min(a1, a2), 118.0);
                    EXPECT_LT(std::max(a1, a2), 132.0);
                }
            }
        }
        EXPECT_EQ(amides, static_cast<int>(codes.size()) - 1);
        // No bond between heavy atoms is torn.
        for (int a = 1; a <= natom; ++a)
            for (int s = 0; s < MAXIAT; ++s) {
                const int b = atoms[a].iat[s];
                if (b > a && atoms[a].atnum == 6 && atoms[b].atnum == 6) {
                    EXPECT_LT(distance(a, b), 1.6) << a << "-" << b;
                }
            }
    }
    const Case capped{"Acet-Ala-NME", [] { return peptide({1, CAP_ACET, CAP_NME}); }};
    const struct {
        int ff;
        double below;
    } starts[] = {{FF_QFX, 15.0}, {FF_MM3, 25.0}, {FF_MMFF94, 10.0}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.ff);
        const Outcome o = run_case(capped, s.ff);
        ASSERT_TRUE(o.setup) << o.why;
        EXPECT_LT(o.start, s.below);
        EXPECT_TRUE(o.converged) << o.why;
    }
}

} // namespace

namespace {

// Proline and hydroxyproline joined to a chain or given caps start near
// their minimum under each field. Their ring nitrogen once stayed a pyramid
// with phi near +10 degrees, and a cap joined to it turned phi about the
// ring bond and tore the ring; the residue before proline kept a psi that
// laid its amino group on proline's ring carbon. Excess of the start energy
// over the minimum, kcal/mol, QFX / MM3 / MMFF94, measured with this test,
// before -> after:
//   Ala-Pro-Ala              108.8 / 206.7 / 163.7  ->  26.2 / 29.5 / 34.5
//   Ala-Hyp-Ala               61.8 / 101.7 / 107.1  ->  37.9 / 40.7 / 48.2
//   Acet-Pro-NME           21412 / 27910 / 2905     ->  16.1 / 18.8 / 21.4
//   Form-Hyp-NH2             182.0 / 400.4 / 248.2  ->  21.7 / 32.6 / 26.3
//   Ala-Ala-Ala-Pro-Ala-Ala 1228.6 / 1269.8 / 733.4  ->  47.0 / 75.4 / 80.6
TEST_F(TemplatesCompute, ProlineJoinsStartNearTheirMinimum)
{
    const struct {
        const char* name;
        std::vector<int> codes;
        double excess;   // at most, kcal/mol, under every field
    } cases[] = {
        {"Ala-Pro-Ala", {1, 16, 1}, 55.0},
        {"Ala-Hyp-Ala", {1, 24, 1}, 55.0},
        {"Acet-Pro-NME", {16, CAP_ACET, CAP_NME}, 55.0},
        {"Form-Hyp-NH2", {24, CAP_FORM, CAP_NH2}, 55.0},
        {"Ala-Ala-Ala-Pro-Ala-Ala", {1, 1, 1, 16, 1, 1}, 100.0},
    };
    for (const auto& c : cases)
        for (int ff : {FF_QFX, FF_MM3, FF_MMFF94}) {
            SCOPED_TRACE(std::string(c.name) + " under " + std::to_string(ff));
            const std::vector<int> codes = c.codes;
            const Outcome o = run_case({c.name, [codes] { return peptide(codes); }}, ff);
            ASSERT_TRUE(o.setup) << o.why;
            EXPECT_TRUE(o.converged) << o.why;
            EXPECT_LT(o.start - o.end, c.excess) << o.start << " -> " << o.end;
        }
}

} // namespace

namespace {

// Sugar chains as the palette builds them (phi and psi 0, the dialog's
// start values): each glycosidic bond is made 1.42 A long with the angle
// C-O-C of a glycoside, 116 degrees (they were 1.48 A and the hydroxyl's
// 105 degrees), a 1-6 link takes its best staggered turn about C5-C6, and
// no hydroxyl hydrogen is left on another atom (two lay 0.97 A apart in
// Glc(b1-4)Gal(b1-4)Man, a hydrogen of C6 1.38 A from one across the 1-6
// link). Excess of the start energy over the minimum, kcal/mol, QFX / MM3 /
// MMFF94, measured with this test, before -> after:
//   Glc(a1-2)x3             69.1 /   54.1 /  70.7  ->  45.6 / 45.3 / 62.2
//   Glc(a1-3)x3             57.0 /   58.9 /  52.6  ->  55.7 / 41.6 / 54.3
//   Glc(a1-4)x3             62.8 /   67.9 /  68.8  ->  40.1 / 47.6 / 48.2
//   Glc(a1-6)x3             77.7 /   65.2 /  75.1  ->  55.7 / 41.1 / 45.4
//   Glc(b1-4)Gal(b1-4)Man  166.7 / 1676.8 / 231.6  ->  83.8 / 43.9 / 56.8
// (A single glucose from the library starts 6.6 kcal/mol above its QFX
// minimum; the rest is mostly the hydroxyls' hydrogen bonds finding each
// other.)
TEST_F(TemplatesCompute, SugarChainsAreJoinedWithGlycosideGeometry)
{
    const std::vector<Case> all = all_cases();
    int chains = 0;
    for (const Case& c : all) {
        if (c.name.rfind("Glc(", 0) != 0)
            continue;
        ++chains;
        SCOPED_TRACE(c.name);
        start_empty_under_qfx();
        ASSERT_TRUE(c.build());
        int links = 0;
        for (int o = 1; o <= natom; ++o) {
            if (atoms[o].atnum != 8)
                continue;
            std::vector<int> carbons;
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[o].iat[s] != 0 && atoms[atoms[o].iat[s]].atnum == 6)
                    carbons.push_back(atoms[o].iat[s]);
            if (carbons.size() != 2)
                continue;
            // The ring oxygen closes a ring; a link's oxygen is the only way
            // from one residue to the other.
            std::vector<int> seen = {o, carbons[0]}, front = {carbons[0]};
            bool ring = false;
            for (int depth = 0; depth < 6 && !ring; ++depth) {
                std::vector<int> next;
                for (int i : front)
                    for (int s = 0; s < MAXIAT; ++s) {
                        const int x = atoms[i].iat[s];
                        if (x == 0 || atoms[x].atnum <= 1 || std::find(seen.begin(), seen.end(), x) != seen.end())
                            continue;
                        ring |= x == carbons[1];
                        seen.push_back(x);
                        next.push_back(x);
                    }
                front = next;
            }
            if (ring)
                continue;
            ++links;
            const auto oxygens = [](int c) {
                int n = 0;
                for (int s = 0; s < MAXIAT; ++s)
                    n += atoms[c].iat[s] != 0 && atoms[atoms[c].iat[s]].atnum == 8 ? 1 : 0;
                return n;
            };
            const int anomeric = oxygens(carbons[0]) == 2 ? carbons[0] : carbons[1];
            EXPECT_NEAR(distance(anomeric, o), 1.42, 0.01);
            EXPECT_NEAR(angle_at(carbons[0], o, carbons[1]), 116.0, 1.0);
        }
        EXPECT_EQ(links, 2);
        // No two atoms that are not bonded, nor both bonded to one atom,
        // lie closer than 1.5 A.
        for (int a = 1; a <= natom; ++a)
            for (int b = a + 1; b <= natom; ++b) {
                if (atoms[a].atnum == 0 || atoms[b].atnum == 0 || distance(a, b) >= 1.5)
                    continue;
                bool near = false;
                for (int s = 0; s < MAXIAT; ++s) {
                    const int x = atoms[a].iat[s];
                    if (x == b)
                        near = true;
                    for (int t = 0; x != 0 && t < MAXIAT; ++t)
                        near |= atoms[x].iat[t] == b;
                }
                EXPECT_TRUE(near) << a << " and " << b << " lie " << distance(a, b) << " A apart";
            }
        for (int ff : {FF_QFX, FF_MM3, FF_MMFF94}) {
            SCOPED_TRACE(ff);
            const Outcome o = run_case(c, ff);
            ASSERT_TRUE(o.setup) << o.why;
            EXPECT_TRUE(o.converged) << o.why;
            EXPECT_LT(o.start - o.end, 90.0) << o.start << " -> " << o.end;
        }
    }
    EXPECT_EQ(chains, 5);
}

} // namespace

namespace {

std::vector<std::pair<int, int>> heavy_types()
{
    std::vector<std::pair<int, int>> out;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum > 1)
            out.emplace_back(atoms[i].atnum, atoms[i].type_qfx);
    std::sort(out.begin(), out.end());
    return out;
}

// A template's benzene ring is typed as the same molecule's ring read from a
// file: QFX's sp2 carbon (2) on its Kekule bonds, as the typing rules give
// every aromatic six-ring; neither the template reader nor a file reader
// marks pi atoms, and after Minimize the Output window says what gives the
// ring its aromatic bond lengths.
TEST_F(TemplatesCompute, TemplateRingIsTypedAsTheSameRingReadFromAFile)
{
    const Case agf{"Ala-Gly-Phe", [] { return peptide({1, 9, 15}); }};
    start_empty_under_qfx();
    ASSERT_TRUE(agf.build());
    const std::vector<std::pair<int, int>> built = heavy_types();
    EXPECT_EQ(std::count(built.begin(), built.end(), std::make_pair(6, 2)), 6);
    std::snprintf(outdir, sizeof outdir, "%s", work_.str().c_str());
    std::snprintf(outname, sizeof outname, "%s", "agf.sdf");
    outfmt = FMT_SDF;
    set_append_flag(0);
    ASSERT_EQ(write_structure_file(), 1);

    start_empty_under_qfx();
    ASSERT_EQ(open_named_file((work_.str() + "/agf.sdf").c_str()), 1);
    EXPECT_EQ(heavy_types(), built);
    for (const char* source : {"template", "file"}) {
        SCOPED_TRACE(source);
        if (std::string(source) == "template") {
            start_empty_under_qfx();
            ASSERT_TRUE(agf.build());
        }
        int pi = 0;
        for (int i = 1; i <= natom; ++i)
            pi += (atoms[i].flags & AF_PI) != 0 ? 1 : 0;
        EXPECT_EQ(pi, 0);
        choose_force_field(FF_QFX);
        minmethod = MIN_BFGS_TNCG;
        ASSERT_EQ(run_calculation(JOB_MINIMIZE), 1);
        char line[128] = "";
        format_output_line(5, line, sizeof line);
        EXPECT_STREQ(line, "Aromatic ring w/o pi atoms: Mark > Pi Atoms");
    }
}

} // namespace
