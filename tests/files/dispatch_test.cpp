// The read and write dispatch: formats by extension and code, the questions
// before replacing, merging and overwriting, multi-structure counts and
// titles, the recent files of Save, and New leaving a clean state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model/restraints.h"
#include "forcefield/ffield.h"
#include "ui/filedialogs.h"
#include "files/changes.h"
#include "base/dialogfolder.h"
#include "files/dispatch.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "formats/format_table.h"
#include "base/fileio.h"
#include "base/fmtcodes.h"
#include "formats/vrx_support.h"
#include "model/colours.h"
#include "graphics/view.h"
#include "files/newstructure.h"
#include "model/atoms.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "shell/program.h"
#include "support/full_disk.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

using vrxtest::slurp;
using vrxtest::spit;

const char* const GLYCINE = "{VRX Glycine\nNA 3\nATOMTYPES 1\n"
                            "AT 1 N  -1.0 0.0 0.0 B 2 1 S 0\n"
                            "AT 2 C   0.0 0.0 0.0 B 1 1 3 1 S 0\n"
                            "AT 3 O   1.2 0.0 0.0 B 2 1 S 0\n}\n";

class DispatchTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        reset_recent_files();
        dir = scratch_.str();
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(outdir, sizeof outdir, "%s", dir.c_str());
    }
    std::string file(const std::string& name, const std::string& text)
    {
        const std::string p = dir + "/" + name;
        spit(p, text);
        return p;
    }
    vxtest::ScratchDir scratch_{"dispatch"};
    std::string dir;
};

TEST_F(DispatchTest, NamedFileFormatFromItsExtension)
{
    const struct {
        const char* name;
        int fmt;
    } cases[] = {{"a.vrx", FMT_VRX}, {"A.VRX", FMT_VRX}, {"b.Pdb", FMT_PDB}, {"c.MOL", FMT_SDF}, {"d.sdf", FMT_SDF},
                 {"e.qfx", FMT_QFX}, {"f.inp", FMT_MOPAC_INP}, {"g.mm3", FMT_MM3}, {"benzene.min.vrx", FMT_VRX},
                 {"h.mol2", 0}, {"noext", 0}, {"i.txt", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(named_file_format(c.name), c.fmt) << c.name;
}

TEST_F(DispatchTest, OpenNamedFileReadsFitsAndRefusesClearly)
{
    const std::string p = file("GLY.VRX", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(infmt, FMT_VRX);
    EXPECT_STREQ(inname, "GLY.VRX");
    EXPECT_EQ(std::string(indir), dir);
    EXPECT_NEAR(atoms[2].x, -0.1, 1e-12);   // centred on its box
    EXPECT_EQ(atoms[3].color, COL_RED);
    EXPECT_EQ(dirty & REDRAW_ALL, REDRAW_ALL);

    headless::clear();
    EXPECT_EQ(open_named_file((dir + "/x.txt").c_str()), 0);
    EXPECT_EQ(headless::last("error").text, "File name x.txt is not recognized");
    EXPECT_EQ(headless::last("error").caption, "File Setup");
    EXPECT_EQ(natom, 3);

    // A missing file is reported, the structure stays, the program goes on.
    headless::clear();
    EXPECT_EQ(open_named_file((dir + "/missing.vrx").c_str()), 0);
    EXPECT_NE(headless::last("error").text.find("Cannot open the file"), std::string::npos);
    EXPECT_EQ(headless::count("question"), 0);
    EXPECT_EQ(natom, 3);

    // A format without a reader is refused before anything is erased.
    headless::clear();
    const std::string q = file("x.inp", "AM1 PRECISE\n");
    EXPECT_EQ(open_named_file(q.c_str()), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(natom, 3);

    EXPECT_EQ(open_named_file(""), 0);
}

TEST_F(DispatchTest, ReplacingAsksFirst)
{
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    atoms[1].x = 42.0;
    headless::script_answers({0});
    EXPECT_EQ(open_named_file(p.c_str()), 0);
    EXPECT_EQ(headless::last("question").text,
              "This will erase all current structures.\n Are you sure you want to do this?\n");
    EXPECT_DOUBLE_EQ(atoms[1].x, 42.0);
    headless::script_answers({1});
    EXPECT_EQ(open_named_file(p.c_str()), 1);
    EXPECT_NE(atoms[1].x, 42.0);
}

TEST_F(DispatchTest, OpenKeepsOrDeletesTheCurrentStructure)
{
    file("gly.vrx", GLYCINE);
    std::snprintf(inname, sizeof inname, "%s", "gly.vrx");
    headless::script_answers({1});   // Open: OK
    ASSERT_EQ(open_structure_file(), 1);
    ASSERT_EQ(natom, 3);
    EXPECT_STREQ(mrufiles[1].name, "gly.vrx");
    EXPECT_EQ(mrufiles[1].format, FMT_VRX);

    headless::script_answers({1, 1});   // Open: OK; Keep Current
    open_structure_file();
    EXPECT_EQ(natom, 6);
    EXPECT_NE(atoms[4].substr & ~1u, 0u);   // a new substructure

    headless::script_answers({1, 0});   // Open: OK; Delete Current
    open_structure_file();
    EXPECT_EQ(natom, 3);

    headless::script_answers({0});   // cancelled
    EXPECT_EQ(open_structure_file(), 0);
    EXPECT_EQ(natom, 3);
}

// The Open dialog's file is read as its extension says, whatever the filter
// showed; the two *.mol formats (and the *.xyz ones) by their first lines.
TEST_F(DispatchTest, OpenReadsByExtensionWhateverTheFilter)
{
    const std::string mdl = "ethane\n     RDKit          3D\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                            "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                            "    1.5400    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                            "  1  2  1  0\nM  END\n$$$$\n";
    const std::string sybyl = "   2 mol ethane              \n   1   1   0.0000   0.0000   0.0000  C \n"
                              "   2   1   1.5400   0.0000   0.0000  C \n   1 mol\n   1   2   1         1 \n   0 \n";
    file("drug1.sdf", mdl);
    file("mdl.mol", mdl);
    file("sybyl.mol", sybyl);
    file("plain.xyz", "2\nethane\nC 0 0 0\nC 1.54 0 0\n");
    file("tinker.xyz", "2 ethane\n1 C 0.0 0.0 0.0 1 2\n2 C 1.54 0.0 0.0 1 1\n");
    file("job.out", " Entering Gaussian System, Link 0=g16\n");
    file("gms.out", " GAMESS VERSION = 30 JUN 2020 (R2)\n");
    file("odd.txt", "nothing\n");
    const struct {
        const char* name;
        int filter;
        int fmt;
    } cases[] = {
        {"drug1.sdf", FMT_VRX, FMT_SDF},       {"mdl.mol", FMT_SYBYL, FMT_MDLMOL},
        {"mdl.mol", FMT_VRX, FMT_MDLMOL},      {"sybyl.mol", FMT_MDLMOL, FMT_SYBYL},
        {"plain.xyz", FMT_TINKER, FMT_XYZ},    {"tinker.xyz", FMT_XYZ, FMT_TINKER},
        {"job.out", FMT_GAMESS_OUT, FMT_GAUSS_OUT}, {"gms.out", FMT_VRX, FMT_GAMESS_OUT},
        {"x.PDB", FMT_VRX, FMT_PDB},          {"odd.txt", FMT_SMILES, FMT_SMILES},
        {"coord", FMT_VRX, FMT_TURBOMOLE},
    };
    for (const auto& c : cases) {
        std::snprintf(inname, sizeof inname, "%s", c.name);
        EXPECT_EQ(input_format_for_file(c.filter), c.fmt) << c.name;
    }
    // The report's case: drug1.sdf chosen under the default filter.
    for (const char* name : {"drug1.sdf", "mdl.mol", "sybyl.mol"}) {
        new_structure();
        headless::clear();
        std::snprintf(inname, sizeof inname, "%s", name);
        infmt = FMT_VRX;
        headless::script_answers({1});
        ASSERT_EQ(open_structure_file(), 1) << name;
        EXPECT_EQ(headless::count("error"), 0) << name << ": " << headless::last("error").text;
        EXPECT_EQ(natom, 2) << name;
        EXPECT_STREQ(mrufiles[1].name, name);
    }
}

// A native file that holds a periodic box: opening it sets the lattice up
// and puts each molecule back into the box.
TEST_F(DispatchTest, OpeningABoxFileWrapsItsMolecules)
{
    file("box.vrx", "{VRX Two waters\nNA 6\nATOMTYPES 1\nNMOL 2 DENSITY 1.0 BOX 10.0 10.0 10.0\n"
                    "AT 1 O   0.0 0.0 0.0 B 2 1 3 1 ML 0 S 0\n"
                    "AT 2 H   0.96 0.0 0.0 B 1 1 ML 0 S 0\n"
                    "AT 3 H  -0.24 0.93 0.0 B 1 1 ML 0 S 0\n"
                    "AT 4 O  12.0 0.0 0.0 B 5 1 6 1 ML 1 S 0\n"
                    "AT 5 H  12.96 0.0 0.0 B 4 1 ML 1 S 0\n"
                    "AT 6 H  11.76 0.93 0.0 B 4 1 ML 1 S 0\n}\n");
    std::snprintf(inname, sizeof inname, "%s", "box.vrx");
    infmt = FMT_VRX;
    headless::script_answers({1});
    ASSERT_EQ(open_structure_file(), 1);
    ASSERT_EQ(natom, 6);
    ASSERT_EQ(pbcbox.nmol, 2);
    EXPECT_EQ(ffterms.use_pbc, 1);
    for (int o : {1, 4})
        EXPECT_LE(std::fabs(atoms[o].x), 5.0 + 0.2) << o;   // each oxygen within half an edge
    // The molecules keep their shapes, and opening is no change of them.
    EXPECT_NEAR(atoms[2].x - atoms[1].x, 0.96, 1e-9);
    EXPECT_NEAR(atoms[5].x - atoms[4].x, 0.96, 1e-9);
    EXPECT_EQ(structure_changed(), 0);
}

// Only a file that was read joins the recent files.
TEST_F(DispatchTest, AFailedOpenIsNotARecentFile)
{
    file("gly.vrx", GLYCINE);
    file("broken.sdf", "title\n\n\n  x  y\n");
    std::snprintf(inname, sizeof inname, "%s", "gly.vrx");
    headless::script_answers({1});
    ASSERT_EQ(open_structure_file(), 1);
    ASSERT_STREQ(mrufiles[1].name, "gly.vrx");

    const struct {
        const char* name;
        std::vector<int> answers;
    } cases[] = {
        {"broken.sdf", {1, 0}},     // Open: OK; Delete Current; the read fails
        {"missing.sdf", {1, 0}},    // no such file
    };
    for (const auto& c : cases) {
        headless::clear();
        std::snprintf(inname, sizeof inname, "%s", c.name);
        headless::script_answers(c.answers);
        open_structure_file();
        EXPECT_GE(headless::count("error"), 1) << c.name;
        EXPECT_STREQ(mrufiles[1].name, "gly.vrx") << c.name;
        EXPECT_STRNE(mrufiles[2].name, c.name) << c.name;
        EXPECT_EQ(natom, 3) << c.name;
    }
    // A file opened later is remembered as before.
    std::snprintf(inname, sizeof inname, "%s", "gly.vrx");
    headless::script_answers({1, 0});
    ASSERT_EQ(open_structure_file(), 1);
    EXPECT_STREQ(mrufiles[1].name, "gly.vrx");
}

TEST_F(DispatchTest, AFailedReplacingReadGivesTheOldStructureBack)
{
    const std::string good = file("gly.vrx", GLYCINE);
    // A damaged native file: its bond names an atom the file does not have.
    file("bad.vrx", "{VRX Damaged\nNA 2\nATOMTYPES 1\nAT 1 C 0 0 0 B 7 1 S 0\nAT 2 C 1 0 0 S 0\n}\n");
    ASSERT_EQ(open_named_file(good.c_str()), 1);
    atoms[1].x = 42.0;
    selected[1] = 2;
    fixdist.count = 1;
    fixdist.a[0] = 1;
    fixdist.b[0] = 3;
    const std::string title_before = title;

    const struct {
        const char* how;
        std::vector<int> answers;
        bool through_open_dialog;
    } paths[] = {
        {"named file, erase answered Yes", {1}, false},
        {"File Open, Delete Current", {1, 0}, true},
    };
    for (const auto& path : paths) {
        headless::script_answers(path.answers);
        std::snprintf(inname, sizeof inname, "%s", "bad.vrx");
        infmt = FMT_VRX;
        if (path.through_open_dialog)
            open_structure_file();
        else
            EXPECT_EQ(open_named_file((dir + "/bad.vrx").c_str()), 0) << path.how;
        EXPECT_GE(headless::count("error"), 1) << path.how;
        EXPECT_EQ(natom, 3) << path.how;
        EXPECT_DOUBLE_EQ(atoms[1].x, 42.0) << path.how;
        EXPECT_EQ(atoms[2].iat[0], 1) << path.how;
        EXPECT_EQ(selected[1], 2) << path.how;
        EXPECT_EQ(fixdist.count, 1) << path.how;
        EXPECT_EQ(fixdist.b[0], 3) << path.how;
        EXPECT_EQ(std::string(title), title_before) << path.how;
        headless::clear();
    }
    // A good file still replaces.
    headless::script_answers({1});
    EXPECT_EQ(open_named_file(good.c_str()), 1);
    EXPECT_NE(atoms[1].x, 42.0);
    EXPECT_EQ(fixdist.count, 0);
}

TEST_F(DispatchTest, MultiStructureCountsAndTitles)
{
    file("two.vrx", std::string(GLYCINE) + "{VRX Second one\nNA 1\nATOMTYPES 1\nAT 1 C 0 0 0 S 0\n}\n");
    file("m.pdb", "HEADER    TEST\nCOMPND    ALANINE\nMODEL 1\nATOM\nENDMDL\nMODEL 2\nATOM\nENDMDL\n");
    file("one.pdb", "HEADER    TEST\nATOM\n");
    file("r.sdf", "a\n\n\n$$$$\nb\n\n\n$$$$\nc\n\n\n$$$$\n");
    file("x.cml", "<cml>\n<molecule id=\"m1\" title=\"Water\">\n</molecule>\n<molecule id=\"m2\">\n</molecule>\n");
    // The line after a molecule line names it, whatever it says.
    file("n.mol2", "@<TRIPOS>MOLECULE\nfirst\n@<TRIPOS>ATOM\n@<TRIPOS>MOLECULE\n@<TRIPOS>MOLECULE\n"
                   "@<TRIPOS>MOLECULE\n");
    const struct {
        const char* name;
        int fmt;
        int count;
        std::vector<std::string> titles;
    } cases[] = {
        {"two.vrx", FMT_VRX, 2, {"Glycine", "Second one"}},
        {"m.pdb", FMT_PDB, 2, {"   ALANINE", "Struct: 2"}},   // the 12 characters after "COMPND "
        {"one.pdb", FMT_PDB, 1, {"Struct: 1"}},
        {"r.sdf", FMT_SDF, 3, {"Struct: 1", "Struct: 2", "Struct: 3"}},
        {"x.cml", FMT_CML, 2, {"Water", "Struct: 1"}},
        {"n.mol2", FMT_MOL2, 4, {"first", "@<TRIPOS>MOLECULE", "Struct: 3", "Struct: 4"}},
    };
    for (const auto& c : cases) {
        std::snprintf(inname, sizeof inname, "%s", c.name);
        infmt = c.fmt;
        check_numfile(c.fmt);
        EXPECT_EQ(get_nstruct(), c.count) << c.name;
        std::vector<std::string> titles;
        list_struct_titles(titles);
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

// The records each format's files are counted by, as the structure list
// and the movie player count them: the line that starts a record of each
// format, the lines that look like one and do not, and the formats whose
// records are counted by a second kind of line when the first is missing.
TEST_F(DispatchTest, RecordStartsOfEveryFormat)
{
    const struct {
        const char* what;
        int fmt;
        const char* text;
        int count;
    } cases[] = {
        {"native", FMT_VRX, "{VRX a\n}\n {VRX not at the start\n{VRX b\n}\n", 2},
        {"QFX cards", FMT_QFX, "QFX a\nQFX\nQFXb\nQFX c\n", 2},
        {"MOPAC archive", FMT_MOPAC_ARC, "final heat\n FINAL\nFINALS\n", 2},
        {"MOPAC input: four lines, then up to a short line", FMT_MOPAC_INP,
         "PM7\nt\n\nC 0 0 0\nH 1 0 0\n\nPM7\nt\n\nO 0 0 0\n \nAM1\n", 3},
        {"PDB entries", FMT_PDB, "HEADER a\nATOM\nEND\nheader b\nHEADERS\n", 2},
        {"PDB models count in place of headers", FMT_PDB, "HEADER a\nMODEL 1\nENDMDL\nMODEL 2\nENDMDL\nmodel 3\n", 3},
        {"Gaussian output orientations", FMT_GAUSS_OUT,
         "Input orientation:\nStandard orientation:\n standard Orientation:\nStandard orient\nStandard or\n", 3},
        {"Gaussian output without standard orientations", FMT_GAUSS_OUT,
         "Input orientation:\nZ-Matrix orientation:\nInput orient\n", 3},
        {"PQS", FMT_PQS, "Coordinates (Angstroms)\ncoordinates (angst\nCoordinates (Bohr)\n", 2},
        {"Q-Chem", FMT_QCHEM, "Standard Nuclear Orientation\nstandard nuclear\nStandard Nuclearx\n", 2},
        {"Jaguar 6", FMT_JAGUAR6, "new geometry:\nfinal geometry:\nInput geometry:\nnew geometry\n", 2},
        {"GAMESS", FMT_GAMESS_OUT, "1NSERCH=  0\n 1nserch= 1\n1NSERCH\n", 2},
        {"CML", FMT_CML, "<cml>\n<molecule id=\"a\">\n <MOLECULE id=\"b\">\n<molecule>\n<molecules>\n", 2},
        {"C3XML", FMT_C3XML, "<molecule x>\n<molecule\n<molecule>\n", 2},
        {"HONDO", FMT_HONDO, "POINT 1\npoint 2\nPOINTS\n", 2},
        {"TurboMole", FMT_TURBOMOLE, "$coord\ncycle 1\n CYCLE 2\ncycles\n", 2},
        {"ADF Cartesian, with units", FMT_ADF,
         "Coordinates (Cartesian, in Input Orientation)\nCoordinates (Cartesian)\ncoordinates (cartesian,\n", 2},
        {"ADF Cartesian, without units", FMT_ADF, "Coordinates (Cartesian)\nCoordinates (Cartesian)\n", 2},
        {"Cambridge entries", FMT_CSD, "#ABCDEF 1\n#ABCDEFG 2\n#ABCDE\n #XYZXYZ\n", 2},
        {"MacroModel: a count, then that many lines", FMT_MACROMODEL,
         "2 a\n1 x\n2 y\n1 b\n5 z\n0 c\n", 2},
        {"Mol2", FMT_MOL2, "@<TRIPOS>MOLECULE\n@<tripos>molecule\n@<TRIPOS>MOLECULE x\n", 2},
        {"SMILES: lines of two characters or more", FMT_SMILES, "CC\nC\n\nCCO name\n", 2},
        {"LAMMPS dump", FMT_LAMMPS, "ITEM: TIMESTEP\n0\nITEM: TIMESTEPS\nITEM: TIMESTEP\n", 2},
        {"SDF: records end at $$$$", FMT_SDF, "a\n$$$$\nb\n$$$$ x\n$$$$x\n", 2},
        {"a format without records", FMT_XYZ, "3\nwater\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        file("records.txt", c.text);
        std::snprintf(inname, sizeof inname, "%s", "records.txt");
        infmt = c.fmt;
        check_numfile(c.fmt);
        EXPECT_EQ(get_nstruct(), c.count);
    }
}

TEST_F(DispatchTest, StructureListPicksOne)
{
    file("two.vrx", std::string(GLYCINE) + "{VRX Second one\nNA 1\nATOMTYPES 1\nAT 1 C 0 0 0 S 0\n}\n");
    std::snprintf(inname, sizeof inname, "%s", "two.vrx");
    infmt = FMT_VRX;
    headless::script_answers({1});   // the second title
    ASSERT_EQ(read_structure_file(0), 1);
    EXPECT_EQ(natom, 1);
    EXPECT_EQ(headless::last("question").text, "Glycine\nSecond one\n");
    headless::script_answers({1, -1});   // erase: yes; list: cancel
    EXPECT_EQ(read_structure_file(0), 0);
}

TEST_F(DispatchTest, SavingOverAFileAsksEveryTime)
{
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    // The LAMMPS writer sets up a calculation first: it needs the parameter files.
    const vxtest::SavedValue<decltype(progdir)> keep_progdir(progdir);
    const vxtest::SavedValue<decltype(workdir)> keep_workdir(workdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    const vxtest::ScratchDir work("dispatchwork");   // voran.err goes there
    std::snprintf(workdir, sizeof workdir, "%s", work.str().c_str());
    const std::string old_text = "old\n";
    file("out.vrx", old_text);
    file("other.vrx", old_text);

    // Replace.
    std::snprintf(outname, sizeof outname, "%s", "out.vrx");
    headless::script_answers({1, FILEXIST_REPLACE});
    save_structure_file();
    EXPECT_NE(slurp(dir + "/out.vrx").find("{VRX"), std::string::npos);
    EXPECT_EQ(slurp(dir + "/out.vrx").find("old"), std::string::npos);

    // Append.
    headless::script_answers({1, FILEXIST_APPEND});
    save_structure_file();
    const std::string twice = slurp(dir + "/out.vrx");
    EXPECT_NE(twice.find("{VRX", twice.find("{VRX") + 1), std::string::npos);

    // Rename to another existing file: asked again; Replace writes it.
    headless::clear();
    std::snprintf(outname, sizeof outname, "%s", "out.vrx");
    headless::script_answers({1, FILEXIST_RENAME, 1, FILEXIST_REPLACE});
    std::snprintf(outname, sizeof outname, "%s", "out.vrx");
    // The second Save dialog leaves outname as the test set it: other.vrx.
    // (The headless dialog keeps the name; set it before the dialog runs.)
    save_structure_file();
    EXPECT_EQ(headless::count("question"), 4);

    // Rename then cancel: nothing written.
    file("keep.vrx", old_text);
    std::snprintf(outname, sizeof outname, "%s", "keep.vrx");
    headless::script_answers({1, FILEXIST_RENAME, 0});
    save_structure_file();
    EXPECT_EQ(slurp(dir + "/keep.vrx"), old_text);
}

TEST_F(DispatchTest, UnwritableFormatsAndFoldersAreReported)
{
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    headless::clear();
    outfmt = FMT_GAUSS_OUT;   // read-only: a program output file
    EXPECT_EQ(write_structure_file(), 0);
    EXPECT_EQ(headless::count("error"), 1);
    outfmt = FMT_VRX;
    std::snprintf(outdir, sizeof outdir, "%s", (dir + "/no/such/folder").c_str());
    std::snprintf(outname, sizeof outname, "%s", "x.vrx");
    EXPECT_EQ(write_structure_file(), 0);
    EXPECT_EQ(headless::count("error"), 2);
}

#ifndef _WIN32
// Saving over a file on a full disk, in every format that can be written and
// both replacing and appending: the writer says it failed, the old file is
// as it was and no temporary is left beside it.
TEST_F(DispatchTest, AFullDiskNeverCostsTheOldFile)
{
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    // The LAMMPS writer sets up a calculation first: it needs the parameter files.
    const vxtest::SavedValue<decltype(progdir)> keep_progdir(progdir);
    const vxtest::SavedValue<decltype(workdir)> keep_workdir(workdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    const vxtest::ScratchDir work("dispatchwork");   // voran.err goes there
    std::snprintf(workdir, sizeof workdir, "%s", work.str().c_str());
    const std::string old_text = "old\n";
    int formats = 0;
    for (int fmt = 0; fmt <= 64; ++fmt) {
        if (!format_writable(fmt))
            continue;
        ++formats;
        for (int append : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "format " << fmt << (append ? " appending" : " replacing"));
            file("old.out", old_text);
            std::snprintf(outname, sizeof outname, "%s", "old.out");
            outfmt = fmt;
            set_append_flag(append);
            headless::clear();
            int written = -1;
            {
                vxtest::FullDisk full(8);   // a SMILES line is 12 bytes
                written = write_structure_file();
            }
            EXPECT_EQ(written, 0);
            EXPECT_EQ(headless::count("error"), 1);
            EXPECT_EQ(slurp(dir + "/old.out"), old_text);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator{}), 2);
        }
    }
    EXPECT_EQ(formats, 18);
}
#endif

TEST_F(DispatchTest, SaveNamesAndRecentFiles)
{
    const struct {
        const char* in;
        const char* out;
    } names[] = {{"a.vrx.vrx", "a.vrx"},          {"a.VRX.vrx", "a.VRX"},
                 {"a.vrx", "a.vrx"},              {"plain", "plain"},
                 {"x.y.z.w", "x.y.z.w"},          {"run1.final.pdb", "run1.final.pdb"},
                 {"butane.vrxbutane_out.smi", "butane.vrxbutane_out.smi"},
                 {"a.pdb.vrx", "a.pdb.vrx"},      {".vrx", ".vrx"}};
    for (const auto& n : names) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", n.in);
        drop_doubled_extension(buf);
        EXPECT_STREQ(buf, n.out);
    }
    auto save_as = [](const char* name, int fmt) {
        std::snprintf(outname, sizeof outname, "%s", name);
        outfmt = fmt;
        add_recent_output_file();
    };
    save_as("1.vrx", 7);
    save_as("2.vrx", 7);
    save_as("3.vrx", 7);
    EXPECT_STREQ(mrufiles[1].name, "3.vrx");
    EXPECT_STREQ(mrufiles[3].name, "1.vrx");
    save_as("3.vrx", 13);   // already entry 1: unchanged, format too
    EXPECT_EQ(mrufiles[1].format, 7);
    save_as("1.vrx", 7);    // entry 3 moves to the top
    EXPECT_STREQ(mrufiles[1].name, "1.vrx");
    EXPECT_STREQ(mrufiles[2].name, "3.vrx");
    EXPECT_STREQ(mrufiles[3].name, "2.vrx");
    save_as("g.gjf", 19);   // Gaussian input: no change
    EXPECT_STREQ(mrufiles[1].name, "1.vrx");
}

// A name typed in the Save dialog: its extension chooses the format unless
// the chosen type's files take that extension; an unknown extension or none
// keeps the chosen type.
TEST_F(DispatchTest, TypedExtensionChoosesTheSavedFormat)
{
    const struct {
        const char* name;
        int filter, fmt;
    } cases[] = {
        {"tripep.pdb", FMT_VRX, FMT_PDB},      {"TRIPEP.PDB", FMT_VRX, FMT_PDB},    {"tripep", FMT_PDB, FMT_PDB},
        {"tripep.vrx", FMT_PDB, FMT_VRX},      {"a.sdf", FMT_VRX, FMT_SDF},         {"a.mol", FMT_SYBYL, FMT_SYBYL},
        {"a.mol", FMT_VRX, FMT_MDLMOL},        {"a.mol2", FMT_VRX, FMT_MOL2},       {"a.inp", FMT_PQS, FMT_PQS},
        {"a.inp", FMT_VRX, FMT_MOPAC_INP},     {"a.in", FMT_QCHEM, FMT_QCHEM},      {"a.smi", FMT_VRX, FMT_SMILES},
        {"a.xyz", FMT_VRX, FMT_TINKER},        {"a.cml", FMT_VRX, FMT_CML},         {"a.gjf", FMT_VRX, FMT_GAUSS_INP},
        {"a.min", FMT_QFX, FMT_QFX},           {"run.dat", FMT_EHT, FMT_EHT},       {"run.dat", FMT_SCHAKAL, FMT_SCHAKAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(output_format_for_name(c.name, c.filter), c.fmt) << c.name << " with type " << c.filter;

    // Through File > Save: the typed .pdb name writes a PDB file.
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    outfmt = FMT_VRX;
    std::snprintf(outname, sizeof outname, "%s", "tripep.pdb");
    headless::script_answers({1});
    save_structure_file();
    EXPECT_EQ(outfmt, FMT_PDB);
    EXPECT_EQ(slurp(dir + "/tripep.pdb").rfind("HEADER", 0), 0u);
}

// The name the Save dialog proposes is the structure's own: the file it was
// read from or saved to, with the chosen type's extension; for a new
// structure its title, never the name of a file another command wrote.
TEST_F(DispatchTest, SaveProposesTheStructuresOwnName)
{
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    outfmt = FMT_PDB;
    EXPECT_EQ(proposed_save_name(), dir + PATH_SEP + "gly.pdb");
    // The dialogs open in the file's folder, whatever folder they last took.
    EXPECT_EQ(dialog_folder("/elsewhere"), dir);
    outfmt = FMT_VRX;
    std::snprintf(outname, sizeof outname, "%s", "copy.vrx");
    headless::script_answers({1});
    save_structure_file();
    EXPECT_EQ(proposed_save_name(), std::string(outdir) + PATH_SEP + "copy.vrx");
    // A scan writes its own file; a new structure is then proposed by its title.
    std::snprintf(outname, sizeof outname, "%s", "butscan.vrx");
    new_structure();
    std::snprintf(title, sizeof title, "%s", " n-Butane: anti/gauche? ");
    EXPECT_EQ(proposed_save_name(), "n-Butane antigauche.vrx");
    std::snprintf(title, sizeof title, "%s", "");
    EXPECT_EQ(proposed_save_name(), "Untitled.vrx");
    EXPECT_EQ(dialog_folder("/elsewhere"), "/elsewhere") << "no file: the folder last taken";
    // A read that fails keeps the structure, and its name.
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    file("bad.vrx", "{VRX broken\nNA 5\n");
    headless::script_answers({1});
    EXPECT_EQ(open_named_file((dir + "/bad.vrx").c_str()), 0);
    EXPECT_EQ(proposed_save_name(), dir + PATH_SEP + "gly.vrx");
}

TEST_F(DispatchTest, XmlAttributes)
{
    char name[32], value[64];
    const char* text = "<molecule id=\"m1\" title=\"Water\">";
    int pos = parse_xml_attr(10, text, name, sizeof name, value, sizeof value);
    EXPECT_STREQ(name, "id");
    EXPECT_STREQ(value, "m1");
    pos = parse_xml_attr(pos, text, name, sizeof name, value, sizeof value);
    EXPECT_STREQ(name, "title");
    EXPECT_STREQ(value, "Water");
    EXPECT_EQ(parse_xml_attr(pos, text, name, sizeof name, value, sizeof value), 1000);
    EXPECT_EQ(parse_xml_attr(0, "abc", name, sizeof name, value, sizeof value), 1000);
}

TEST_F(DispatchTest, NewStructureLeavesNothingOfTheOld)
{
    const std::string p = file("gly.vrx", GLYCINE);
    ASSERT_EQ(open_named_file(p.c_str()), 1);
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        a.type_qfx = a.type_mm3 = a.type_mmff = a.type_amber = a.type_oplsua = a.type_oplsaa = 77;
        a.flags |= DF_MARK | AF_PI | AF_HBH;
        a.charge = 0.3;
    }
    fixdist.count = 1;
    fixdist.a[0] = 1;
    fixdist.b[0] = 2;
    fixtor.count = 1;
    fixtor.a[0] = 1;
    fixang.count = 1;
    tsbonds[0] = 0.5f;
    ffchoice.fftyped = FF_MM3;
    selected[1] = 1;
    new_structure();
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(nbond, -1);
    EXPECT_EQ(fixdist.count, 0);
    EXPECT_EQ(fixtor.count, 0);
    EXPECT_EQ(fixang.count, 0);
    EXPECT_EQ(tsbonds[0], 0.0f);
    EXPECT_EQ(ffchoice.fftyped, FF_QFX);
    EXPECT_EQ(selected[1], 0);
    EXPECT_STREQ(title, "Untitled");
    for (int i = 1; i <= 3; ++i) {
        const Atom& a = atoms[i];
        EXPECT_EQ(a.type_amber, 0);
        EXPECT_EQ(a.type_oplsua, 0);
        EXPECT_EQ(a.type_oplsaa, 0);
        EXPECT_EQ(a.flags, 0u);
        EXPECT_EQ(a.charge, 0.0);
    }
}

} // namespace

namespace {

class ExchangeDispatchTest : public DispatchTest {};

// Every format of the second exchange set goes out through the Save dispatch
// and comes back through the Open dispatch with its atoms; a damaged file of
// each readable format leaves the structure that was there.
TEST_F(ExchangeDispatchTest, SaveAndOpenEachFormat)
{
    const std::string p = file("gly.vrx", GLYCINE);
    const struct {
        int fmt;
        const char* name;
        bool writes;
        const char* damaged;
    } cases[] = {
        {FMT_MOL2, "g.mol2", true, "@<TRIPOS>MOLECULE\nx\n 5 0\n"},
        {FMT_SYBYL, "g.mol", true, "   9 mol x\n   1   1   0.0 0.0 0.0 C \n"},
        {FMT_ALCHEMY, "g.alc", true, "    2 ATOMS,     0 BONDS,     0 CHARGES\n    1 C3 0 0 0 0\n"},
        {FMT_TINKER, "g.txyz", true, "2 x\n1 C 0 0 0 1 5\n2 C 1.5 0 0 1 1\n"},
        {FMT_CHEM3D, "g.cc2", true, "2\nC 1 0 0 0 1 9\nC 2 1.5 0 0 1 1\n"},
        {FMT_TURBOMOLE, "coord", true, "$coord\n 0.0 0.0 zz c\n$end\n"},
        {FMT_SCHAKAL, "g.dat", true, "TITLE x\nATOM C1 0 0\nEND\n"},
        {FMT_CML, "g.cml", true, "<?xml version=\"1.0\"?>\n<molecule>\n<atom id=\"a1\" elementType=\"C\" x3=\"q\"/>\n"},
        {FMT_XYZ, "g.xyz", false, "3\nx\nC 0 0 0\n"},
        {FMT_C3XML, "g.c3xml", false, "<?xml version=\"1.0\"?>\n<model\n><atom\n id=\"1\"\n symbol=\"C\"\n cartCoords=\"0 0\"\n"},
        {FMT_CSD, "g.dat", false, "#ABCDEF\n"},
    };
    for (const auto& c : cases) {
        headless::clear();
        headless::script_answers({1});
        ASSERT_EQ(open_named_file(p.c_str()), 1) << c.name;
        const int n = natom;
        const double x2 = atoms[2].x;
        if (c.writes) {
            outfmt = c.fmt;
            std::snprintf(outname, sizeof outname, "%s", c.name);
            set_append_flag(0);
            ASSERT_EQ(write_structure_file(), 1) << c.name;
            EXPECT_EQ(natom, n) << c.name;   // saving changes nothing
            headless::script_answers({1});
            std::snprintf(inname, sizeof inname, "%s", c.name);
            infmt = c.fmt;
            ASSERT_EQ(read_structure_file(0), 1) << c.name;
            EXPECT_EQ(natom, n) << c.name;
            EXPECT_NEAR(atoms[2].x, x2, 1e-3) << c.name;
            EXPECT_EQ(atoms[2].iat[0] != 0, true) << c.name;
        }
        EXPECT_TRUE(format_readable(c.fmt)) << c.name;
        EXPECT_EQ(format_writable(c.fmt), c.writes) << c.name;
        // A damaged file: refused, and the structure is the one before.
        file("damaged", c.damaged);
        atoms[1].x = 42.0;
        headless::clear();
        headless::script_answers({1});
        std::snprintf(inname, sizeof inname, "%s", "damaged");
        infmt = c.fmt;
        EXPECT_EQ(read_structure_file(0), 0) << c.name;
        EXPECT_GE(headless::count("error"), 1) << c.name;
        EXPECT_EQ(natom, n) << c.name;
        EXPECT_DOUBLE_EQ(atoms[1].x, 42.0) << c.name;
    }
}

} // namespace
