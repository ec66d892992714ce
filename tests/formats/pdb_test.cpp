// PDB reader and writer: agreement with RDKit on real files, models, CONECT
// orders, residue and atom-name recognition, the written layout and damaged
// files; and the shared column fields and bond-order pass.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <sstream>
#include <iterator>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "build/perceive.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "formats/convent.h"
#include "formats/format_test_util.h"
#include "formats/pdb.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "base/status.h"

using namespace fmttest;

namespace {

class Pdb : public FormatTest {};

std::string atom_rec(const char* rec, int serial, const char* name, const char* res, int resno, double x, double y,
                     double z, const char* elem = "")
{
    char buf[120];
    std::snprintf(buf, sizeof buf, "%-6s%5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", rec,
                  serial, name, res, resno, x, y, z, elem);
    return buf;
}

// References: tests/data/formats/<file>.rdkit, made by
// `/usr/bin/python3 tests/tools/format_refs.py refs` with RDKit 2022.09.3,
// Chem.MolFromPDBFile(sanitize=False, removeHs=False): atom and residue
// counts, elements, residue names and bonds. The files are copies of
// /usr/share/RDKit/Contrib/CalcLigRMSD/data/ (rdkit-data); protein.pdb is
// 5dpv.pdb cut by `format_refs.py cut` (residues up to 185, all HETATM),
// acp_two_chains.pdb the two ligands of 6c83 that share the number ACP 501,
// chain A and then chain B: two residues, as RDKit counts them by chain,
// number and insertion code.
TEST_F(Pdb, RealFilesReadAsRdkitReadsThem)
{
    for (const char* name : {"3m11_AKI.pdb", "1d4i_BEG.pdb", "docked_2c6e_AKI_pH74_netcharge1.pdb", "protein.pdb",
                             "acp_two_chains.pdb"}) {
        reset_all();
        std::vector<RefRecord> ref = read_ref(data_path(std::string(name) + ".rdkit"));
        ASSERT_EQ(ref.size(), 1u) << name;
        set_input(data_path(name));
        ASSERT_EQ(read_pdb(1, 0), 1) << name;
        ASSERT_EQ(natom, ref[0].natom) << name;
        EXPECT_EQ(reslist.count, ref[0].nres) << name;
        int known = 0;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_EQ(atoms[i].atnum, ref[0].atoms[i - 1][0]) << name << " atom " << i;
            const std::string& rn = ref[0].resnames[i - 1];
            bool listed = false;
            for (int r = 1; r <= NRESNAMES; ++r)
                listed = listed || rn == resnames[r];
            EXPECT_STREQ(resnames[atoms[i].restype], listed ? rn.c_str() : "UNK") << name << " atom " << i;
            known += listed;
        }
        std::vector<std::pair<int, int>> links;
        for (auto& [a, b, o] : bonds_of(1, natom))
            links.emplace_back(a, b);
        EXPECT_EQ(links, ref[0].links) << name;
        if (std::string(name) == "protein.pdb") {
            EXPECT_GT(known, 500);
        }
    }
    EXPECT_EQ(headless::count("error"), 0);
}

// The same files with the element columns (77-78) cut off: every element
// comes from where the atom name stands, and RDKit 2022.09.3 reads the cut
// files with the elements of the whole ones (checked with the command above
// on copies whose ATOM and HETATM lines were cut to 76 characters, as here).
// The ligands' nitrogens named " NBD", " NBF", " NBN" (3m11_AKI) and the
// like were once read as niobium.
TEST_F(Pdb, FilesWithoutElementColumnsReadAsRdkitReadsThem)
{
    for (const char* name : {"3m11_AKI.pdb", "1d4i_BEG.pdb", "protein.pdb"}) {
        SCOPED_TRACE(name);
        reset_all();
        const std::vector<RefRecord> ref = read_ref(data_path(std::string(name) + ".rdkit"));
        ASSERT_EQ(ref.size(), 1u);
        std::ifstream in(data_path(name), std::ios::binary);
        std::string cut;
        for (std::string l; std::getline(in, l);) {
            if ((l.compare(0, 4, "ATOM") == 0 || l.compare(0, 6, "HETATM") == 0) && l.size() > 76)
                l.resize(76);
            cut += l + "\n";
        }
        ASSERT_EQ(read_written(read_pdb, "no_elements.pdb", cut), 1);
        ASSERT_EQ(natom, ref[0].natom);
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].atnum, ref[0].atoms[i - 1][0]) << "atom " << i;
    }
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(Pdb, WrittenFileReadsBackWithTheSameConnectivity)
{
    set_input(data_path("protein.pdb"));
    ASSERT_EQ(read_pdb(1, 0), 1);
    int n = natom;
    auto before = bonds_of(1, natom);
    TempFile out("round.pdb");
    set_output(out.path);
    ASSERT_EQ(write_pdb(), 1);
    EXPECT_EQ(natom, n);   // writing changes nothing in memory
    reset_all();
    set_input(out.path);
    ASSERT_EQ(read_pdb(1, 0), 1);
    EXPECT_EQ(natom, n);
    EXPECT_EQ(bonds_of(1, natom), before);
}

// The atom records of a PDB text: record name, atom name (columns 13-16),
// residue name (18-21), chain (22), residue number and insertion code
// (23-27), and the coordinates; TER records as "TER".
struct PdbRecord {
    std::string head, coords;
    bool operator==(const PdbRecord& o) const { return head == o.head && coords == o.coords; }
};
std::ostream& operator<<(std::ostream& os, const PdbRecord& r) { return os << '[' << r.head << "] " << r.coords; }

// Of alternate locations (column 17) only the first one named is kept, as
// the reader keeps it.
std::vector<PdbRecord> atom_records(const std::string& text)
{
    std::vector<PdbRecord> out;
    char altloc = ' ';
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.compare(0, 3, "TER") == 0) {
            out.push_back({"TER", ""});
            continue;
        }
        if (l.compare(0, 4, "ATOM") != 0 && l.compare(0, 6, "HETATM") != 0)
            continue;
        l.resize(std::max<size_t>(l.size(), 54), ' ');
        if (l[16] != ' ') {
            if (altloc == ' ')
                altloc = l[16];
            else if (l[16] != altloc)
                continue;
        }
        std::string rec = l.substr(0, 6);
        while (!rec.empty() && rec.back() == ' ')
            rec.pop_back();
        // The residue name's fourth column is blank for three-letter names.
        out.push_back({rec + "|" + l.substr(12, 4) + "|" + l.substr(17, 4) + "|" + l.substr(21, 6),
                       l.substr(30, 24)});
    }
    return out;
}

// A structure read from a PDB file is written back with the records it was
// read with: ATOM or HETATM, atom names, residue names and numbers, chains,
// insertion codes, a TER record after each chain, the coordinates. The
// protein fragment (5dpv, residues to 185, with its ligand and waters) and
// small cases: two chains, an insertion code, a four-letter residue name, a
// ligand after its chain; a hydrogen added after the read goes with its
// residue, among its records. Of alternate locations the one the reader
// keeps is written.
// RDKit 2022.09.3 (Chem.MolFromPDBFile(path, sanitize=False,
// removeHs=False), comparing GetPDBResidueInfo() atom by atom: name, residue
// name, chain, residue number, hetero flag) reads the written protein file
// as the original: 570 atoms, all 570 alike.
TEST_F(Pdb, WrittenFileKeepsTheRecordsItWasReadWith)
{
    const std::string small = atom_rec("ATOM", 1, "N", "GLY", 1, 0.0, 0.0, 0.0) +
                              atom_rec("ATOM", 2, "CA", "GLY", 1, 1.45, 0.0, 0.0) +
                              atom_rec("ATOM", 3, "C", "GLY", 1, 2.0, 1.42, 0.0) +
                              atom_rec("ATOM", 4, "O", "GLY", 1, 1.3, 2.43, 0.0) + "TER\n" +
                              "ATOM      5  N   ALA B  12A      8.000   0.000   0.000  1.00  0.00           N\n"
                              "ATOM      6  CA  ALA B  12A      9.450   0.000   0.000  1.00  0.00           C\n"
                              "TER\n"
                              "HETATM    7  OH2 TIP3W   1      20.000   0.000   0.000  1.00  0.00           O\n"
                              "HETATM    8 ZN    ZN B 401      30.000   0.000   0.000  1.00  0.00          ZN\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"protein", ""},
        {"two chains, insertion code, four-letter name, ion", small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_all();
        TempFile in("names_in.pdb");
        std::string original = c.text;
        if (original.empty()) {
            std::ifstream f(data_path("protein.pdb"), std::ios::binary);
            original.assign(std::istreambuf_iterator<char>(f), {});
        } else {
            in.write(original);
        }
        set_input(original == c.text ? in.path : data_path("protein.pdb"));
        ASSERT_EQ(read_pdb(1, 0), 1);
        const int n = natom;
        TempFile out("names_out.pdb");
        set_output(out.path);
        ASSERT_EQ(write_pdb(), 1);
        const std::vector<PdbRecord> want = atom_records(original), got = atom_records(out.read());
        for (size_t k = 0; k < want.size() && k < got.size(); ++k)
            ASSERT_EQ(got[k], want[k]) << "record " << k + 1;
        ASSERT_EQ(got.size(), want.size());
        // Read back: the same atoms and residues.
        const std::vector<int> res_before(reslist.restype, reslist.restype + reslist.count);
        reset_all();
        set_input(out.path);
        ASSERT_EQ(read_pdb(1, 0), 1);
        EXPECT_EQ(natom, n);
        EXPECT_EQ(std::vector<int>(reslist.restype, reslist.restype + reslist.count), res_before);
    }
    // A hydrogen made after the read joins its residue's record.
    reset_all();
    TempFile in("names_h.pdb");
    in.write(small);
    set_input(in.path);
    ASSERT_EQ(read_pdb(1, 0), 1);
    const int h = makeatom(0, 1.8, -0.9, 0.0, "H");
    atoms[h].resnum = atoms[2].resnum;
    atoms[h].restype = atoms[2].restype;
    make_bond(2, h, 1);
    TempFile out("names_h_out.pdb");
    set_output(out.path);
    ASSERT_EQ(write_pdb(), 1);
    // It is written with the rest of its residue, before the chain's TER.
    const std::vector<PdbRecord> got = atom_records(out.read());
    ASSERT_EQ(got.size(), 11u);
    EXPECT_EQ(got[3].head, "ATOM|O   |GLY |A   1 ");
    EXPECT_EQ(got[4].head, "ATOM| H  |GLY |A   1 ");
    EXPECT_EQ(got[5].head, "TER");
    EXPECT_EQ(got[6].head, "ATOM| N  |ALA |B  12A");
}

TEST_F(Pdb, ResidueNumbersAboveAThousandStayInTheirColumns)
{
    int a = makeatom(0, 1.0, 2.0, 3.0, "C");
    int b = makeatom(0, -123.456, 2.0, 3.0, "N");
    atoms[a].restype = RES_ALA;
    atoms[a].resnum = 1000;
    atoms[b].restype = RES_GLY;
    atoms[b].resnum = 1234;
    TempFile out("resno.pdb");
    set_output(out.path);
    ASSERT_EQ(write_pdb(), 1);
    std::string text = out.read();
    size_t p = text.find("ATOM");
    ASSERT_NE(p, std::string::npos);
    std::string l1 = text.substr(p, text.find('\n', p) - p);
    std::string l2 = text.substr(p + l1.size() + 1, 80);
    EXPECT_EQ(l1.substr(17, 3), "ALA");
    EXPECT_EQ(l1.substr(22, 4), "1000");
    EXPECT_EQ(l2.substr(22, 4), "1234");
    EXPECT_EQ(l2.substr(30, 8), "-123.456");
    EXPECT_EQ(l1.substr(76, 2), " C");
}

TEST_F(Pdb, PlainStructureIsWrittenAsUnknownHetatms)
{
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.5, 0, 0, "Cl");
    make_bond(1, 2, 1);
    TempFile out("het.pdb");
    set_output(out.path);
    ASSERT_EQ(write_pdb(), 1);
    std::string text = out.read();
    EXPECT_NE(text.find("HETATM    1  C   UNK     1"), std::string::npos) << text;
    EXPECT_NE(text.find("HETATM    2 CL   UNK     1"), std::string::npos) << text;
    EXPECT_NE(text.find("CONECT    1    2\n"), std::string::npos);
    EXPECT_NE(text.find("AUTHOR    GENERATED BY VORANEX V 9.30\n"), std::string::npos);
}

TEST_F(Pdb, ModelTwoReadsOnlyItsAtoms)
{
    TempFile f("models.pdb");
    f.write("MODEL        1\n" + atom_rec("HETATM", 1, "C1", "LIG", 1, 0, 0, 0) + "ENDMDL\nMODEL        2\n" +
            atom_rec("HETATM", 1, "C1", "LIG", 1, 5, 0, 0) + atom_rec("HETATM", 2, "O1", "LIG", 1, 6.2, 0, 0) +
            "ENDMDL\nEND\n");
    set_input(f.path);
    ASSERT_EQ(read_pdb(2, 0), 1);
    ASSERT_EQ(natom, 2);
    EXPECT_DOUBLE_EQ(atoms[1].x, 5.0);
    EXPECT_EQ(bond_order(1, 2), 2);   // 1.2 Angstrom C-O: a carbonyl
}

// An NMR ensemble: a HEADER, then four models (atom 1 at x = 0, 10, 20, 30),
// and the same ensemble as two entries of two models each. Structure k is
// model k, the last one included, and the count the Structure List shows
// equals the models the reader can reach.
TEST_F(Pdb, HeaderAndModelsReadModelByModel)
{
    auto model = [](int k) {
        return "MODEL        " + std::to_string(k) + "\n" +
               atom_rec("HETATM", 1, "O", "HOH", 1, 10.0 * (k - 1), 0, 0) +
               atom_rec("HETATM", 2, "H1", "HOH", 1, 10.0 * (k - 1) + 0.957, 0, 0) +
               atom_rec("HETATM", 3, "H2", "HOH", 1, 10.0 * (k - 1) - 0.240, 0.927, 0) + "ENDMDL\n";
    };
    const std::string ensemble = "HEADER    NMR ENSEMBLE TEST\nCOMPND    WATER\n" + model(1) + model(2) + model(3) +
                                 model(4) + "END\n";
    const std::string entries = "HEADER    FIRST\n" + model(1) + model(2) + "END\nHEADER    SECOND\n" + model(3) +
                                model(4) + "END\n";
    for (const std::string& text : {ensemble, entries}) {
        TempFile f("ensemble.pdb");
        f.write(text);
        set_input(f.path);
        infmt = FMT_PDB;
        check_numfile(FMT_PDB);
        EXPECT_EQ(get_nstruct(), 4);
        for (int k = 1; k <= 4; ++k) {
            reset_all();
            set_input(f.path);
            ASSERT_EQ(read_pdb(k, 0), 1) << "structure " << k;
            ASSERT_EQ(natom, 3) << "structure " << k;
            EXPECT_DOUBLE_EQ(atoms[1].x, 10.0 * (k - 1)) << "structure " << k;
        }
    }
}

// The title: an old-style COMPND text (each record replacing the last), the
// first MOLECULE: value of the keyed COMPND form of current files, or, with
// no COMPND, the TITLE records joined; cut at 60 characters.
TEST_F(Pdb, CompndOrTitleNamesTheStructure)
{
    const std::string atom = atom_rec("HETATM", 1, "C1", "LIG", 1, 0, 0, 0);
    const struct {
        std::string head;
        int model;
        const char* title;
    } cases[] = {
        {"COMPND    ALANINE\n", 1, "ALANINE"},
        {"COMPND    FIRST\nCOMPND    SECOND\n", 1, "SECOND"},
        {"HEADER    HYDROLASE                               01-JAN-00   1ABC\n"
         "TITLE     CRYSTAL STRUCTURE OF HEN EGG WHITE\nTITLE    2 LYSOZYME\n"
         "COMPND    MOL_ID: 1;\nCOMPND   2 MOLECULE: LYSOZYME C;\nCOMPND   3 CHAIN: A;\n"
         "COMPND   4 MOL_ID: 2;\nCOMPND   5 MOLECULE: WATER;\n",
         1, "LYSOZYME C"},
        {"TITLE     CRYSTAL STRUCTURE OF HEN EGG WHITE\nTITLE    2 LYSOZYME\n", 1,
         "CRYSTAL STRUCTURE OF HEN EGG WHITE LYSOZYME"},
        {"TITLE     " + std::string(70, 'X') + "\n", 1, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
        {"COMPND    NMR ENSEMBLE\nMODEL        1\n" + atom + "ENDMDL\nMODEL        2\n", 2, "NMR ENSEMBLE"},
    };
    for (const auto& c : cases) {
        reset_all();
        const std::string text = c.head + atom + (c.model > 1 ? "ENDMDL\nEND\n" : "END\n");
        ASSERT_EQ(read_written(read_pdb, "titled.pdb", text, c.model), 1) << c.title;
        EXPECT_STREQ(title, c.title);
    }
}

TEST_F(Pdb, ConectRepeatsGiveOrdersAndWriterRepeatsThem)
{
    TempFile f("conect.pdb");
    // Far apart, so only the CONECT records can bond them.
    f.write(atom_rec("HETATM", 1, "C1", "LIG", 1, 0, 0, 0) + atom_rec("HETATM", 2, "C2", "LIG", 1, 5, 0, 0) +
            atom_rec("HETATM", 3, "C3", "LIG", 1, 0, 6, 0) + "CONECT    1    2    2\nCONECT    2    1    1\n" +
            "CONECT    3    1\nEND\n");
    set_input(f.path);
    ASSERT_EQ(read_pdb(1, 0), 1);
    EXPECT_EQ(bond_order(1, 2), 2);
    EXPECT_EQ(bond_order(1, 3), 0);   // only in the record of the higher atom
    TempFile out("conect_out.pdb");
    set_output(out.path);
    ASSERT_EQ(write_pdb(), 1);
    EXPECT_NE(out.read().find("CONECT    1    2    2\n"), std::string::npos);
}

// Which atom a CONECT serial names: the last atom that carries it, an atom
// with blank serial columns by its position; a serial no atom carries is
// named in a message and only its own bonds are left out. The carbons stand
// far apart, so only the records bond them.
TEST_F(Pdb, ConectSerialsNameTheirAtoms)
{
    std::string blank_serial = atom_rec("HETATM", 2, "C2", "LIG", 1, 5, 0, 0);
    blank_serial.replace(6, 5, "     ");
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::tuple<int, int, int>> bonds;   // a, b, order
        const char* message;                            // the error shown, "" none
    } cases[] = {
        {"a serial two atoms carry names the later one",
         atom_rec("HETATM", 1, "C1", "LIG", 1, 0, 0, 0) + atom_rec("HETATM", 2, "C2", "LIG", 1, 5, 0, 0) +
             atom_rec("HETATM", 2, "C3", "LIG", 1, 0, 6, 0) + "CONECT    1    2\n",
         {{1, 3, 1}},
         ""},
        {"an atom without a serial is named by its position",
         atom_rec("HETATM", 1, "C1", "LIG", 1, 0, 0, 0) + blank_serial + atom_rec("HETATM", 7, "C3", "LIG", 1, 0, 6, 0) +
             "CONECT    2    7\n",
         {{2, 3, 1}},
         ""},
        {"a serial no atom carries: its bond left out, the others kept",
         atom_rec("HETATM", 1, "C1", "LIG", 1, 0, 0, 0) + atom_rec("HETATM", 2, "C2", "LIG", 1, 5, 0, 0) +
             atom_rec("HETATM", 3, "C3", "LIG", 1, 0, 6, 0) + "CONECT    1    9    2\nCONECT    1    3\n",
         {{1, 2, 1}, {1, 3, 1}},
         "A CONECT record names atom 9, which the file does not hold: its bonds were left out."},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(read_written(read_pdb, "serials.pdb", c.text + "END\n"), 1) << c.what;
        ASSERT_EQ(natom, 3) << c.what;
        EXPECT_EQ(bonds_of(1, natom), c.bonds) << c.what;
        if (c.message[0] == '\0')
            EXPECT_EQ(headless::count("error"), 0) << c.what << ": " << headless::last("error").text;
        else
            EXPECT_EQ(headless::last("error").text, c.message) << c.what;
    }
}

TEST_F(Pdb, WaterAndBackboneOxygensAndMetals)
{
    TempFile f("types.pdb");
    f.write(atom_rec("ATOM", 1, "O", "HOH", 1, 0, 0, 0) + atom_rec("ATOM", 2, "O", "GLY", 2, 10, 0, 0) +
            atom_rec("HETATM", 3, "ZN", "ZN", 3, 20, 0, 0) + atom_rec("ATOM", 4, "1HB", "ALA", 4, 30, 0, 0) +
            "END\n");
    set_input(f.path);
    ASSERT_EQ(read_pdb(1, 0), 1);
    EXPECT_EQ(atoms[1].type_qfx, 6);
    EXPECT_EQ(atoms[2].type_qfx, 7);
    EXPECT_EQ(atoms[3].restype, RES_UNK);
    EXPECT_GE(atoms[3].type, 300);
    EXPECT_EQ(atoms[3].atnum, 30);
    EXPECT_EQ(atoms[4].type_qfx, 5);
    EXPECT_EQ(reslist.count, 4);
    EXPECT_EQ(reslist.first_atom[2], 3);
}

TEST_F(Pdb, OnlyTheFirstAlternateLocationIsKept)
{
    std::string a = atom_rec("ATOM", 1, "CA", "SER", 1, 0, 0, 0);
    std::string b = atom_rec("ATOM", 2, "CB", "SER", 1, 1.53, 0, 0);
    std::string b2 = b;
    b[16] = 'A';
    b2[16] = 'B';
    b2[31] = '2';
    ASSERT_EQ(read_written(read_pdb, "alt.pdb", a + b + b2 + "END\n"), 1);
    EXPECT_EQ(natom, 2);
}

TEST_F(Pdb, DamagedFilesLeaveTheStructureAsItWas)
{
    struct Case {
        const char* what;
        std::string text;
        int n;
    } cases[] = {
        {"unknown atom name", atom_rec("ATOM", 1, "CA", "ALA", 1, 0, 0, 0) + atom_rec("ATOM", 2, "XQ", "ALA", 1, 1, 0, 0), 1},
        {"no coordinates", "ATOM      1  CA  ALA A   1      1.000\n", 1},
        {"text for a coordinate", "ATOM      1  CA  ALA A   1       abc   1.000   1.000\n", 1},
        {"model beyond the file", "MODEL 1\n" + atom_rec("ATOM", 1, "CA", "ALA", 1, 0, 0, 0) + "ENDMDL\n", 3},
    };
    for (const Case& c : cases) {
        reset_all();
        makeatom(0, 5, 5, 5, "C");
        expect_read_refused(read_pdb, "bad.pdb", c.text, c.n, c.what);
    }
    EXPECT_EQ(headless::last("error").text, "The file holds no structure 3. The file was not read.");
}

TEST_F(Pdb, UnknownNameMessageIsThePrograms)
{
    EXPECT_EQ(read_written(read_pdb, "name.pdb", atom_rec("ATOM", 1, "XQ", "ALA", 1, 0, 0, 0)), 0);
    EXPECT_EQ(headless::last("error").text, "Atom name is not recognized: XQ - ALA (line 1). The file was not read.");
    EXPECT_EQ(headless::last("error").caption, "PDB Setup");
}

// A name's type is its residue's, whichever residues came before it: the
// same name in residues read in turn, a residue's other forms, no residue.
TEST(PdbFields, NameTypesFollowTheirResidue)
{
    struct {
        const char* name;
        const char* res;
        int rescode, type;
    } cases[] = {{"CG", "ASN", RES_ASN, 3}, {"CG", "LEU", RES_LEU, 1}, {"CG", "ASN", RES_ASN, 3},
                 {"NE", "ARG", RES_ARG, 8}, {"NE", "HIS", RES_HIS, 37}, {"NE", "HID", RES_HIS, 37},
                 {"CG", "NASN", RES_ASN, 3}, {"CG", "XYZ", RES_UNK, -1}, {"CG", "ASN", RES_ASN, 3},
                 {"CG", "ASNX", RES_ASN, 3}, {"CG", "LEU", RES_LEU, 1}, {"O1P", "A", RES_A, 7},
                 {"OP1", "A", RES_A, 7}};
    for (const auto& c : cases) {
        int rescode = -5, type = -5;
        ASSERT_EQ(match_pdb_atom_name(c.name, c.res, &rescode, &type), 1) << c.name << " " << c.res;
        EXPECT_EQ(rescode, c.rescode) << c.name << " " << c.res;
        EXPECT_EQ(type, c.type) << c.name << " " << c.res;
    }
}

TEST(PdbFields, NamesAndColumns)
{
    struct {
        const char* in;
        const char* out;
    } names[] = {{" CA ", "CA"}, {"1HB ", "HB"}, {"HB1 ", "HB1"}, {"N   ", "N"}, {"    ", ""}};
    for (auto& c : names) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        trim_pdb_name(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    struct {
        const char* in;
        const char* out;
        int len;
    } elems[] = {{"CL1", "Cl", 2}, {"H12", "H", 1}, {"FE", "Fe", 2}, {"C12", "C", 1}};
    for (auto& c : elems) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(norm_element(buf), c.len);
        EXPECT_STREQ(buf, c.out);
    }
    const char* line = "ATOM     12  CA  ALA A1234      -1.500  22.25 333.125";
    char s4[5];
    get_pdb_str4(line, 12, s4);
    EXPECT_STREQ(s4, " CA ");
    EXPECT_EQ(get_pdb_int4(line, 22), 1234);
    EXPECT_FLOAT_EQ(get_pdb_float8(line, 30), -1.5f);
    EXPECT_FLOAT_EQ(get_pdb_float8(line, 38), 22.25f);
    EXPECT_FLOAT_EQ(get_pdb_float8(line, 46), 333.125f);
    EXPECT_FLOAT_EQ(get_pdb_float8(line, 60), 0.0f);   // beyond the line
    EXPECT_EQ(parse_int_cols("  -42xyz", 0, 7), -42);
    EXPECT_EQ(parse_int_cols("   ", 0, 2), 0);
    int v = 0;
    EXPECT_FALSE(parse_int_cols_checked("  4x", 0, 3, &v));
    EXPECT_TRUE(parse_int_cols_checked(" 17 ", 0, 3, &v));
    EXPECT_EQ(v, 17);
}

// The bond-order pass of the readers without orders, one case per row.
TEST(BondOrderPass, Cases)
{
    const vxtest::StateGuard state;
    struct Atom3 {
        const char* sym;
        double x, y, z;
    };
    struct Case {
        const char* what;
        std::vector<Atom3> atoms;
        std::vector<std::pair<int, int>> bonds;
        std::vector<std::tuple<int, int, int>> want;   // a, b, order
    } cases[] = {
        {"carboxylate: one C=O",
         {{"C", 0, 0, 0}, {"O", 1.25, 0, 0}, {"O", -0.625, 1.08, 0}, {"C", -0.75, -1.3, 0}},
         {{1, 2}, {1, 3}, {1, 4}},
         {{1, 2, 2}, {1, 3, 1}}},
        {"nitrile", {{"C", 0, 0, 0}, {"N", 1.16, 0, 0}, {"C", -1.46, 0, 0}}, {{1, 2}, {1, 3}}, {{1, 2, 3}}},
        {"amide stays single",
         {{"C", 0, 0, 0}, {"N", 1.33, 0, 0}, {"H", 1.8, 0.9, 0}, {"C", 2.0, -1.2, 0}},
         {{1, 2}, {2, 3}, {2, 4}},
         {{1, 2, 1}}},
        {"imine", {{"C", 0, 0, 0}, {"N", 1.28, 0, 0}, {"C", 2.0, 1.2, 0}}, {{1, 2}, {2, 3}}, {{1, 2, 2}}},
        {"phosphate: one P=O",
         {{"P", 0, 0, 0}, {"O", 1.5, 0, 0}, {"O", -1.5, 0, 0}, {"O", 0, 1.5, 0}, {"O", 0, 0, 1.6}, {"C", 0, 0, 3.0}},
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {5, 6}},
         {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}},
    };
    for (const Case& c : cases) {
        reset_all();
        for (const Atom3& a : c.atoms)
            makeatom(0, a.x, a.y, a.z, a.sym);
        for (auto [a, b] : c.bonds)
            make_bond(a, b, 1);
        assign_multiple_bonds(1, natom);
        for (auto [a, b, o] : c.want)
            EXPECT_EQ(bond_order(a, b), o) << c.what << " " << a << "-" << b;
    }
}

TEST(BondOrderPass, SecondCarboxylateOxygenIsTypedCharged)
{
    const vxtest::StateGuard state;
    reset_all();
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.25, 0, 0, "O");
    makeatom(0, -0.625, 1.08, 0, "O");
    make_bond(1, 2, 1);
    make_bond(1, 3, 1);
    assign_multiple_bonds(1, natom);
    EXPECT_EQ(atoms[3].type_qfx, 66);
    EXPECT_EQ(atoms[3].type_mm3, 7);
    EXPECT_EQ(atoms[3].type_mmff, 32);
}

} // namespace

// Waters by the names other programs give them, ions beside them, and the
// residue types of the reader's table whatever parameter file is loaded:
// one fixture per case, each read with the small QFX table.
TEST_F(Pdb, WatersIonsAndNamesOfOtherPrograms)
{
    // Water with its hydrogens at 0.9572 A and 104.52 degrees.
    auto water = [](const char* res, const char* o, const char* h1, const char* h2, int first, int resno, double x,
                    const char* el_o = "", const char* el_h = "") {
        return atom_rec("HETATM", first, o, res, resno, x, 0, 0, el_o) +
               atom_rec("HETATM", first + 1, h1, res, resno, x + 0.9572, 0, 0, el_h) +
               atom_rec("HETATM", first + 2, h2, res, resno, x - 0.2400, 0.9266, 0, el_h);
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> atnum;                              // of every atom, in file order
        std::vector<std::tuple<int, int, int>> bonds;        // all bonds (lower, higher, order)
    } cases[] = {
        {"water named OW, HW1, HW2 in HOH", water("HOH", "OW", "HW1", "HW2", 1, 1, 0), {8, 1, 1}, {{1, 2, 1}, {1, 3, 1}}},
        {"heavy water named OW, DW1, DW2 in DOD", water("DOD", "OW", "DW1", "DW2", 1, 1, 0), {8, 1, 1},
         {{1, 2, 1}, {1, 3, 1}}},
        {"GROMACS water in SOL without element columns", water("SOL", "OW", "HW1", "HW2", 1, 1, 0), {8, 1, 1},
         {{1, 2, 1}, {1, 3, 1}}},
        {"water in WAT with element columns", water("WAT", "O", "H1", "H2", 1, 1, 0, "O", "H"), {8, 1, 1},
         {{1, 2, 1}, {1, 3, 1}}},
        {"sodium ion 2.35 A from a water oxygen",
         water("HOH", "O", "H1", "H2", 1, 1, 0) + atom_rec("HETATM", 4, "NA", "NA", 2, -2.35, 0, 0, "NA"),
         {8, 1, 1, 11}, {{1, 2, 1}, {1, 3, 1}}},
        {"zinc ion 2.0 A from a water oxygen, no element column",
         water("HOH", "O", "H1", "H2", 1, 1, 0) + atom_rec("HETATM", 4, "ZN", "ZN", 2, -2.0, 0, 0),
         {8, 1, 1, 30}, {{1, 2, 1}, {1, 3, 1}}},
        {"potassium ion 2.8 A from a water oxygen",
         water("HOH", "O", "H1", "H2", 1, 1, 0) + atom_rec("HETATM", 4, "K", "K", 2, -2.8, 0, 0, "K"),
         {8, 1, 1, 19}, {{1, 2, 1}, {1, 3, 1}}},
        {"an ion keeps the bond its CONECT record gives",
         water("HOH", "O", "H1", "H2", 1, 1, 0) + atom_rec("HETATM", 4, "ZN", "ZN", 2, -2.0, 0, 0, "ZN") +
             "CONECT    1    4\n",
         {8, 1, 1, 30}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}},
        {"a name outside the residue table whose letters name a metal (NBF) is that metal, without element columns",
         atom_rec("HETATM", 1, "NBF", "AKI", 1, 0, 0, 0) + atom_rec("HETATM", 2, "ZN1", "LIG", 2, 5.0, 0, 0),
         {41, 30}, {}},
        {"a metal inside a residue of several atoms is bonded by distance",
         atom_rec("HETATM", 1, "ZN", "LIG", 1, 0, 0, 0, "ZN") + atom_rec("HETATM", 2, "O1", "LIG", 1, 2.0, 0, 0, "O"),
         {30, 8}, {{1, 2, 1}}},
    };
    for (const Case& c : cases) {
        reset_all();
        ASSERT_EQ(read_written(read_pdb, "names.pdb", c.text + "END\n"), 1) << c.what;
        EXPECT_EQ(headless::count("error"), 0) << c.what << ": " << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(c.atnum.size())) << c.what;
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].atnum, c.atnum[static_cast<size_t>(i - 1)]) << c.what << ", atom " << i;
        EXPECT_EQ(bonds_of(1, natom), c.bonds) << c.what;
    }
}

// The element of one atom record: the element columns (77-78) when they hold
// an element; else, in a residue of the table, the residue's rules (CA is
// the alpha carbon wherever the name stands); else an ion named as its
// residue, or the name field by its columns: a one-letter element in column
// 14 after a blank or a digit in column 13, a two-letter element from column
// 13 (its first letter's element when the two letters name none), a hydrogen
// for a name from column 13 that begins with H (PDB files write four-letter
// hydrogen names such as HG21 there). Each record is read alone, written and
// read back. The oracles' answers for the same line stand in each row ("-":
// refused the line):
//   RDKit 2022.09.3: Chem.MolFromPDBBlock(line + "\nEND\n", sanitize=False,
//     removeHs=False).GetAtomWithIdx(0).GetSymbol()
//   Open Babel 3.1.1: obabel -ipdb one.pdb -oxyz (the one line and END)
// This reader differs from RDKit where a residue or ion rule decides (CA  in
// ALA, HG21, NA in NA) and where RDKit refuses; Open Babel ignores the
// columns of the name (" NBF" niobium, "FE  " fluorine).
TEST_F(Pdb, ElementFromColumnsThenResidueThenNameAlignment)
{
    const struct {
        const char* rec;
        const char* field;   // columns 13-16
        const char* res;
        const char* el;      // columns 77-78
        int atnum;
        int restype;
        const char* rdkit;
        const char* obabel;
    } cases[] = {
        {"HETATM", " NBF", "LIG", "", 7, RES_UNK, "N", "Nb"},
        {"HETATM", " NBF", "LIG", " N", 7, RES_UNK, "N", "N"},
        {"HETATM", "NBF ", "LIG", "", 41, RES_UNK, "Nb", "Nb"},
        {"HETATM", " NB ", "HEM", "", 7, RES_UNK, "N", "N"},
        {"HETATM", " ND ", "HEM", "", 7, RES_UNK, "N", "N"},
        {"HETATM", "FE  ", "HEM", "", 26, RES_UNK, "Fe", "F"},
        {"HETATM", "ZN  ", "LIG", "", 30, RES_UNK, "Zn", "*"},
        {"HETATM", "ZN1 ", "LIG", "", 30, RES_UNK, "Zn", "Zn"},
        {"HETATM", "ZN1 ", "LIG", " N", 7, RES_UNK, "N", "N"},
        {"HETATM", "ZN  ", "LIG", "QQ", 30, RES_UNK, "-", "*"},
        {"HETATM", "CL1 ", "LIG", "", 17, RES_UNK, "Cl", "Cl"},
        {"HETATM", " CL1", "LIG", "", 6, RES_UNK, "C", "Cl"},
        {"HETATM", "1HB ", "LIG", "", 1, RES_UNK, "H", "H"},
        {"ATOM", "1HB ", "ALA", "", 1, RES_ALA, "H", "H"},
        {"ATOM", "CA  ", "ALA", "", 6, RES_ALA, "Ca", "Ca"},
        {"ATOM", " CA ", "ALA", "", 6, RES_ALA, "C", "C"},
        {"ATOM", " CA ", "ALA", " C", 6, RES_ALA, "C", "C"},
        {"ATOM", " CA ", "ALA", "CA", 20, RES_ALA, "Ca", "Ca"},
        {"HETATM", "CA  ", "CA", "CA", 20, RES_UNK, "Ca", "Ca"},
        {"HETATM", "CA  ", "LIG", "CA", 20, RES_UNK, "Ca", "Ca"},
        {"HETATM", "CA  ", "LIG", "", 20, RES_UNK, "Ca", "C"},
        {"HETATM", " CA ", "LIG", "", 6, RES_UNK, "C", "C"},
        {"HETATM", " CA ", "LIG", "CA", 20, RES_UNK, "Ca", "Ca"},
        {"HETATM", "SE  ", "MSE", "", 34, RES_UNK, "Se", "S"},
        {"HETATM", " SE ", "MSE", "", 16, RES_UNK, "S", "S"},
        {"HETATM", "HG21", "LIG", "", 1, RES_UNK, "Hg", "Hg"},
        {"HETATM", "HG  ", "HG", "", 80, RES_UNK, "Hg", "Hg"},
        {"HETATM", " NA ", "NA", "", 11, RES_UNK, "N", "Na"},
        {"HETATM", "C10A", "LIG", "", 6, RES_UNK, "-", "C"},
        {"HETATM", "OW  ", "LIG", "", 8, RES_UNK, "-", "O"},
    };
    for (const auto& c : cases) {
        char line[120];
        std::snprintf(line, sizeof line, "%-6s%5d %4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", c.rec,
                      1, c.field, c.res, 1, 0.0, 0.0, 0.0, c.el);
        SCOPED_TRACE(std::string(line) + "RDKit " + c.rdkit + ", Open Babel " + c.obabel);
        reset_all();
        headless::clear();
        ASSERT_EQ(read_written(read_pdb, "element.pdb", std::string(line) + "END\n"), 1)
            << headless::last("error").text;
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, 1);
        EXPECT_EQ(atoms[1].atnum, c.atnum);
        EXPECT_EQ(atoms[1].restype, c.restype);
        TempFile out("element_out.pdb");
        set_output(out.path);
        ASSERT_EQ(write_pdb(), 1);
        reset_all();
        set_input(out.path);
        ASSERT_EQ(read_pdb(1, 0), 1);
        ASSERT_EQ(natom, 1);
        EXPECT_EQ(atoms[1].atnum, c.atnum) << "read back:\n" << out.read();
    }
}

// The older writer of this program wrote the element symbol as the atom name
// from column 14 and no element columns; its files keep their elements, which
// the name's columns alone would make fluorine, boron and carbon.
TEST_F(Pdb, OlderFilesOfThisProgramKeepTheirElements)
{
    std::string atoms_text;
    const char* symbols[] = {"FE", "BR", "CL", "C", "NA"};
    for (int k = 0; k < 5; ++k) {
        char line[120];
        std::snprintf(line, sizeof line, "HETATM %4d  %-2s  %3s   1     %9.3f%8.3f%8.3f  1.00  0.00 \n", k + 1,
                      symbols[k], "UNK", 5.0 * k, 0.0, 0.0);
        atoms_text += line;
    }
    const struct {
        const char* what;
        const char* author;
        std::vector<int> atnum;
    } cases[] = {
        {"written here", "AUTHOR    GENERATED BY VORANEX V 9.30\n", {26, 35, 17, 6, 11}},
        {"written elsewhere", "AUTHOR    SOMEONE ELSE\n", {9, 5, 6, 6, 7}},
    };
    for (const auto& c : cases) {
        reset_all();
        const std::string text = std::string("HEADER    MOLECULE\nCOMPND    older\n") + c.author + atoms_text + "END \n";
        ASSERT_EQ(read_written(read_pdb, "older.pdb", text), 1) << c.what;
        ASSERT_EQ(natom, 5) << c.what;
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].atnum, c.atnum[static_cast<size_t>(i - 1)]) << c.what << ", " << symbols[i - 1];
    }
}

// The residue rules give QFX types; with another parameter file loaded they
// still make the same elements and bonds as with the QFX file (they were
// stored in the loaded file's column and took that file's element of the
// number), and every column is typed.
TEST_F(Pdb, ResidueTypesAreQfxTypesWhateverFileIsLoaded)
{
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    const std::string file = std::string(VX_TEST_DATA) + "/gromacs/peptide2.pdb";
    std::vector<int> qfx_atnum, qfx_types;
    std::vector<std::tuple<int, int, int>> qfx_bonds;
    for (int ff : {FF_QFX, FF_MMFF94, FF_MM3, FF_AMBER}) {
        empty_structure_tables();
        headless::clear();
        show_status(load_ff_params(ff));
        ASSERT_EQ(ffchoice.ffparm, ff);
        set_input(file);
        ASSERT_EQ(read_pdb(1, 0), 1) << ff;
        EXPECT_EQ(headless::count("error"), 0) << ff << ": " << headless::last("error").text;
        std::vector<int> atnum, types;
        for (int i = 1; i <= natom; ++i) {
            atnum.push_back(atoms[i].atnum);
            types.push_back(atoms[i].type_qfx);
        }
        if (ff == FF_QFX) {
            qfx_atnum = atnum;
            qfx_types = types;
            qfx_bonds = bonds_of(1, natom);
            continue;
        }
        for (size_t k = 0; k < atnum.size() && k < qfx_atnum.size(); ++k) {
            EXPECT_EQ(atnum[k], qfx_atnum[k]) << "force field " << ff << ", atom " << k + 1;
            // Metal types are numbered from 300 in the order metals are met.
            if (qfx_types[k] >= 300)
                EXPECT_GE(types[k], 300) << "force field " << ff << ", atom " << k + 1;
            else
                EXPECT_EQ(types[k], qfx_types[k]) << "force field " << ff << ", atom " << k + 1;
        }
        EXPECT_EQ(atnum.size(), qfx_atnum.size()) << ff;
        EXPECT_EQ(bonds_of(1, natom), qfx_bonds) << ff;
    }
    clear_parameters();
}

namespace {

// An atom record with a residue name of up to four characters in columns
// 18-21, as GROMACS and CHARMM write HISE, TIP3 or NALA.
std::string atom_rec4(int serial, const char* name, const char* res, int resno, double x)
{
    char buf[120];
    std::snprintf(buf, sizeof buf, "ATOM  %5d %-4s %-4sA%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial, name, res,
                  resno, x, 0.0, 0.0);
    return buf;
}

// Atom and residue names as the common tools write them: each case is one
// residue of atoms far apart, read with no message, each atom of its element
// and of the residue the name stands for.
TEST_F(Pdb, AtomAndResidueNamesOfTheCommonTools)
{
    struct Case {
        const char* what;
        const char* res;
        std::vector<const char*> names;
        std::vector<int> atnum;
        int restype;
    } cases[] = {
        {"C-terminal oxygens", "SER", {"OXT", "OC1", "OC2", "O1", "O2", "OT1", "OT2"}, {8, 8, 8, 8, 8, 8, 8}, RES_SER},
        {"N-terminal hydrogens", "ALA", {"H1", "H2", "H3", "HN1", "HN2", "HT1", "HT3"}, {1, 1, 1, 1, 1, 1, 1}, RES_ALA},
        {"backbone and side-chain hydrogens, old and new", "ILE",
         {"H", "HN", "HB3", "1HB", "2HG1", "HG11", "HD13", "3HD1", "HA"}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, RES_ILE},
        {"HID", "HID", {"ND1", "HD1", "CE1", "NE2"}, {7, 1, 6, 7}, RES_HIS},
        {"HIE", "HIE", {"CG", "NE2", "HE2"}, {6, 7, 1}, RES_HIS},
        {"HIP", "HIP", {"ND1", "HD1", "NE2", "HE2"}, {7, 1, 7, 1}, RES_HIS},
        {"HSD", "HSD", {"ND1", "HD1"}, {7, 1}, RES_HIS},
        {"HSE", "HSE", {"NE2", "HE2"}, {7, 1}, RES_HIS},
        {"HSP", "HSP", {"HD1", "HE2"}, {1, 1}, RES_HIS},
        {"HISE of four characters", "HISE", {"CD2", "HE2"}, {6, 1}, RES_HIS},
        {"HISH of four characters", "HISH", {"ND1", "HD1"}, {7, 1}, RES_HIS},
        {"CYX", "CYX", {"CB", "SG"}, {6, 16}, RES_CYS},
        {"CYM", "CYM", {"SG", "HB2"}, {16, 1}, RES_CYS},
        {"CYS2 of four characters", "CYS2", {"SG"}, {16}, RES_CYS},
        {"LYN", "LYN", {"NZ", "HZ1", "HZ2"}, {7, 1, 1}, RES_LYS},
        {"LYSN of four characters", "LYSN", {"NZ", "HZ1"}, {7, 1}, RES_LYS},
        {"ASH", "ASH", {"CG", "OD1", "OD2", "HD2"}, {6, 8, 8, 1}, RES_ASP},
        {"GLH", "GLH", {"CD", "OE1", "OE2", "HE2"}, {6, 8, 8, 1}, RES_GLU},
        {"N-terminal residue named as the AMBER library names it", "NALA", {"N", "H1", "CA"}, {7, 1, 6}, RES_ALA},
        {"C-terminal residue named as the AMBER library names it", "CHIE", {"C", "OC1", "OC2"}, {6, 8, 8}, RES_HIS},
        {"ACE cap", "ACE", {"CH3", "HH31", "HH32", "HH33", "C", "O"}, {6, 1, 1, 1, 6, 8}, RES_ACE},
        {"NME cap", "NME", {"N", "H", "CH3", "HH31", "HH32", "HH33"}, {7, 1, 6, 1, 1, 1}, RES_UNK},
        {"NHE cap", "NHE", {"N", "H1", "H2"}, {7, 1, 1}, RES_UNK},
        {"NH2 cap", "NH2", {"N", "HN1", "HN2"}, {7, 1, 1}, RES_UNK},
        {"water HOH", "HOH", {"O", "H1", "H2"}, {8, 1, 1}, RES_HOH},
        {"water WAT", "WAT", {"O", "H1", "H2"}, {8, 1, 1}, RES_HOH},
        {"water SOL", "SOL", {"OW", "HW1", "HW2"}, {8, 1, 1}, RES_HOH},
        {"water TIP3 of four characters", "TIP3", {"OH2", "H1", "H2"}, {8, 1, 1}, RES_HOH},
        {"calcium CA in CA", "CA", {"CA"}, {20}, RES_UNK},
        {"chloride CL in CL", "CL", {"CL"}, {17}, RES_UNK},
        {"sodium Na+ in Na+", "Na+", {"Na+"}, {11}, RES_UNK},
        {"chloride CL- in CL-", "CL-", {"CL-"}, {17}, RES_UNK},
        {"magnesium MG in MG", "MG", {"MG"}, {12}, RES_UNK},
        {"CHARMM sodium SOD", "SOD", {"SOD"}, {11}, RES_UNK},
        {"CHARMM potassium POT", "POT", {"POT"}, {19}, RES_UNK},
        {"CHARMM chloride CLA", "CLA", {"CLA"}, {17}, RES_UNK},
        {"CHARMM calcium CAL", "CAL", {"CAL"}, {20}, RES_UNK},
        {"nucleotide sugar and phosphate, today's names", "A",
         {"OP3", "P", "OP1", "OP2", "O5'", "C5'", "H5'", "H5''", "C4'", "O4'", "C3'", "O3'", "C2'", "O2'", "HO2'",
          "C1'", "HO3'"},
         {8, 15, 8, 8, 8, 6, 1, 1, 6, 8, 6, 8, 6, 8, 1, 6, 1}, RES_A},
        {"nucleotide sugar and phosphate, older names", "G",
         {"O1P", "O2P", "O3P", "O5*", "C5*", "C1*", "O2*", "O3*"}, {8, 8, 8, 8, 6, 6, 8, 8}, RES_G},
        {"uracil", "U", {"N1", "C2", "O2", "N3", "H3", "C4", "O4", "C5", "C6"}, {7, 6, 8, 7, 1, 6, 8, 6, 6}, RES_U},
        {"thymine methyl, today's and older name", "T", {"C7", "C5M", "H71"}, {6, 6, 1}, RES_T},
    };
    for (const Case& c : cases) {
        reset_all();
        headless::clear();
        std::string text;
        for (size_t k = 0; k < c.names.size(); ++k)
            text += atom_rec4(static_cast<int>(k) + 1, c.names[k], c.res, 1, 10.0 * static_cast<double>(k));
        ASSERT_EQ(read_written(read_pdb, "names.pdb", text + "END\n"), 1)
            << c.what << ": " << headless::last("error").text;
        EXPECT_EQ(headless::count("error"), 0) << c.what << ": " << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(c.names.size())) << c.what;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_EQ(atoms[i].atnum, c.atnum[static_cast<size_t>(i - 1)]) << c.what << ", " << c.names[i - 1];
            EXPECT_EQ(atoms[i].restype, c.restype) << c.what << ", " << c.names[i - 1];
        }
        ASSERT_EQ(reslist.count, 1) << c.what;
        EXPECT_EQ(reslist.restype[0], c.restype) << c.what;
    }
}

// A name still unknown is refused with the atom, the residue as the file
// names it and the line; the structure already there stays as it was.
TEST_F(Pdb, UnknownNameInAResidueFormIsRefusedWithItsLine)
{
    makeatom(0, 5, 5, 5, "C");
    const int before = natom;
    EXPECT_EQ(read_written(read_pdb, "refused.pdb",
                           "REMARK made by hand\n" + atom_rec4(1, "N", "HIE", 1, 0) +
                               atom_rec4(2, "XZ1", "HIE", 1, 1.5) + "END\n"),
              0);
    EXPECT_EQ(headless::last("error").text,
              "Atom name is not recognized: XZ1 - HIE (line 3). The file was not read.");
    EXPECT_EQ(headless::last("error").caption, "PDB Setup");
    EXPECT_EQ(natom, before);
    EXPECT_FLOAT_EQ(static_cast<float>(atoms[1].x), 5.0f);
}

} // namespace
