// MDL molfile and SD-file reader and writer: agreement with RDKit on records
// of the MMFF94 suite, round trips, flat drawings, charges, merges and
// damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "build/perceive.h"
#include "formats/format_test_util.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/makeatom.h"

using namespace fmttest;

namespace {

// Exercises read_sdf and write_sdf on global tables: a test names a file with set_input or
// set_output, calls the reader or writer, then inspects natom, atoms[], title and the bonds, all
// numbered from 1. Input comes from the MMFF94 subset or from text that molblock, atom_line and
// bond_line assemble and a TempFile holds. Because the tables outlive a call, tests empty them
// with empty_structure_tables or reset_all before a further read; otherwise atoms of the previous
// record could satisfy or spoil the checks. Both calls return 1 on success and 0 on refusal, and
// headless::count tells how many errors were reported.
class Sdf : public FormatTest {};

// A V2000 record from atom lines and bond lines.
std::string molblock(const std::string& title, const std::vector<std::string>& atom_lines,
                     const std::vector<std::string>& bond_lines, const std::string& props = "")
{
    // The counts line is 39 characters and a line feed while both counts stay within their three
    // columns, that is up to 999 atoms and 999 bonds.
    char counts[64];
    std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n",
                  static_cast<int>(atom_lines.size()), static_cast<int>(bond_lines.size()));
    // The header is fixed at three lines before the counts: title, program line and an empty
    // comment line. The program line "  test" carries no dimension code, and
    // ThreeDimensionalRecordsAreNeverLifted searches for exactly this text to put another program
    // line in its place.
    std::string s = title + "\n  test\n\n" + counts;
    for (const auto& a : atom_lines)
        s += a + "\n";
    for (const auto& b : bond_lines)
        s += b + "\n";
    // The property text goes in as it is, so a caller must end each of its lines with a line feed,
    // or "M  END" would run on from the last one.
    return s + props + "M  END\n$$$$\n";
}

// chg is the code of the atom block, not the charge itself: 3 stands for +1 and 5 for -1, and 0
// for none. Coordinates are rounded to four decimals, so tests compare what is read with a
// tolerance or with the printed text, not with the doubles passed in.
std::string atom_line(double x, double y, double z, const char* sym, int chg = 0)
{
    char buf[100];
    // The fields sit in fixed columns: three coordinates of ten, a blank, the symbol padded to
    // three, the mass difference, then the charge code in three. An "N" with code 3 thus gives "N
    // 0  3  0", the text that ChargedNitrogenAndOxygenKeepTheirCodes looks for in written files.
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s 0%3d  0  0  0  0  0  0  0  0  0  0", x, y, z, sym, chg);
    return buf;
}

// Atom numbers count from 1 within the record. In stereo, 1 is a wedge and 6 a hash, with a as the
// narrow end, so b is the atom that moves out of the plane.
std::string bond_line(int a, int b, int type, int stereo = 0)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%3d", a, b, type, stereo);
    return buf;
}

void expect_matches(const RefRecord& ref, int rec)
{
    // The counts must agree before the loop, since ref.atoms is indexed by natom. A failed ASSERT
    // leaves this helper only; the calling test goes on with its next record.
    ASSERT_EQ(natom, ref.natom) << "record " << rec;
    for (int i = 1; i <= natom; ++i) {
        // The tables count atoms from 1 and the reference from 0, hence i - 1. Each reference
        // entry holds the atomic number first and the formal charge second.
        EXPECT_EQ(atoms[i].atnum, ref.atoms[i - 1][0]) << "record " << rec << " atom " << i;
        EXPECT_EQ(static_cast<int>(atoms[i].fcharge), ref.atoms[i - 1][1]) << "record " << rec << " atom " << i;
    }
    EXPECT_EQ(bonds_of(1, natom), ref.bonds) << "record " << rec;
}

// Reference: tests/data/formats/mmff_subset.rdkit, made by
// `/usr/bin/python3 tests/tools/format_refs.py refs` (RDKit 2022.09.3,
// Chem.SDMolSupplier(sanitize=False, removeHs=False)) from the 37 records
// that `format_refs.py cut` took from MMFF94_dative.sdf (every 21st record).
TEST_F(Sdf, EveryRecordReadsAsRdkitReadsIt)
{
    std::vector<RefRecord> ref = read_ref(data_path("mmff_subset.rdkit"));
    // A fixed count keeps the test from passing on an empty or shortened reference, where the loop
    // below would check little or nothing.
    ASSERT_EQ(ref.size(), 37u);
    int charged = 0;
    // Records read by number, the last first, so each one is found directly.
    for (int r = static_cast<int>(ref.size()); r >= 1; --r) {
        empty_structure_tables();
        set_input(data_path("mmff_subset.sdf"));
        ASSERT_EQ(read_sdf(r, 0), 1);
        expect_matches(ref[r - 1], r);
        for (int i = 1; i <= natom; ++i)
            charged += atoms[i].fcharge != 0.0f;
    }
    // Without a charged atom in the data, the charge comparisons in expect_matches would hold even
    // if charges were never read.
    EXPECT_GT(charged, 0);   // the subset holds charged atoms (M  CHG lines)
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(Sdf, WrittenRecordsReadBackTheSame)
{
    // The same reference judges the second reading, so an error in writing shows up even where the
    // reader would agree with itself.
    std::vector<RefRecord> ref = read_ref(data_path("mmff_subset.rdkit"));
    TempFile out("roundtrip.sdf");
    for (int r = 1; r <= static_cast<int>(ref.size()); ++r) {
        empty_structure_tables();
        set_input(data_path("mmff_subset.sdf"));
        ASSERT_EQ(read_sdf(r, 0), 1);
        // The first record starts the file anew and the later ones are appended, so record r of
        // the output corresponds to record r of the input.
        set_output(out.path, r > 1);
        ASSERT_EQ(write_sdf(), 1);
    }
    for (int r = 1; r <= static_cast<int>(ref.size()); ++r) {
        // The file just written now serves as input; records are asked for by number, which also
        // checks that each one was closed by its separator.
        empty_structure_tables();
        set_input(out.path);
        ASSERT_EQ(read_sdf(r, 0), 1);
        expect_matches(ref[r - 1], r);
    }
}

TEST_F(Sdf, CoordinatedBondSurvivesRoundTrip)
{
    // The atoms are numbered in the order they are made: Zn 1, N 2, C 3. The checks after reading
    // rely on the writer keeping that order.
    int zn = makeatom(0, 0, 0, 0, "Zn");
    int n = makeatom(0, 2.0, 0, 0, "N");
    int c = makeatom(0, 3.4, 0, 0, "C");
    make_bond(n, c, 1);
    // Order 9 marks the coordinated bond in the bond table. It has to come back as 9, not as an
    // ordinary single bond, while the N-C bond beside it stays 1.
    make_bond(zn, n, 9);
    TempFile out("coord.sdf");
    set_output(out.path);
    ASSERT_EQ(write_sdf(), 1);
    empty_structure_tables();
    set_input(out.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    ASSERT_EQ(natom, 3);
    EXPECT_EQ(bond_order(1, 2), 9);
    EXPECT_EQ(bond_order(2, 3), 1);
}

TEST_F(Sdf, RecordNIsTheOneAfterTheNMinusFirstSeparator)
{
    TempFile f("five.sdf");
    std::string text;
    // Record r gets r atoms and the title "rec" plus r, so both natom and title tell which record
    // was really read. Being one off would give 2 or 4 atoms instead of 3.
    for (int r = 1; r <= 5; ++r)
        text += molblock("rec" + std::to_string(r), std::vector<std::string>(r, atom_line(r, 0, 1, "C")), {});
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_sdf(3, 0), 1);
    EXPECT_EQ(natom, 3);
    EXPECT_STREQ(title, "rec3");
}

TEST_F(Sdf, RecordsAreFoundWhateverTheLineEnds)
{
    std::string lf;
    for (int r = 1; r <= 5; ++r)
        lf += molblock("rec" + std::to_string(r), std::vector<std::string>(r, atom_line(r, 0, 1, "C")), {});
    // The same text is tried with each of the three line ends; every line feed of lf is replaced,
    // so the separators and blank header lines change as well.
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (char c : lf)
            text += c == '\n' ? std::string(end) : std::string(1, c);
        reset_all();
        TempFile f("ends.sdf");
        f.write(text);
        set_input(f.path);
        // The order goes back and forth, so a record must be found both ahead of and behind the
        // one read before it.
        for (int r : {4, 2, 5, 1}) {
            empty_structure_tables();
            ASSERT_EQ(read_sdf(r, 0), 1) << r;
            EXPECT_EQ(natom, r);
            EXPECT_EQ(std::string(title), "rec" + std::to_string(r));
        }
    }
}

TEST_F(Sdf, ARewrittenFileIsSearchedAgain)
{
    // The path stays the same while the content changes, so any record positions kept from the
    // first search would be out of date.
    TempFile f("again.sdf");
    std::string two = molblock("a1", {atom_line(0, 0, 1, "C")}, {}) + molblock("a2", {atom_line(0, 0, 1, "O")}, {});
    f.write(two);
    set_input(f.path);
    ASSERT_EQ(read_sdf(2, 0), 1);
    EXPECT_STREQ(title, "a2");
    // The longer first title moves the start of record 2, and record 3 exists in the new text
    // only. Positions remembered from the old file would miss both.
    f.write(molblock("b1 longer title", {atom_line(0, 0, 1, "C")}, {}) + molblock("b2", {atom_line(0, 0, 1, "N")}, {}) +
            molblock("b3", {atom_line(0, 0, 1, "S")}, {}));
    empty_structure_tables();
    ASSERT_EQ(read_sdf(3, 0), 1);
    EXPECT_STREQ(title, "b3");
    empty_structure_tables();
    ASSERT_EQ(read_sdf(2, 0), 1);
    EXPECT_STREQ(title, "b2");
    // The old record 2 held an oxygen, so atomic number 7 proves that the atoms, and not just the
    // title, come from the new text.
    EXPECT_EQ(atoms[1].atnum, 7);
}

// A session keeps the file open: records in order, out of order and back to
// the first (after a byte-order mark), whatever the line ends; another file
// named meanwhile is read from that file.
TEST_F(Sdf, ASessionReadsEveryRecordOfTheFileItKeepsOpen)
{
    std::string lf;
    for (int r = 1; r <= 5; ++r)
        lf += molblock("rec" + std::to_string(r), std::vector<std::string>(r, atom_line(r, 0, 1, "C")), {});
    // The second record here has two atoms, just like "rec2" of the session file; the title "o2"
    // is what tells them apart.
    const std::string other_text = molblock("o1", {atom_line(0, 0, 1, "N")}, {}) +
                                   molblock("o2", {atom_line(0, 0, 1, "O"), atom_line(1, 0, 1, "O")}, {});
    TempFile other("other.sdf");
    other.write(other_text);
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // The mark stands before the title of record 1, so that record shows whether it is
        // skipped: the title must be "rec1" with no extra bytes, also when the reader returns to
        // the start.
        for (const char* bom : {"", "\xEF\xBB\xBF"}) {
            SCOPED_TRACE(std::string(bom).empty() ? "no mark" : "byte-order mark");
            SCOPED_TRACE(std::string(end) == "\n" ? "LF" : std::string(end) == "\r" ? "CR" : "CR LF");
            std::string text = bom;
            for (char c : lf)
                text += c == '\n' ? std::string(end) : std::string(1, c);
            reset_all();
            TempFile f("session.sdf");
            f.write(text);
            // Declared after f, so at the end of each turn the session is destroyed before the
            // file it reads.
            const SdfReadSession session;
            auto expect_record = [&](int r) {
                // The input is named again for each record because the part below points it at the
                // other file; naming the same path must not disturb the session.
                set_input(f.path);
                empty_structure_tables();
                ASSERT_EQ(read_sdf(r, 0), 1) << r;
                EXPECT_EQ(natom, r);
                EXPECT_EQ(std::string(title), "rec" + std::to_string(r));
            };
            // Five reads in order, then jumps: back to 3 and 1, ahead to 5, back to 2 and 1. This
            // covers reading on from the current place as well as returning to records already
            // passed.
            for (int r : {1, 2, 3, 4, 5, 3, 1, 5, 2, 1})
                expect_record(r);
            set_input(other.path);
            empty_structure_tables();
            ASSERT_EQ(read_sdf(2, 0), 1);
            EXPECT_STREQ(title, "o2");
            EXPECT_EQ(natom, 2);
            // After the detour the session must serve its own file again, first from the middle
            // and then from the start.
            for (int r : {4, 1})
                expect_record(r);
            EXPECT_EQ(read_sdf(6, 0), 0);   // no such record: told, as without a session
        }
    }
}

// Records of a file larger than the reader's blocks, in a session and
// without one, whatever the line ends: the line end that falls on byte
// 65,535 (a CR LF pair split across the reader's blocks, an LF or a CR ending
// the block) and the lines that run across block edges are read whole.
TEST_F(Sdf, RecordsAcrossTheReadBlocksAreReadWhole)
{
    // Atom counts run from 1 to 7 and differ between neighbouring records, and x starts at r.
    // Record 9, for example, has 9 % 7 + 1 = 3 atoms at x = 9.00, 9.01 and 9.02, so a record read
    // from the wrong place does not match.
    auto record = [](int r, const std::string& title) {
        std::vector<std::string> lines;
        for (int k = 0; k < r % 7 + 1; ++k)
            lines.push_back(atom_line(r + 0.01 * k, k, 1, "C"));
        return molblock(title, lines, {});
    };
    // Offsets count from 0, so 65,535 is the last byte of a block of 65,536.
    const size_t edge = 65535;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(std::string(end) == "\n" ? "LF" : std::string(end) == "\r" ? "CR" : "CR LF");
        // Line ends are converted record by record, before the size is measured, since CR LF makes
        // the text longer and the padding below depends on true byte offsets.
        auto with_ends = [&](const std::string& lf) {
            std::string text;
            for (char c : lf)
                text += c == '\n' ? std::string(end) : std::string(1, c);
            return text;
        };
        std::string text;
        std::vector<std::string> titles;
        int padded = 0;
        // Growing past three times the edge puts several block borders inside the file; beyond the
        // first, they fall wherever the records happen to lie.
        while (text.size() < 3 * edge) {
            const int r = static_cast<int>(titles.size()) + 1;
            std::string title = "rec" + std::to_string(r);
            // Only the first record that starts within 400 bytes of the edge is padded; padded
            // then holds its number and stops further padding. With 65,300 bytes so far and a
            // title of 6 characters, 65,535 - 65,300 - 6 = 229 letters are added, the title fills
            // offsets 65,300 to 65,534, and its line end begins at 65,535.
            if (padded == 0 && text.size() + 400 > edge) {
                // This record's title line ends on the last byte of the first block.
                title += std::string(edge - text.size() - title.size(), 'x');
                padded = r;
            }
            titles.push_back(title);
            text += with_ends(record(r, title));
        }
        ASSERT_GT(padded, 0);
        // Confirms the padding arithmetic: if the line end were elsewhere, the reads below would
        // pass without testing the split they are meant for.
        ASSERT_EQ(text[edge], end[0]);
        reset_all();
        TempFile f("blocks.sdf");
        f.write(text);
        const int last = static_cast<int>(titles.size());
        auto expect_record = [&](int r) {
            set_input(f.path);
            empty_structure_tables();
            ASSERT_EQ(read_sdf(r, 0), 1) << r;
            ASSERT_EQ(natom, r % 7 + 1) << r;
            // Atom lines carry four decimals, which sets the tolerance. Checking x on each atom
            // also reveals a line that was cut or joined at a block edge.
            for (int k = 0; k < natom; ++k)
                EXPECT_NEAR(atoms[k + 1].x, r + 0.01 * k, 1e-4) << r;
            // The padded title can be hundreds of characters long while title is an array of fixed
            // size, so it is not compared; the atom count and x values still identify that record.
            if (r != padded)
                EXPECT_EQ(std::string(title), titles[static_cast<size_t>(r - 1)]);
        };
        {
            // The inner braces end the session before the last loop, which repeats the critical
            // records without one.
            const SdfReadSession session;
            for (int r = 1; r <= last; ++r)
                expect_record(r);
            // Jumps around the padded record: the one after it, the record itself, both ends of
            // the file, and the one before it.
            for (int r : {padded + 1, padded, 1, last, padded - 1})
                expect_record(r);
        }
        for (int r : {padded, padded + 1, last})
            expect_record(r);
    }
}

// Without a session every read opens the file again and sees it rewritten;
// after one ends, so does the next read.
TEST_F(Sdf, AFileRewrittenAfterASessionIsSearchedAgain)
{
    TempFile f("after.sdf");
    f.write(molblock("a1", {atom_line(0, 0, 1, "C")}, {}) + molblock("a2", {atom_line(0, 0, 1, "O")}, {}));
    set_input(f.path);
    {
        // The session lives only inside these braces, so the file is rewritten after it has ended
        // and not while it is held open.
        const SdfReadSession session;
        ASSERT_EQ(read_sdf(2, 0), 1);
        EXPECT_STREQ(title, "a2");
    }
    // The longer first title shifts record 2, so a position kept from the session would land in
    // the wrong place; the nitrogen in the new record 2 replaces an oxygen.
    f.write(molblock("b1 a longer title", {atom_line(0, 0, 1, "C")}, {}) +
            molblock("b2", {atom_line(0, 0, 1, "N")}, {}) + molblock("b3", {atom_line(0, 0, 1, "S")}, {}));
    empty_structure_tables();
    ASSERT_EQ(read_sdf(2, 0), 1);
    EXPECT_STREQ(title, "b2");
    EXPECT_EQ(atoms[1].atnum, 7);
    empty_structure_tables();
    ASSERT_EQ(read_sdf(1, 0), 1);
    EXPECT_STREQ(title, "b1 a longer title");
}

TEST_F(Sdf, FlatWedgeAndHashLiftTheirSecondAtom)
{
    struct Case {
        int stereo;
        // The expected height is the lift of 0.7, up for a wedge and down for a hash, plus the
        // 0.05 that an even-numbered atom gets: 0.75 and -0.65.
        double z;
    } cases[] = {{1, 0.7 + 0.05}, {6, -0.7 + 0.05}};
    for (const Case& c : cases) {
        reset_all();
        TempFile f("wedge.sdf");
        f.write(molblock("w", {atom_line(0, 0, 0, "C"), atom_line(1.0, 0.5, 0, "H"), atom_line(-1.0, 0.5, 0, "Cl")},
                         {bond_line(1, 2, 1, c.stereo), bond_line(1, 3, 1)}));
        set_input(f.path);
        ASSERT_EQ(read_sdf(1, 0), 1);
        EXPECT_NEAR(atoms[2].z, c.z, 1e-6) << c.stereo;
        // Atom 1, at the narrow end, is not lifted; it only gets the -0.05 of an odd-numbered
        // atom.
        EXPECT_NEAR(atoms[1].z, -0.05, 1e-6);
        EXPECT_EQ(atoms[2].type, 60);
    }
}

// Records that are three-dimensional (by the program line's dimension code,
// or by any atom off z = 0) are read as written, however planar: benzene,
// formic acid and BF3 in the xy plane, a wedge in a 3-D file, square-planar
// XeF4. Only a drawing (no code, every z zero) is lifted.
TEST_F(Sdf, ThreeDimensionalRecordsAreNeverLifted)
{
    // The dimension code occupies columns 21 and 22 of the program line, so the blanks in these
    // two strings matter: 5 blanks, 5 letters and 10 blanks put "3D" or "2D" exactly there.
    const std::string program3d = "     RDKit          3D";
    const std::string program2d = "     RDKit          2D";
    std::vector<std::string> benzene, benzene_bonds;
    for (int k = 0; k < 6; ++k) {
        double t = k * std::numbers::pi / 3.0;
        benzene.push_back(atom_line(1.3915 * std::cos(t), 1.3915 * std::sin(t), 0.0, "C"));
    }
    for (int k = 0; k < 6; ++k) {
        double t = k * std::numbers::pi / 3.0;
        benzene.push_back(atom_line(2.4715 * std::cos(t), 2.4715 * std::sin(t), 0.0, "H"));
        // Double and single bonds alternate round the ring, starting with a double bond between 1
        // and 2. The remainder closes it: for k = 5 the bond runs from atom 6 to 6 % 6 + 1 = 1.
        benzene_bonds.push_back(bond_line(k + 1, (k + 1) % 6 + 1, k % 2 == 0 ? 2 : 1));
        benzene_bonds.push_back(bond_line(k + 1, k + 7, 1));
    }
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> atoms, bonds;
        // Whether z is expected to change. The same benzene appears with true and false, so the
        // program line alone decides between those cases.
        bool lifted;
    } cases[] = {
        {"benzene 3D", program3d, benzene, benzene_bonds, false},
        {"formic acid 3D",
         program3d,
         {atom_line(0, 0.42, 0, "C"), atom_line(-1.12, 0.9, 0, "O"), atom_line(1.13, -0.32, 0, "O"),
          atom_line(0.95, 1.0, 0, "H"), atom_line(1.9, 0.3, 0, "H")},
         {bond_line(1, 2, 2), bond_line(1, 3, 1), bond_line(1, 4, 1), bond_line(3, 5, 1)},
         false},
        {"BF3 3D",
         program3d,
         {atom_line(0, 0, 0, "B"), atom_line(1.31, 0, 0, "F"), atom_line(-0.655, 1.1345, 0, "F"),
          atom_line(-0.655, -1.1345, 0, "F")},
         {bond_line(1, 2, 1), bond_line(1, 3, 1), bond_line(1, 4, 1)},
         false},
        {"XeF4 3D",
         program3d,
         {atom_line(0, 0, 0, "Xe"), atom_line(1.95, 0, 0, "F"), atom_line(-1.95, 0, 0, "F"),
          atom_line(0, 1.95, 0, "F"), atom_line(0, -1.95, 0, "F")},
         {bond_line(1, 2, 1), bond_line(1, 3, 1), bond_line(1, 4, 1), bond_line(1, 5, 1)},
         false},
        {"wedge in a 3D record",
         program3d,
         {atom_line(0, 0, 0, "C"), atom_line(1.0, 0.5, 0, "H"), atom_line(-1.0, 0.5, 0, "Cl")},
         {bond_line(1, 2, 1, 1), bond_line(1, 3, 1)},
         false},
        {"one atom off the plane, no code",
         "  test",
         {atom_line(0, 0, 0, "C"), atom_line(1.0, 0.5, 0.02, "H"), atom_line(-1.0, 0.5, 0, "Cl")},
         {bond_line(1, 2, 1, 1), bond_line(1, 3, 1)},
         false},
        {"benzene drawn 2D", program2d, benzene, benzene_bonds, true},
        {"benzene, no code, all z zero", "  test", benzene, benzene_bonds, true},
    };
    for (const auto& c : cases) {
        reset_all();
        std::string text = molblock("planar", c.atoms, c.bonds);
        // Swaps the program line that molblock wrote. The title "planar" does not contain the
        // searched text, so the first match is the right line; the cases without a code replace it
        // by itself.
        text.replace(text.find("  test"), 6, c.program);
        TempFile f("planar.sdf");
        f.write(text);
        set_input(f.path);
        ASSERT_EQ(read_sdf(1, 0), 1) << c.name;
        ASSERT_EQ(natom, static_cast<int>(c.atoms.size())) << c.name;
        bool moved = false;
        for (int i = 1; i <= natom; ++i) {
            float x, y, z;
            // The expected position is parsed from the atom line itself, so it carries the same
            // rounding to four decimals and can be compared exactly as float.
            ASSERT_EQ(std::sscanf(c.atoms[static_cast<size_t>(i - 1)].c_str(), "%f %f %f", &x, &y, &z), 3);
            EXPECT_EQ(static_cast<float>(atoms[i].x), x) << c.name << " atom " << i;
            EXPECT_EQ(static_cast<float>(atoms[i].y), y) << c.name << " atom " << i;
            // One displaced atom is enough to count as lifted, whereas x and y have to stay as
            // written even for a drawing.
            moved = moved || static_cast<float>(atoms[i].z) != z;
        }
        EXPECT_EQ(moved, c.lifted) << c.name;
    }
}

TEST_F(Sdf, MethylFollowsWedgedCarbon)
{
    TempFile f("methyl.sdf");
    // Only the bond from 1 to 2 is a wedge; the three hydrogens have plain bonds to atom 2. Their
    // height therefore shows that the lift is carried on to the atoms attached to the wedged
    // carbon.
    f.write(molblock("m",
                     {atom_line(0, 0, 0, "C"), atom_line(1.5, 0, 0, "C"), atom_line(2.0, 1.0, 0, "H"),
                      atom_line(2.0, -1.0, 0, "H"), atom_line(2.5, 0.2, 0, "H")},
                     {bond_line(1, 2, 1, 1), bond_line(2, 3, 1), bond_line(2, 4, 1), bond_line(2, 5, 1)}));
    set_input(f.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    // Atoms 2..5 at 0.7, then -0.05, +0.05 alternately by atom number.
    EXPECT_NEAR(atoms[2].z, 0.75, 1e-6);
    EXPECT_NEAR(atoms[3].z, 0.65, 1e-6);
    EXPECT_NEAR(atoms[4].z, 0.75, 1e-6);
    EXPECT_NEAR(atoms[5].z, 0.65, 1e-6);
}

TEST_F(Sdf, AromaticBondsAreReadAsSingleAndPerceived)
{
    std::vector<std::string> a, b;
    for (int k = 0; k < 6; ++k) {
        double t = k * std::numbers::pi / 3.0;
        a.push_back(atom_line(1.39 * std::cos(t), 1.39 * std::sin(t), 0.0, "C"));
    }
    for (int k = 0; k < 6; ++k) {
        double t = k * std::numbers::pi / 3.0;
        a.push_back(atom_line(2.47 * std::cos(t), 2.47 * std::sin(t), 0.0, "H"));
        // Type 4 is the molfile's aromatic bond. The table is expected to hold whole single and
        // double bonds instead, which the checks below count.
        b.push_back(bond_line(k + 1, (k + 1) % 6 + 1, 4));
        b.push_back(bond_line(k + 1, k + 7, 1));
    }
    TempFile f("benzene.sdf");
    f.write(molblock("benzene", a, b));
    set_input(f.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    int doubles = 0;
    for (int k = 1; k <= 6; ++k) {
        int s = 0;
        for (int j = 0; j < MAXIAT; ++j)
            s += atoms[k].bo[j];
        // Each ring carbon must end with one double bond, one single ring bond and its hydrogen: 2
        // + 1 + 1 = 4. Neither six single bonds nor two doubles on one atom would pass.
        EXPECT_EQ(s, 4) << k;
        // The ring bonds are 1-2, 2-3 and so on up to 6-1, where k % 6 + 1 wraps round; each
        // double bond adds one.
        doubles += bond_order(k, k % 6 + 1) == 2;
    }
    EXPECT_EQ(doubles, 3);
}

TEST_F(Sdf, ChargedNitrogenAndOxygenKeepTheirCodes)
{
    TempFile f("ions.sdf");
    f.write(molblock("ions", {atom_line(0, 0, 0, "N", 3), atom_line(3, 0, 1, "O", 5), atom_line(6, 0, 1, "Na", 0)}, {}));
    set_input(f.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    // Code 3 on nitrogen leads to QFX type 41 and code 5 on oxygen to type 42.
    EXPECT_EQ(atoms[1].type_qfx, 41);
    EXPECT_EQ(atoms[2].type_qfx, 42);
    EXPECT_EQ(atoms[3].atnum, 11);   // sodium is not made a nitrogen
    TempFile out("ions_out.sdf");
    set_output(out.path);
    ASSERT_EQ(write_sdf(), 1);
    std::string text = out.read();
    // The writer has to turn the types back into the same codes, 3 and 5, in the charge column of
    // the atom lines.
    EXPECT_NE(text.find("N   0  3  0"), std::string::npos) << text;
    EXPECT_NE(text.find("O   0  5  0"), std::string::npos) << text;
}


// Nitrogen and oxygen are made from their QFX types; the element must not
// depend on whether a parameter file is loaded yet, nor on a force field
// without a type column of its own.
TEST_F(Sdf, NitrogenAndOxygenKeepTheirElementWhateverTablesAreLoaded)
{
    TempFile f("no.sdf");
    f.write(molblock("no", {atom_line(0, 0, 0, "N"), atom_line(1.4, 0, 0, "O"), atom_line(2.8, 0, 0, "N", 3),
                            atom_line(4.2, 0, 0, "O", 5), atom_line(5.6, 0, 0, "C")},
                     {bond_line(1, 2, 1), bond_line(3, 4, 1)}));
    struct Case {
        const char* what;
        bool tables;
        int ffparm;
    };
    // The same file is read under three states of the global tables, and elements, masses and
    // names must come out right in each.
    for (const Case& c : {Case{"no parameter file", false, FF_QFX}, Case{"QFX", true, FF_QFX},
                          Case{"OPLS-UA", true, FF_OPLSUA}}) {
        SCOPED_TRACE(c.what);
        if (c.tables)
            reset_all();
        else
            clear_all();
        ffchoice.ffparm = c.ffparm;
        set_input(f.path);
        ASSERT_EQ(read_sdf(1, 0), 1);
        ASSERT_EQ(natom, 5);
        // The leading 0 is a filler that lets the list be indexed by atom number from 1. Atoms 3
        // and 4 are the charged nitrogen and oxygen.
        const int want[] = {0, 7, 8, 7, 8, 6};
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(atoms[i].atnum, want[i]) << "atom " << i;
            EXPECT_GT(atoms[i].mass, 1.0) << "atom " << i;
        }
        EXPECT_STREQ(atoms[1].name, "N");
        EXPECT_STREQ(atoms[2].name, "O");
    }
    // ffchoice is global and outlives this test, so the choice made by the last case is put back
    // to QFX.
    ffchoice.ffparm = FF_QFX;
}
TEST_F(Sdf, ChargeLinesReplaceAtomBlockCharges)
{
    TempFile f("chg.sdf");
    // The property line lists two pairs of atom and charge: atom 2 gets -1 and atom 3 gets +2.
    // Atom 1 has code 3, that is +1, in the atom block and is not listed.
    f.write(molblock("chg", {atom_line(0, 0, 0, "C", 3), atom_line(3, 0, 1, "S"), atom_line(6, 0, 1, "O")}, {},
                     "M  CHG  2   2  -1   3   2\n"));
    set_input(f.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    // A single charge line makes all charges of the atom block void, so atom 1 ends neutral
    // although its own code says +1.
    EXPECT_EQ(atoms[1].fcharge, 0.0f);
    EXPECT_EQ(atoms[2].fcharge, -1.0f);
    EXPECT_EQ(atoms[3].fcharge, 2.0f);
}

TEST_F(Sdf, UntitledSaveNamesTheStructure)
{
    makeatom(0, 0, 0, 0, "C");
    // An empty title is what makes the writer supply its substitute name, which it also stores in
    // the global title.
    title[0] = '\0';
    TempFile out("untitled.sdf");
    set_output(out.path);
    ASSERT_EQ(write_sdf(), 1);
    std::string text = out.read();
    // rfind with start position 0 can match at the beginning only, so this tests that the file
    // starts with the name.
    EXPECT_EQ(text.rfind("SDF Unknow structure\n", 0), 0u);
    EXPECT_NE(text.find(">  <name>\nSDF Unknow structure\n\n$$$$\n"), std::string::npos);
    EXPECT_STREQ(title, "SDF Unknow structure");
    // Read back, the data value names the record that has no title line.
    std::string untitled = "\n" + text.substr(text.find('\n') + 1);
    TempFile f("untitled_in.sdf");
    f.write(untitled);
    // Overwrites the title left by the save; otherwise the last check would hold even if the
    // reader never set it.
    std::snprintf(title, sizeof title, "%s", "x");
    set_input(f.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    EXPECT_STREQ(title, "SDF Unknow structure");
}

TEST_F(Sdf, LonePairsAreLeftOutAndTheTableKeepsThem)
{
    int o = makeatom_fftype(6, FF_QFX, 0, 0, 0, "");
    int h = makeatom(0, 0.96, 0, 0, "H");
    // The lone pair is made last, as atom 3, so leaving it out does not renumber the oxygen and
    // hydrogen, and their bond stays 1-2 in the file.
    int lp = makeatom_fftype(20, FF_QFX, -0.3, 0.5, 0, "");
    make_bond(o, h, 1);
    make_bond(o, lp, 1);
    TempFile out("lp.sdf");
    set_output(out.path);
    ASSERT_EQ(write_sdf(), 1);
    // Leaving the lone pair out concerns the file only: the table must still hold three atoms
    // after the save, with type 20 in its place.
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(atoms[3].type_qfx, 20);
    empty_structure_tables();
    set_input(out.path);
    ASSERT_EQ(read_sdf(1, 0), 1);
    EXPECT_EQ(natom, 2);
    EXPECT_EQ(bond_order(1, 2), 1);
}

TEST_F(Sdf, MergeOffsetsBondsAndMarksTheSubstructure)
{
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.5, 0, 0, "C");
    make_bond(1, 2, 1);
    // The current substructure decides which bit the merged atoms get: bit 3, so the value 8.
    substr.cur = 3;
    TempFile f("merge.sdf");
    f.write(molblock("m", {atom_line(0, 0, 1, "C"), atom_line(1.2, 0, 1, "O")}, {bond_line(1, 2, 2)}));
    set_input(f.path);
    // A second argument of 1 adds the record to the atoms already present. With two atoms there,
    // file atoms 1 and 2 become 3 and 4, and the file's bond 1-2 must be stored as 3-4.
    ASSERT_EQ(read_sdf(1, 1), 1);
    ASSERT_EQ(natom, 4);
    EXPECT_EQ(bond_order(3, 4), 2);
    EXPECT_EQ(atoms[3].substr, 1u << 3);
    EXPECT_EQ(atoms[4].substr, 1u << 3);
    // The atoms that were there before keep their own mark, bit 0, and are not drawn into the
    // merged substructure.
    EXPECT_EQ(atoms[1].substr, 1u);
    EXPECT_EQ(substr.used[3], 1);
}

TEST_F(Sdf, LargeStructureIsRefusedNotWrittenBroken)
{
    // One atom more than the three-digit count field can hold: 999 is the largest number that
    // fits, and 1000 would run into the bond count.
    for (int i = 0; i < 1000; ++i)
        makeatom(0, i * 3.0, 0, 0, "C");
    TempFile out("big.sdf");
    set_output(out.path);
    EXPECT_EQ(write_sdf(), 0);
    EXPECT_EQ(headless::count("error"), 1);
    // The refusal has to come before any output, so that no partial record is left behind.
    EXPECT_EQ(out.read(), "");
}

// Damaged files: a message, and the structure as it was.
TEST_F(Sdf, DamagedFilesLeaveTheStructureAsItWas)
{
    // Two sound atom lines, used where the damage lies in the bonds or the charge lines, so that
    // the reader gets past the atoms and stops at the intended place.
    const std::string good_atoms = atom_line(0, 0, 0, "C") + "\n" + atom_line(1.5, 0, 0, "O") + "\n";
    struct Case {
        const char* what;
        std::string text;
        // The record number to ask for. It is 1 except in the last case, where the file is sound
        // but holds one record and the fourth is wanted.
        int n;
    } cases[] = {
        {"truncated in atoms", "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + atom_line(0, 0, 0, "C") + "\n", 1},
        {"truncated in bonds", "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms, 1},
        {"truncated header", "t\n\n", 1},
        {"empty file", "", 1},
        {"bond beyond atoms", "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms + "  1  3  1  0\n", 1},
        {"bond to itself", "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms + "  1  1  1  0\n", 1},
        {"negative atom", "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms + " -1  2  1  0\n", 1},
        {"bond type 0", "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms + "  1  2  0  0\n", 1},
        {"garbage counts", "t\n\n\nxx yy\n", 1},
        {"negative count", "t\n\n\n -5  0  0  0  0  0  0  0  0  0999 V2000\n", 1},
        {"V3000", "t\n\n\n  0  0  0     0  0            999 V3000\n", 1},
        {"not a number", "t\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    abc       0.0       0.0 C\n", 1},
        {"nan coordinate", "t\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n       nan    0.0000    0.0000 C   0  0\n", 1},
        {"charge code 9", "t\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n" + atom_line(0, 0, 0, "C", 9) + "\n", 1},
        {"charge on atom 7", "t\n\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms + "M  CHG  1   7   1\n", 1},
        {"charge count 12", "t\n\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n" + good_atoms + "M  CHG 12   1   1\n", 1},
        {"no symbol", "t\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000\n", 1},
        {"record beyond file", molblock("one", {atom_line(0, 0, 0, "C")}, {}), 4},
    };
    for (const Case& c : cases) {
        reset_all();
        // Each case starts from the same two bonded carbons, so there is a structure that a failed
        // read could damage.
        makeatom(0, 5, 5, 5, "C");
        makeatom(0, 6.5, 5, 5, "C");
        make_bond(1, 2, 1);
        expect_read_refused(read_sdf, "bad.sdf", c.text, c.n, c.what);
    }
}

TEST_F(Sdf, MissingFileIsReportedNotFatal)
{
    // The failure must come back as a return value with exactly one reported error, and the
    // program must still be running for the checks that follow.
    set_input("/nonexistent/dir/x.sdf");
    EXPECT_EQ(read_sdf(1, 0), 0);
    EXPECT_EQ(headless::count("error"), 1);
}

} // namespace
