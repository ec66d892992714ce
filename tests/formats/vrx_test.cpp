// The native structure format: round trips of the fixtures, structure n of a
// multi-structure file, merging, the records the reader takes, bad input
// refused with the tables left as they were, and saving without changing
// the structure in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/vrx_support.h"
#include "support/saved_value.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"

namespace {

using vrxtest::data_path;
using vrxtest::read_file;
using vrxtest::ScratchDir;
using vrxtest::slurp;
using vrxtest::spit;

// The fixture directory without a file name, for read_file(), which takes directory and name
// apart. data_path() gives the joined path that slurp() needs.
std::string data_dir() { return std::string(VX_TEST_DATA) + "/files"; }

// Writes the current structure to dir/name with VRXFOUT(1) and returns the text.
std::string write_to(const ScratchDir& dir, const std::string& name)
{
    // VRXFOUT takes its target from the globals outdir and outname. Only the name is set here, so
    // outdir must still point into dir, as the ScratchDir constructor left it; otherwise the slurp
    // below looks in the wrong place.
    std::snprintf(outname, sizeof outname, "%s", name.c_str());
    // A fatal ASSERT returns without a value and cannot stand in a function that returns a string.
    // A failed save is therefore recorded here and the function goes on to read whatever file
    // there is.
    EXPECT_EQ(VRXFOUT(1), 1);
    return slurp(dir.file(name));
}

// Reads a text given inline as the only structure of a file.
int read_text(const ScratchDir& dir, const std::string& text, int n = 1, int merge = 0)
{
    // The same in.vrx is overwritten on each call, so a loop over cases needs no clean-up between
    // them. The read leaves indir and inname pointing at this file.
    spit(dir.file("in.vrx"), text);
    return read_file(dir.path().string(), "in.vrx", n, merge);
}

// GoogleTest builds a new fixture object per test, so each test gets its own scratch directory,
// and its constructor points indir and outdir there. Reading a fixture moves indir to the data
// directory but leaves outdir, which is why read_file(data_dir(), ...) can be followed directly by
// write_to(dir, ...).
class VrxTest : public vxtest::StateTest {
protected:
    ScratchDir dir;
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(VrxTest, FixturesRoundTrip)
{
    // The two force-field values are part of the case because the saved text depends on them:
    // lonepairs.vrx is expected back under FF_QFX, and lonepairs_mm3.vrx belongs to fftyped
    // FF_MM3.
    struct Case {
        const char* file;
        int ffsel, fftyped;
    } cases[] = {
        {"one.vrx", FF_QFX, FF_QFX},        {"restraints.vrx", FF_QFX, FF_QFX}, {"box.vrx", FF_QFX, FF_QFX},
        {"results.vrx", FF_MM3, FF_MM3},    {"metals.vrx", FF_QFX, FF_QFX},     {"lonepairs.vrx", FF_QFX, FF_QFX},
        {"lonepairs_mm3.vrx", FF_QFX, FF_MM3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        vrxtest::reset_structure_state();
        ASSERT_EQ(read_file(data_dir(), c.file, 1, 0), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        // Set between the read and the save, so the writer sees the values of the case whatever
        // the read left in ffchoice.
        ffchoice.ffsel = c.ffsel;
        ffchoice.fftyped = c.fftyped;
        // Both sides go through slurp(), so carriage returns do not count, but any other
        // difference in spacing, order or number format fails the case.
        EXPECT_EQ(write_to(dir, "out.vrx"), slurp(data_path(c.file)));
    }
}

// Property values of any size read back as written: a moment of inertia of
// 1e308 (once written with 309 digits, read back from the first 63 as
// another number) gives the same file at every save, and the old 309-digit
// form reads as 1e308.
TEST_F(VrxTest, LargePropertyValuesReadBackAsWritten)
{
    // Two atoms 1.5 apart that name each other, the smallest bonded structure; the property lines
    // are added after it.
    const std::string two = "AT 1 1 0 0 0 B 2 1\nAT 2 1 1.5 0 0 B 1 1\n";
    // A 1 and 308 zeros make 309 digits before the point, which is 1e308 written out, followed by
    // six decimals.
    const std::string digits309 = "1" + std::string(308, '0') + ".000000";
    for (const std::string& written : {std::string("1e308"), digits309, std::string("-2.5e200")}) {
        SCOPED_TRACE(written.substr(0, 20));
        vrxtest::reset_structure_state();
        ffchoice.ffsel = FF_QFX;
        ASSERT_EQ(read_text(dir, "{VRX t\n" + two + "mmenergy QFX 3e100\nmoment_inertia " + written + " 2 3\n}\n"),
                  1);
        const double ix = molprops.ix;
        // Compared exactly, without a tolerance: strtod on the same text gives the nearest double,
        // and the reader has to arrive at that one.
        EXPECT_EQ(ix, std::strtod(written.c_str(), nullptr));
        EXPECT_EQ(energies.total, 3e100);
        // The first save is read into reset tables and saved again. Equal texts show that saving
        // is stable, so a value cannot drift a little with each round. The force-field choice is
        // set again after the reset so that both saves run under the same one.
        const std::string first = write_to(dir, "once.vrx");
        vrxtest::reset_structure_state();
        ffchoice.ffsel = FF_QFX;
        ASSERT_EQ(read_file(dir.path().string(), "once.vrx", 1, 0), 1);
        EXPECT_EQ(molprops.ix, ix);
        EXPECT_EQ(energies.total, 3e100);
        EXPECT_EQ(write_to(dir, "twice.vrx"), first);
    }
}

// Takes the three structures out of the file one at a time, each into reset tables, and joins them
// again by appending. The result matches the source only if reading structure n picks up nothing
// from its neighbours and appending adds nothing between them.
TEST_F(VrxTest, SeveralStructuresReadOneByOneAndAppendedGiveTheFileBack)
{
    for (int n = 1; n <= 3; ++n) {
        vrxtest::reset_structure_state();
        ASSERT_EQ(read_file(data_dir(), "several.vrx", n, 0), 1) << n;
        // For n = 1 the flag is 0 and all.vrx is started; for n = 2 and 3 it is 1 and the save
        // goes after what is there. The flag is set after the reset and just before the save that
        // uses it.
        set_append_flag(n > 1 ? 1 : 0);
        std::snprintf(outname, sizeof outname, "all.vrx");
        ASSERT_EQ(VRXFOUT(1), 1);
    }
    EXPECT_EQ(slurp(dir.file("all.vrx")), slurp(data_path("several.vrx")));
}

TEST_F(VrxTest, StructureNOfAMultiStructureFile)
{
    ASSERT_EQ(read_file(data_dir(), "several.vrx", 2, 0), 1);
    EXPECT_STREQ(title, "Ammonia");
    EXPECT_EQ(natom, 4);
    EXPECT_EQ(atoms[1].type_qfx, 8);
    EXPECT_NEAR(atoms[2].x, 1.012, 1e-12);

    vrxtest::reset_structure_state();
    ASSERT_EQ(read_file(data_dir(), "several.vrx", 3, 0), 1);
    EXPECT_STREQ(title, "Formaldehyde");
    EXPECT_EQ(atoms[1].bo[0], 2);
    EXPECT_TRUE(atoms[1].flags & AF_PI);

    // A structure beyond the last one reads nothing, changes nothing and says so.
    vrxtest::reset_structure_state();
    // Marks set by hand, unlike the reset state. A reader that cleared its records before finding
    // that there is no structure 4 would lose the 2.0 and the 1, and the checks below would show
    // it.
    ffchoice.dielectric = 2.0;
    fixtor.count = 1;
    EXPECT_EQ(read_file(data_dir(), "several.vrx", 4, 0), 0);
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(ffchoice.dielectric, 2.0);
    EXPECT_EQ(fixtor.count, 1);
    EXPECT_STREQ(title, "Untitled");
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text, "The file holds no structure 4. The file was not read.");
}

// Reads methanol with 6 atoms, then merges water with 3, which become atoms 7 to 9. Atom numbers
// in the merged bonds have to move up by 6, while the first structure keeps its bonds and its
// title; the title of the merged file goes to the substructure name instead.
TEST_F(VrxTest, MergeAppendsAsANewSubstructure)
{
    ASSERT_EQ(read_file(data_dir(), "one.vrx", 1, 0), 1);
    ASSERT_EQ(natom, 6);
    // Slots count from 0, so this is the second one, whose name is checked as substr.name[1]
    // below. Without it the merge would be directed at the slot the first structure uses.
    substr.cur = 1;   // the dispatch picks the first free slot for a merge
    ASSERT_EQ(read_file(data_dir(), "several.vrx", 1, 1), 1);
    EXPECT_EQ(natom, 9);
    for (int i = 7; i <= 9; ++i)
        EXPECT_EQ(atoms[i].substr, 2u) << i;
    EXPECT_EQ(atoms[7].iat[0], 8);   // file atoms 1 and 2 are atoms 7 and 8 now
    EXPECT_EQ(atoms[8].iat[0], 7);
    EXPECT_EQ(atoms[6].iat[0], 2);   // the existing atoms are untouched
    EXPECT_EQ(atoms[6].iat[1], 0);
    EXPECT_STREQ(substr.name[1], "Water");
    EXPECT_STREQ(title, "Methanol");
    EXPECT_EQ(write_to(dir, "merged.vrx"), slurp(data_path("merged_expected.vrx")));
}

// The counts stay at 3 torsions and 2 distances after a merge, so a merging read may neither clear
// the restraint tables nor add to them when the merged structure brings none.
TEST_F(VrxTest, MergeKeepsTheTorsionRestraintsOfTheStructure)
{
    ASSERT_EQ(read_file(data_dir(), "restraints.vrx", 1, 0), 1);
    ASSERT_EQ(fixtor.count, 3);
    substr.cur = 1;
    ASSERT_EQ(read_file(data_dir(), "several.vrx", 1, 1), 1);
    EXPECT_EQ(fixtor.count, 3);
    EXPECT_EQ(fixdist.count, 2);
}

TEST_F(VrxTest, RestraintsAreReadIntoTheirTables)
{
    // Restraints are stored from index 0, but the atom numbers inside them count from 1. For a
    // driven torsion the target is set to the start value, here -180, with the end and step kept
    // beside it.
    ASSERT_EQ(read_file(data_dir(), "restraints.vrx", 1, 0), 1);
    ASSERT_EQ(fixtor.count, 3);
    EXPECT_EQ(fixtor.a[0], 1);
    EXPECT_EQ(fixtor.d[0], 4);
    EXPECT_EQ(fixtor.start[0], -180);
    EXPECT_EQ(fixtor.target[0], -180);
    EXPECT_EQ(fixtor.end[0], 180);
    EXPECT_EQ(fixtor.step[0], 30);
    EXPECT_EQ(fixtor.a[2], 4);
    ASSERT_EQ(fixdist.count, 2);
    EXPECT_EQ(fixdist.b[1], 3);
    // The restraint tables keep floats, so these are compared as floats; against the double 2.55
    // the stored value would not be equal.
    EXPECT_FLOAT_EQ(fixdist.r0[1], 2.55f);
    EXPECT_FLOAT_EQ(fixdist.k[1], 50.0f);
    ASSERT_EQ(fixang.count, 1);
    EXPECT_EQ(fixang.c[0], 3);
    EXPECT_FLOAT_EQ(fixang.theta0[0], 112.0f);
}

TEST_F(VrxTest, BoxResultsAndMetalsAreReadIntoTheirRecords)
{
    ASSERT_EQ(read_file(data_dir(), "box.vrx", 1, 0), 1);
    EXPECT_EQ(pbcbox.nmol, 2);
    EXPECT_DOUBLE_EQ(pbcbox.density, 0.998);
    EXPECT_DOUBLE_EQ(pbcbox.c, 9.8652);
    EXPECT_EQ(atoms[5].molnum, 2);
    EXPECT_DOUBLE_EQ(atoms[4].charge, -0.834);

    // Without the reset a value left by the box fixture could satisfy a check meant for this file.
    // The same holds before the metals below.
    vrxtest::reset_structure_state();
    ASSERT_EQ(read_file(data_dir(), "results.vrx", 1, 0), 1);
    EXPECT_EQ(ffchoice.elecmode, 1);
    EXPECT_EQ(pistuf.scf, 2);
    EXPECT_EQ(pistuf.pipr, 1);
    EXPECT_DOUBLE_EQ(ffchoice.dielectric, 4.0);
    EXPECT_DOUBLE_EQ(energies.total, -12.5);
    EXPECT_DOUBLE_EQ(molprops.heatform, -93.4);
    EXPECT_DOUBLE_EQ(molprops.iz, 171.25);
    EXPECT_FLOAT_EQ(tsbonds[14], 1.5f);
    EXPECT_DOUBLE_EQ(atoms[4].charge, 1e-05);   // written as 1e-05 by %g; the exponent is kept
    ASSERT_EQ(reslist.count, 2);
    // The residue list counts from 0 and atoms from 1: entry 1 is the second residue, and it
    // begins at atom 5.
    EXPECT_EQ(reslist.first_atom[1], 5);
    EXPECT_EQ(atoms[5].restype, 2);
    EXPECT_EQ(atoms[3].type_mm3, 3);

    vrxtest::reset_structure_state();
    ASSERT_EQ(read_file(data_dir(), "metals.vrx", 1, 0), 1);
    EXPECT_EQ(atoms[1].type_qfx, 316);
    EXPECT_EQ(atoms[1].type_mm3, 316);
    // Order 9 is accepted and stored at both ends of the bond, while the bad-input table below has
    // 7 refused. The range check on bond orders is therefore not a single upper limit.
    EXPECT_EQ(atoms[1].bo[0], 9);
    EXPECT_EQ(atoms[2].bo[0], 9);
    EXPECT_TRUE(atoms[1].flags & AF_COORD);
    EXPECT_TRUE(atoms[3].flags & AF_COORD);
    // Masking with all four metal flags compares the whole group at once. It fails when a flag is
    // missing and also when AF_METAL3 is set though it should not be, and it ignores unrelated
    // flags such as AF_COORD.
    EXPECT_EQ(atoms[1].flags & (AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4),
              AF_METAL1 | AF_METAL2 | AF_METAL4);
    EXPECT_EQ(atoms[4].flags & (AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4), AF_METAL2);
    // The lone 0x10 setting and the second value with it survive a save.
    EXPECT_EQ(atoms[5].flags & (AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4),
              AF_METAL1 | AF_METAL3 | AF_METAL4);
    EXPECT_FLOAT_EQ(atoms[4].radius, 1.222f);
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(VrxTest, SavingWithoutLonePairsLeavesTheStructureAsItWas)
{
    // With fftyped at FF_MM3 the lone pairs are left out of the file, yet they must stay in
    // memory. The atoms and distance restraints are copied before the save and compared byte by
    // byte after it, so a writer that removes or renumbers atoms in the live tables is caught,
    // even when it touches a field no other check names.
    ASSERT_EQ(read_file(data_dir(), "lonepairs.vrx", 1, 0), 1);
    ASSERT_EQ(natom, 7);
    // Atoms count from 1, so natom + 1 records are copied: the unused slot 0 and atoms 1 to 7.
    std::vector<Atom> before(atoms.begin(), atoms.begin() + natom + 1);
    FixDist dist_before = fixdist;
    ffchoice.fftyped = FF_MM3;
    EXPECT_EQ(write_to(dir, "mm3.vrx"), slurp(data_path("lonepairs_mm3.vrx")));
    EXPECT_EQ(natom, 7);
    EXPECT_EQ(std::memcmp(before.data(), atoms.data(), before.size() * sizeof(Atom)), 0);
    EXPECT_EQ(std::memcmp(&dist_before, &fixdist, sizeof fixdist), 0);
}

TEST_F(VrxTest, SavingWritesEveryTorsionRestraint)
{
    // Five atoms in a row along x, so that the torsions below name atoms that exist. Without them
    // the read at the end would be refused for naming missing atoms.
    for (int i = 1; i <= 5; ++i)
        ASSERT_GT(makeatom(1, i, 0, 0, ""), 0);
    // The table is filled directly rather than through a reader, so the test rests on the writer
    // alone up to the second read.
    fixtor.count = 5;
    for (int i = 0; i < 5; ++i) {
        fixtor.a[i] = 1;
        fixtor.b[i] = 2;
        fixtor.c[i] = 3;
        // Even entries end on atom 5 and odd ones on atom 4, so neighbouring lines differ. The
        // last entry, i = 4, gives d = 5, start 40 and end 45, which is the line looked for below.
        fixtor.d[i] = (i % 2) ? 4 : 5;
        fixtor.start[i] = 10 * i;
        fixtor.end[i] = 10 * i + 5;
        fixtor.step[i] = 1;
    }
    std::string text = write_to(dir, "tor.vrx");
    size_t count = 0;
    // The newline in the pattern counts DD only at the start of a line. Starting again at p + 1
    // moves past the last hit; starting at p would find it for ever.
    for (size_t p = text.find("\nDD "); p != std::string::npos; p = text.find("\nDD ", p + 1))
        ++count;
    EXPECT_EQ(count, 5u);
    EXPECT_NE(text.find("DD 1 2 3 5 FROM 40 TO 45 BY 1\n"), std::string::npos);

    vrxtest::reset_structure_state();
    ASSERT_EQ(read_file(dir.path().string(), "tor.vrx", 1, 0), 1);
    EXPECT_EQ(fixtor.count, 5);
    EXPECT_EQ(fixtor.start[4], 40);
}

TEST_F(VrxTest, CoordinatesAreKeptToTheDecimalsWritten)
{
    // The three values have at most four decimals and up to four digits before the point. They
    // come back as the same doubles, and a second save gives the same text, so nothing is cut off
    // by the column width.
    ASSERT_GT(makeatom(1, 1234.5678, -9876.5432, 0.0001, ""), 0);
    std::string text = write_to(dir, "big.vrx");
    vrxtest::reset_structure_state();
    ASSERT_EQ(read_file(dir.path().string(), "big.vrx", 1, 0), 1);
    EXPECT_DOUBLE_EQ(atoms[1].x, 1234.5678);
    EXPECT_DOUBLE_EQ(atoms[1].y, -9876.5432);
    EXPECT_EQ(write_to(dir, "big2.vrx"), text);
}

TEST_F(VrxTest, UnwritableFileIsReportedNotFatal)
{
    ASSERT_GT(makeatom(1, 0, 0, 0, ""), 0);
    // The parent directories do not exist, so the file cannot be created. The save must return 0
    // and leave a message with its caption, and the program must go on.
    std::snprintf(outdir, sizeof outdir, "%s", dir.file("no/such/dir").c_str());
    std::snprintf(outname, sizeof outname, "x.vrx");
    EXPECT_EQ(VRXFOUT(1), 0);
    EXPECT_EQ(headless::last("error").text, "Error opening file in VRXFOUT. Cannot create file");
    EXPECT_EQ(headless::last("error").caption, "VRX File");
}

// Mode 2 writes voran.bak into workdir and uses neither outdir nor outname. The text begins with
// the title Untitled because no file has been read, and with NA 1 for the single atom.
TEST_F(VrxTest, BackupGoesToTheWorkingDirectory)
{
    ASSERT_GT(makeatom(1, 0, 0, 0, ""), 0);
    {
        // The inner block limits the time that workdir points into the scratch directory to this
        // one save; keep has to be made before workdir is overwritten.
        const vxtest::SavedValue keep(workdir);
        std::snprintf(workdir, sizeof workdir, "%s", dir.path().string().c_str());
        EXPECT_EQ(VRXFOUT(2), 1);
    }
    // Searching backwards from position 0 can match only at position 0, so this asks whether the
    // text begins with the header and the atom count.
    EXPECT_EQ(slurp(dir.file("voran.bak")).rfind("{VRX Untitled\nNA 1\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// What the reader takes from single records

TEST_F(VrxTest, RecordsOfTheReader)
{
    // Each body is put between this header and a closing brace and read into reset tables, so what
    // check() finds comes from that body alone. A body needs no atom lines: the mmenergy and FL
    // cases are complete without any.
    const std::string head = "{VRX t\n";
    struct Case {
        const char* what;
        std::string body;
        // A plain function pointer is enough because the lambdas capture nothing; they look at the
        // global tables.
        bool (*check)();
    } cases[] = {
        {"symbol atom", "AT 1 CL 0 0 0 B\n",
         [] { return natom == 1 && atoms[1].atnum == 17 && toolstate.anchor == 1 && std::strcmp(atoms[1].name, "Cl") == 0; }},
        {"typed atom of another force field", "ATOMTYPES 3\nAT 1 12 0 0 0 B\n",
         [] { return natom == 1 && atoms[1].type_mm3 == 12 && atoms[1].type_qfx == 12 && ffchoice.filetypes == 3; }},
        {"atom line ending after z", "AT 1 12 0 0 0\n", [] { return natom == 1 && atoms[1].type_qfx == 12; }},
        {"bond on both lines made once", "AT 1 1 0 0 0 B 2 1\nAT 2 1 1.5 0 0 B 1 1\n",
         [] { return atoms[1].bo[0] == 1 && atoms[1].iat[1] == 0 && atoms[2].iat[0] == 1; }},
        {"order missing", "AT 1 1 0 0 0 B 2 P\nAT 2 1 1.5 0 0 B 1\n",
         [] { return atoms[1].bo[0] == 1 && (atoms[1].flags & AF_PI) != 0; }},
        {"mmenergy MM3", "mmenergy MM3 -12.5\n", [] { return energies.total == -12.5; }},
        {"mmenergy MMFF94", "mmenergy MMFF94 -12.5\n", [] { return energies.total == -12.5; }},
        {"mmenergy QFX", "mmenergy QFX 7.25\n", [] { return energies.total == 7.25; }},
        {"FL options joined to their values", "FL EINT4 DIELC3.000000\n",
         [] { return ffchoice.elecmode == 4 && ffchoice.dielectric == 3.0; }},
        {"no DIELC gives 1.5", "FL EINT1\n", [] { return ffchoice.elecmode == 1 && ffchoice.dielectric == 1.5; }},
        {"FL option without a value", "FL PRINT UV2 PIPL XX PIPR3\n",
         [] { return pistuf.scf == 2 && pistuf.pipr == 0; }},
        {"charge with an exponent", "AT 1 1 0 0 0 B C -2.5e-05\n", [] { return atoms[1].charge == -2.5e-05; }},
        {"substructure name kept as written", "SSNAME Ligand 2\nAT 1 1 0 0 0 B S 0\n",
         [] { return std::strcmp(substr.name[0], "Ligand 2") == 0 && substr.used[0] == 1; }},
        {"attach points", "AT 1 1 0 0 0 B\nAT 2 1 0 0 0 B\nAT 3 1 0 0 0 B\nNT 1 CT 3\n5PRIME 2\n3PRIME 3\nFG 1\n",
         [] {
             // Atom 3 is named by both CT and 3PRIME and atom 1 by both NT and FG. Comparing with
             // the full mask requires both flags, where a plain test of the bits would pass with
             // one.
             return (atoms[1].flags & (AP_NTERM | AP_FG)) == (AP_NTERM | AP_FG) &&
                    (atoms[3].flags & (AP_CTERM | AP_3PRIME)) == (AP_CTERM | AP_3PRIME) &&
                    (atoms[2].flags & AP_5PRIME) != 0;
         }},
        {"sugar links", "AT 1 1 0 0 0 B\nAT 2 1 0 0 0 B\nAT 3 1 0 0 0 B\nOT 1 XX 2 OTWO 3 OTHR 2 OSIX 1\n",
         [] {
             // The word XX stands where a known keyword would, so the 2 after it must not mark
             // atom 2 as AP_CTERM. The keywords on the rest of the line are still read and give
             // atoms 3, 2 and 1.
             return (atoms[1].flags & AP_NTERM) && !(atoms[2].flags & AP_CTERM) && get_o2_atom() == 3 &&
                    get_o3_atom() == 2 && get_o6_atom() == 1;
         }},
        {"start", "AT 1 1 0 0 0 B\nAT 2 1 0 0 0 B\nSTART 1 TO 2\n",
         [] { return (atoms[1].flags & AP_FG) && (atoms[2].flags & AP_FG); }},
        {"ignored lines", "SS x\nCO anything 1 2\nXYZZY 3\n\nAT 1 1 0 0 0 B\n", [] { return natom == 1; }},
        {"hydrogens present", "AT 1 5 0 0 0 B\n", [] { return toolstate.hydrogens == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vrxtest::reset_structure_state();
        std::string text = head + c.body + "}\n";
        EXPECT_EQ(read_text(dir, text), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        EXPECT_TRUE(c.check());
    }
}

TEST_F(VrxTest, TitleFromTheHeaderLine)
{
    // Seventy characters, past both limits: the title keeps 60 and the substructure name 20. The
    // second case shows the limits apart, since its 34 characters fit the title whole while the
    // name stops after "A title that is long". Blanks before the title are dropped and a tab
    // becomes a space.
    const std::string long_title(70, 'x');
    struct Case {
        std::string header;
        std::string title;
        std::string name0;
    } cases[] = {
        {"{VRX Short title", "Short title", "Short title"},
        {"{VRX A title that is longer than twenty", "A title that is longer than twenty", "A title that is long"},
        {"{VRX    " + long_title, std::string(60, 'x'), std::string(20, 'x')},
        {"{VRX tab\there", "tab here", "tab here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        vrxtest::reset_structure_state();
        // The file is just a header and a brace. A structure without atoms is accepted, in
        // contrast to the files without a header in the bad-input test.
        ASSERT_EQ(read_text(dir, c.header + "\n}\n"), 1);
        EXPECT_EQ(std::string(title), c.title);
        EXPECT_EQ(std::string(substr.name[0]), c.name0);
    }
}

// ---------------------------------------------------------------------------
// Bad input

struct TableState {
    int natom;
    std::vector<Atom> records;
    std::string title;
    Substructures substr;
    int nfixdist, nfixtor, nres;
    double energy, dielectric;
    int elecmode;
};

TableState capture()
{
    TableState s;
    s.natom = natom;
    // Goes up to 19 slots past the last atom, so atoms a reader made and then dropped merely by
    // lowering natom are noticed too. The limit at MAXATOM keeps the copy inside the table when it
    // is nearly full, as in the capacity test.
    s.records.assign(atoms.begin(), atoms.begin() + std::min(natom + 20, MAXATOM));
    s.title = title;
    s.substr = substr;
    s.nfixdist = fixdist.count;
    s.nfixtor = fixtor.count;
    s.nres = reslist.count;
    s.energy = energies.total;
    s.dielectric = ffchoice.dielectric;
    s.elecmode = ffchoice.elecmode;
    return s;
}

void expect_same(const TableState& a, const TableState& b)
{
    EXPECT_EQ(a.natom, b.natom);
    // The bytes are compared, so a change in any field of an atom counts, including fields that no
    // test names.
    EXPECT_EQ(std::memcmp(a.records.data(), b.records.data(), a.records.size() * sizeof(Atom)), 0);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(std::memcmp(&a.substr, &b.substr, sizeof a.substr), 0);
    EXPECT_EQ(a.nfixdist, b.nfixdist);
    EXPECT_EQ(a.nfixtor, b.nfixtor);
    EXPECT_EQ(a.nres, b.nres);
    EXPECT_EQ(a.energy, b.energy);
    EXPECT_EQ(a.dielectric, b.dielectric);
    EXPECT_EQ(a.elecmode, b.elecmode);
}

TEST_F(VrxTest, BadInputIsRefusedAndTheTablesStayAsTheyWere)
{
    const std::string two = "AT 1 1 0 0 0 B 2 1\nAT 2 1 1.5 0 0 B 1 1\n";
    // Each of the three lines is 21 characters long with its newline, which the cases cut by:
    // substr(0, 21) is the first line, substr(42) the third, and substr(23) starts after the AT of
    // the second.
    const std::string three = "AT 1 1 0.1 0.2 0.3 B\nAT 2 1 1.5 0.2 0.3 B\nAT 3 1 3.0 0.2 0.3 B\n";
    // Atom 1 is bonded to atoms 2 to 17, which is 16 bonds, one more than the 15 an atom can have.
    // The lines of the other atoms name atom 1 in return, so nothing else in the text is wrong.
    std::string sixteen = "AT 1 1 0 0 0 B";
    for (int j = 2; j <= 17; ++j)
        sixteen += " " + std::to_string(j) + " 1";
    sixteen += "\n";
    for (int j = 2; j <= 17; ++j)
        sixteen += "AT " + std::to_string(j) + " 5 " + std::to_string(j) + " 0 0 B 1 1\n";
    std::string eleven_dd;
    // One line more than the ten driven torsions the table holds, all on atoms that exist, so the
    // count is the reason for the refusal.
    for (int i = 0; i < 11; ++i)
        eleven_dd += "DD 1 2 1 2 FROM 0 TO 0 BY 0\n";

    struct Case {
        const char* what;
        std::string text;
        // With 1 the bad text is merged into a structure that has restraints, which must survive;
        // with 0 it is read into reset tables.
        int merge;
        // Part of the expected message, looked for anywhere in the text, so the wording around it
        // may change. Where it names a line, the count starts at 1 with the first line of the
        // file, blank lines included.
        std::string message;
    } cases[] = {
        {"truncated file", "{VRX t\nNA 2\nFL EINT1\n" + two, 1, "The file ends before the end of the structure"},
        {"truncated atom line", "{VRX t\nAT 1 1 0.0 0.0\n}\n", 1, "Line 2 is not a valid AT line"},
        {"NA above capacity", "{VRX t\nNA 20001\n}\n", 1, "more than the 19989 a structure can hold"},
        {"AT above capacity", "{VRX t\n" + two + "AT 20001 1 0 0 0 B\n}\n", 1,
         "The file holds 20001 atoms"},
        {"AT 0", "{VRX t\nAT 0 1 0 0 0 B\n}\n", 1, "atoms are numbered from 1"},
        {"AT twice", "{VRX t\n" + two + "AT 2 1 0 0 0 B\n}\n", 1, "Line 4 gives atom 2 a second time"},
        {"bond to a missing atom", "{VRX t\nAT 1 1 0 0 0 B 5 1\n}\n", 1,
         "Line 2 names atom 5, which is not in the structure"},
        {"bond back to a missing atom", "{VRX t\nAT 3 1 0 0 0 B 1 1\n}\n", 1, "names atom 1, which is not"},
        {"attach point to a missing atom", "{VRX t\n" + two + "NT 9\n}\n", 1, "names atom 9, which is not"},
        {"restraint to a missing atom", "{VRX t\n" + two + "FIX DIS 1 9 R 1.0 K 1.0\n}\n", 1,
         "names atom 9, which is not"},
        {"residue to a missing atom", "{VRX t\n" + two + "Residue 1  1  7\n}\n", 1, "names atom 7, which is not"},
        {"over-long line", "{VRX t\n" + two + "CO " + std::string(1200, 'c') + "\n}\n", 1,
         "Line 4 is longer than 1000 characters"},
        {"count that does not match", "{VRX t\nNA 3\n" + two + "}\n", 1, "The structure gives NA 3 but holds 2 atoms"},
        {"bond order out of range", "{VRX t\nAT 1 1 0 0 0 B 2 7\nAT 2 1 1 0 0 B 1 7\n}\n", 1, "the order 7"},
        {"sixteen bonds", "{VRX t\n" + sixteen + "}\n", 1, "would have more than 15 bonds"},
        {"substructure out of range", "{VRX t\nAT 1 1 0 0 0 B S 40\n}\n", 0, "substructure 40"},
        {"over-long symbol", "{VRX t\nAT 1 CARBON 0 0 0 B\n}\n", 1, "not a valid AT line"},
        {"no type", "{VRX t\nAT 1 * 0 0 0 B\n}\n", 1, "not a valid AT line"},
        {"coordinate out of range", "{VRX t\nAT 1 1 1e999 0 0 B\n}\n", 1, "not a valid AT line"},
        {"types of a force field that cannot be read", "{VRX t\nATOMTYPES 8\nAT 1 5 0 0 0 B\n}\n", 1,
         "Input atom does not have valid atomic symbol or atom type"},
        {"eleven driven torsions", "{VRX t\n" + two + eleven_dd + "}\n", 0, "more than 10 fixed torsions"},
        {"truncated NMOL", "{VRX t\nNMOL 2 DENSITY 1.0 BOX 3.0\n}\n", 1, "not a valid NMOL line"},
        // Kept as floats: 1e308 would be saved as "K inf", a file no reader takes.
        {"restraint constant past a float", "{VRX t\n" + two + "FIX DIS 1 2 R 1.0 K1e308 100.000\n}\n", 1,
         "Line 4 is not a valid FIX line"},
        {"restraint target past a float", "{VRX t\n" + two + "FIX DIS 1 2 R 1e39 K 5.0\n}\n", 1,
         "Line 4 is not a valid FIX line"},
        // A file that does not begin with a structure header is no native
        // file: its first "}" would close an empty structure.
        {"no header, a word and a brace", "hello\n}\n", 0, "Line 1 is not the header of a structure"},
        {"no header, NA and a brace", "NA 3\n}\n", 1, "Line 1 is not the header of a structure"},
        {"no header after blank lines", "\n  \nAT 1 1 0 0 0 B\n}\n", 0, "Line 3 is not the header of a structure"},
        {"random bytes", std::string("\x8f\x02\xffq}\n\x01}\n", 9), 0, "Line 1 is not the header of a structure"},
        {"blank lines only", "\n\n", 0, "The file is empty"},
        // A restraint without its force constant would be lost at the next save.
        {"restraint without K", "{VRX t\n" + two + "FIX DIS 1 2 R 2.5\n}\n", 1,
         "Line 4 gives a restraint without its force constant"},
        {"restraint with K nan", "{VRX t\n" + two + "FIX DIS 1 2 R 2.5 Knan\n}\n", 1,
         "Line 4 gives a restraint without its force constant"},
        {"restraint with a word for K", "{VRX t\n" + two + "FIX DIS 1 2 R 2.5 K five\n}\n", 1,
         "Line 4 is not a valid FIX line"},
        {"dipole inf", "{VRX t\n" + two + "dipole_moment inf\n}\n", 1, "Line 4 is not a valid dipole_moment line"},
        {"heat of formation nan", "{VRX t\n" + two + "heat_formation nan\n}\n", 1,
         "Line 4 is not a valid heat_formation line"},
        {"inertia nan", "{VRX t\n" + two + "moment_inertia 1.0 nan 2.0\n}\n", 1,
         "Line 4 is not a valid moment_inertia line"},
        {"charge nan", "{VRX t\nAT 1 1 0 0 0 B C nan\n}\n", 1, "Line 2 gives atom 1 no valid charge"},
        {"radius inf", "{VRX t\nAT 1 1 0 0 0 B R inf\n}\n", 1, "Line 2 gives atom 1 no valid radius"},
        {"formal charge out of range", "{VRX t\nAT 1 1 0 0 0 B FC 12\n}\n", 1,
         "Line 2 gives atom 1 no valid formal charge"},
        {"formal charge not a number", "{VRX t\nAT 1 1 0 0 0 B FC minus\n}\n", 1,
         "Line 2 gives atom 1 no valid formal charge"},
        // Without NA the AT lines stand together: a blank or unknown line
        // among them is an atom line lost or broken.
        {"no NA, an atom line blanked", "{VRX t\n" + three.substr(0, 21) + "\n" + three.substr(42) + "}\n", 0,
         "Line 3, among the atom lines, is no AT line"},
        {"no NA, an atom line's first word damaged", "{VRX t\n" + three.substr(0, 21) + "junk" + three.substr(23) + "}\n",
         1, "Line 3, among the atom lines, is no AT line"},
        {"no NA, an atom line broken in two", "{VRX t\n" + three.substr(0, 21) + "AT 2 1\n 1.5 0 0\n" +
         three.substr(42) + "}\n", 0, "Line 3 is not a valid AT line"},
        {"no NA, an atom line's end on a line of its own", "{VRX t\n" + three.substr(0, 21) + "AT 2 1 1.5 0 0\n0.0\n" +
         three.substr(42) + "}\n", 1, "Line 4, among the atom lines, is no AT line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vrxtest::reset_structure_state();
        if (c.merge) {
            // What the program had: a structure with restraints and results.
            ASSERT_EQ(read_file(data_dir(), "restraints.vrx", 1, 0), 1);
            substr.cur = 1;
        }
        // Drops messages from loading the first structure, so that the count of one below belongs
        // to the bad read.
        headless::clear();
        // Taken after substr.cur is set, because the copy includes the substructure record and is
        // compared whole.
        TableState before = capture();
        EXPECT_EQ(read_text(dir, c.text, 1, c.merge), 0);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_NE(headless::last("error").text.find(c.message), std::string::npos) << headless::last("error").text;
        expect_same(before, capture());
    }
}

// The formal charge goes last on the atom line ("FC q", after ML), so a
// reader that does not know it loses nothing else; it reads back, and
// cyclopentadienide keeps the charge MMFF94 types it by.
// Blank lines and comments before, after or (with NA) among the atom lines
// still read every atom.
TEST_F(VrxTest, AtomLinesReadWholeAroundBlankAndCommentLines)
{
    const std::string at1 = "AT 1 1 0.1 0.2 0.3 B\n", at2 = "AT 2 1 1.5 0.2 0.3 B\n", at3 = "AT 3 1 3.0 0.2 0.3 B\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"blank lines before and after the atoms", "{VRX t\n\n" + at1 + at2 + at3 + "\n\n}\n"},
        {"a comment among the atoms", "{VRX t\n" + at1 + "CO made by hand\n" + at2 + at3 + "}\n"},
        {"with NA, a blank line among the atoms", "{VRX t\nNA 3\n" + at1 + "\n" + at2 + at3 + "}\n"},
        {"records after the atoms", "{VRX t\n" + at1 + at2 + at3 + "\nunknown 1\ndipole_moment 1.0\n}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vrxtest::reset_structure_state();
        headless::clear();
        ASSERT_EQ(read_text(dir, c.text), 1) << headless::last("error").text;
        EXPECT_EQ(natom, 3);
        // The x of the third line shows that all three lines were read and that the blank or
        // comment line did not shift the numbering.
        EXPECT_DOUBLE_EQ(atoms[3].x, 3.0);
    }
}

TEST_F(VrxTest, FormalChargesAreSavedAndReadBack)
{
    vrxtest::reset_structure_state();
    // Covers the three forms: a formal charge after ML, one without ML, and an atom line with
    // none, which has to read as 0.
    const std::string text = "{VRX ions\nNA 3\nATOMTYPES 1\nNMOL 1 DENSITY 1.0 BOX 10 10 10\n"
                             "AT 1 5 0 0 0 B ML 1 FC -1\nAT 2 1 3 0 0 B FC 2\nAT 3 1 6 0 0 B ML 1\n}\n";
    ASSERT_EQ(read_text(dir, text, 1, 0), 1) << headless::last("error").text;
    ASSERT_EQ(natom, 3);
    EXPECT_EQ(atoms[1].fcharge, -1.0f);
    EXPECT_EQ(atoms[1].molnum, 1);
    EXPECT_EQ(atoms[2].fcharge, 2.0f);
    EXPECT_EQ(atoms[3].fcharge, 0.0f);
    const std::string saved = write_to(dir, "ions.vrx");
    // The newline in the pattern makes sure that the charge ends the line, after the molecule
    // number.
    EXPECT_NE(saved.find(" ML 1 FC -1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(" FC 2\n"), std::string::npos) << saved;
    vrxtest::reset_structure_state();
    ASSERT_EQ(read_file(dir.path().string(), "ions.vrx", 1, 0), 1);
    EXPECT_EQ(atoms[1].fcharge, -1.0f);
    EXPECT_EQ(atoms[2].fcharge, 2.0f);
}

// A restraint line's force constant is kept: saved and read back it is the
// same restraint.
TEST_F(VrxTest, RestraintsKeepTheirForceConstants)
{
    vrxtest::reset_structure_state();
    // A chain 1-2-3 with a distance restraint between its two ends, which are not bonded to each
    // other.
    const std::string text = "{VRX r\nAT 1 1 0 0 0 B 2 1\nAT 2 1 1.5 0 0 B 1 1 3 1\nAT 3 1 2 1.4 0 B 2 1\n"
                             "FIX DIS 1 3 R 2.5 K 7.25\n}\n";
    ASSERT_EQ(read_text(dir, text, 1, 0), 1) << headless::last("error").text;
    ASSERT_EQ(fixdist.count, 1);
    // The constant comes out with three decimals, 7.25 as 7.250, on the same line as the target
    // distance.
    EXPECT_NE(write_to(dir, "r.vrx").find("FIX DIS 1 3 R   2.500 K   7.250"), std::string::npos);
}

TEST_F(VrxTest, MakeatomCapacityStopsTheReadAndUndoesIt)
{
    ASSERT_EQ(read_file(data_dir(), "one.vrx", 1, 0), 1);
    // The table is made to look nearly full by raising the count alone. The limit is 19989, so two
    // of the three water atoms fit and the third does not, and the failure comes in the middle of
    // the merge.
    natom = 19987;   // room for two more atoms
    substr.cur = 1;
    TableState before = capture();
    EXPECT_EQ(read_file(data_dir(), "several.vrx", 1, 1), 0);   // three atoms
    char limit[200];
    // The expected text comes from the routine that words the limit message, given the same three
    // atoms, so the test does not repeat the wording.
    atom_limit_text(3, limit, sizeof limit);
    EXPECT_EQ(headless::last("error").text, limit);
    expect_same(before, capture());
    // The first slot after the old end, where the first water atom would have gone. It has to be
    // empty again, not just left out of the count.
    EXPECT_EQ(atoms[19988].type, 0);
}

TEST_F(VrxTest, MissingFileIsReportedNotFatal)
{
    EXPECT_EQ(read_file(dir.path().string(), "absent.vrx", 1, 0), 0);
    EXPECT_NE(headless::last("error").text.find("Cannot open the file"), std::string::npos);
    EXPECT_EQ(natom, 0);
}

// ---------------------------------------------------------------------------
// The sequential coordinate reader

TEST_F(VrxTest, SequentialReaderLoadsCoordinatesStructureByStructure)
{
    // Each structure gets coordinates of its own from shift: the atoms are at x = shift, shift + 1
    // and shift - 0.25, and the FBND value is shift / 10. A step that gives a structure the
    // numbers of another is seen at once.
    auto water = [](double shift) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "{VRX w\nNA 3\nAT 1 6 %f 0 0 B 2 1 3 1\nAT 2 21 %f 0 0 B 1 1\nAT 3 21 %f 1 0 B 1 1\nFBND %f\n}\n",
                      shift, shift + 1.0, shift - 0.25, shift / 10.0);
        return std::string(buf);
    };
    spit(dir.file("frames.vrx"), water(0.0) + water(1.0) + water(2.0) + "{VRX cut\nAT 1 6 9 9 9 B\n");
    // The sequential reader replaces the coordinates of atoms already in the table, so the
    // structure has to be loaded first.
    ASSERT_EQ(read_file(dir.path().string(), "frames.vrx", 1, 0), 1);
    std::snprintf(inname, sizeof inname, "frames.vrx");
    // A step number of 0 opens the file named by inname, 1 and up read the next structure, and -1
    // closes it. A return of 0 means success.
    ASSERT_EQ(step_vrx_file(0, 0), 0);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(step_vrx_file(k, 0), 0) << k;
        // Structure k was written with shift k - 1. For k = 2 that gives x = 1, 2 and 0.75, and an
        // FBND value of 0.1.
        EXPECT_DOUBLE_EQ(atoms[1].x, k - 1.0);
        EXPECT_DOUBLE_EQ(atoms[2].x, k);
        EXPECT_DOUBLE_EQ(atoms[3].x, k - 1.25);
        EXPECT_FLOAT_EQ(tsbonds[0], static_cast<float>((k - 1) / 10.0));
    }
    EXPECT_EQ(headless::count("error"), 0);
    // The last structure is cut short: nothing of it is taken, and the user
    // is told which file ends where (not taken for the end of the file).
    EXPECT_NE(step_vrx_file(4, 0), 0);
    // Still the x of the third structure; the cut one would have put 9 here.
    EXPECT_DOUBLE_EQ(atoms[1].x, 2.0);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text,
              "The file ends inside the structure that starts at line 22, before its \"}\" (line 23). The "
              "structures that follow were not read.\n\nFile: " +
                  dir.file("frames.vrx"));
    // Reading on after the failure fails again but adds no second message, as the count below
    // shows.
    EXPECT_NE(step_vrx_file(5, 0), 0);
    EXPECT_EQ(step_vrx_file(-1, 0), 0);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(headless::count("error"), 1);
    // A file of whole structures ends without a word.
    spit(dir.file("whole.vrx"), water(5.0) + "\n");
    std::snprintf(inname, sizeof inname, "whole.vrx");
    ASSERT_EQ(step_vrx_file(0, 0), 0);
    EXPECT_EQ(step_vrx_file(1, 0), 0);
    // Running out of structures after a whole one also returns non-zero, so the caller tells the
    // normal end from a damaged file by the message, which is missing here.
    EXPECT_NE(step_vrx_file(2, 0), 0);
    step_vrx_file(-1, 0);
    EXPECT_EQ(headless::count("error"), 1);
}

// Each structure is read whole or refused: a structure whose atom lines are
// not every atom it holds, or name atoms the structure in the table lacks,
// or a damaged header that would give a structure the next one's
// coordinates, is refused with its file and line, and no coordinate of it is
// taken.
TEST_F(VrxTest, SequentialReaderTakesAStructureWholeOrRefusesIt)
{
    const std::string good = "{VRX w\nNA 3\nAT 1 6 1 0 0 B 2 1 3 1\nAT 2 21 2 0 0 B 1 1\nAT 3 21 3 1 0 B 1 1\n}\n";
    const struct {
        const char* what;
        std::string text;
        int line;   // the line the message names
    } cases[] = {
        {"an AT line lost (NA 3, two lines)", "{VRX w\nNA 3\nAT 1 6 1 0 0\nAT 3 21 3 1 0\n}\n", 5},
        {"an AT line blanked, no NA", "{VRX w\nAT 1 6 1 0 0\n\nAT 3 21 3 1 0\n}\n", 3},
        {"an AT line broken, no NA", "{VRX w\nAT 1 6 1 0 0\nXT 2 21 2 0 0\nAT 3 21 3 1 0\n}\n", 3},
        {"the last AT line lost, numbers with a gap", "{VRX w\nAT 1 6 1 0 0\nAT 3 21 3 1 0\n}\n", 4},
        {"an atom the structure lacks", "{VRX w\nNA 4\nAT 1 6 1 0 0\nAT 2 21 2 0 0\nAT 3 21 3 1 0\n"
                                        "AT 4 21 4 1 0\n}\n", 6},
        {"an atom given twice", "{VRX w\nNA 3\nAT 1 6 1 0 0\nAT 2 21 2 0 0\nAT 2 21 3 1 0\n}\n", 5},
        {"atom number 0", "{VRX w\nAT 0 6 1 0 0\n}\n", 2},
        {"a count that is no number", "{VRX w\nNA x\nAT 1 6 1 0 0\n}\n", 2},
        {"a damaged header", "{VRY w\nNA 3\nAT 1 6 9 0 0\nAT 2 21 9 0 0\nAT 3 21 9 1 0\n}\n" + good, 1},
        {"an attach point on an atom the structure lacks", "{VRX w\nAT 1 6 1 0 0\nAT 2 21 2 0 0\n"
                                                           "AT 3 21 3 1 0\nNT 7 CT 1\n}\n", 5},
    };
    // Puts three atoms in the table, which the structures in the cases are measured against.
    ASSERT_EQ(read_text(dir, good), 1);
    ASSERT_EQ(natom, 3);
    std::snprintf(inname, sizeof inname, "steps.vrx");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No case text contains 42, so a single coordinate taken from a refused structure would
        // show. It is set again for each case.
        for (int i = 1; i <= natom; ++i)
            atoms[i].x = 42.0;
        // The good structure follows the bad one to catch a reader that skips ahead: with the
        // damaged header, for instance, it would take the next structure's coordinates and report
        // success.
        spit(dir.file("steps.vrx"), c.text + good);
        headless::clear();
        ASSERT_EQ(step_vrx_file(0, 0), 0);
        EXPECT_NE(step_vrx_file(1, 0), 0);
        ASSERT_EQ(headless::count("error"), 1);
        const std::string msg = headless::last("error").text;
        EXPECT_NE(msg.find("(line " + std::to_string(c.line) + ")"), std::string::npos) << msg;
        EXPECT_NE(msg.find("File: " + dir.file("steps.vrx")), std::string::npos) << msg;
        for (int i = 1; i <= natom; ++i)
            EXPECT_DOUBLE_EQ(atoms[i].x, 42.0) << i;
        EXPECT_NE(step_vrx_file(2, 0), 0);   // the stream is closed
        // Closes before the next round overwrites steps.vrx and opens it again.
        step_vrx_file(-1, 0);
        EXPECT_EQ(natom, 3);
    }
    // The good structure after them reads.
    spit(dir.file("steps.vrx"), good);
    ASSERT_EQ(step_vrx_file(0, 0), 0);
    EXPECT_EQ(step_vrx_file(1, 0), 0);
    EXPECT_DOUBLE_EQ(atoms[3].y, 1.0);
    step_vrx_file(-1, 0);
}

TEST_F(VrxTest, SequentialReaderRefusesAtomsBeyondCapacity)
{
    spit(dir.file("bad.vrx"), "{VRX a\nAT 1 6 5 5 5 B\nAT 20000 6 0 0 0 B\n}\n");
    ASSERT_GT(makeatom(6, 0, 0, 0, ""), 0);
    std::snprintf(inname, sizeof inname, "bad.vrx");
    ASSERT_EQ(step_vrx_file(0, 0), 0);
    EXPECT_NE(step_vrx_file(1, 0), 0);
    // Only the beginning of the message is compared, so whatever follows the line number is left
    // open.
    EXPECT_EQ(headless::last("error").text.rfind(" Maximum number of atoms exceeded in VRXFIN at atom read (line 3).", 0),
              0u);
    EXPECT_EQ(headless::last("error").caption, "Error");
    EXPECT_DOUBLE_EQ(atoms[1].x, 0.0);
    step_vrx_file(-1, 0);
}

} // namespace
