// Built residues in PDB files: peptides joined from the amino-acid templates
// and strands from the nucleic-acid builder are written as ATOM records of
// their residues (names, numbers, chain, the standard atom names), and the
// program's own reader reads them back with the same atoms, bonds and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "build/build_fixture.h"
#include "edit/nucleic.h"
#include "edit/templates.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/residues.h"
#include "platform/headless.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string kData = std::string(VX_TEST_DATA) + "/../../data";

class BuiltPdb : public buildtest::BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", kData.c_str());
        headless::clear();
    }
    vxtest::SavedValue<decltype(progdir)> keep{progdir};
    vxtest::SavedValue<decltype(outdir)> keep_outdir{outdir};
    vxtest::SavedValue<decltype(outname)> keep_outname{outname};
    vxtest::SavedValue<decltype(indir)> keep_indir{indir};
    vxtest::SavedValue<decltype(inname)> keep_inname{inname};
    vxtest::ScratchDir dir{"builtpdb"};

    // Writes the structure as name.pdb and returns the text.
    std::string write(const char* name)
    {
        std::snprintf(outdir, sizeof outdir, "%s", dir.str().c_str());
        std::snprintf(outname, sizeof outname, "%s", name);
        outfmt = FMT_PDB;
        EXPECT_EQ(write_pdb(), 1);
        std::ifstream f(dir.file(name));
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    void read(const char* name)
    {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
        std::snprintf(inname, sizeof inname, "%s", name);
        ASSERT_EQ(read_pdb(1, 0), 1) << headless::last("error").text;
    }
};

// One ATOM or HETATM record as the columns hold it.
struct Record {
    std::string rec, name, resname;
    char chain;
    int resseq;
    std::string element;
};

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The atom records in file order; TER records as a record "TER".
std::vector<Record> records(const std::string& text)
{
    std::vector<Record> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (l.compare(0, 3, "TER") == 0) {
            out.push_back({"TER", "", "", ' ', 0, ""});
            continue;
        }
        if (l.compare(0, 6, "ATOM  ") != 0 && l.compare(0, 6, "HETATM") != 0)
            continue;
        l.resize(std::max<size_t>(l.size(), 80), ' ');
        out.push_back({trim(l.substr(0, 6)), trim(l.substr(12, 4)), trim(l.substr(17, 4)), l[21],
                       std::stoi(l.substr(22, 4)), trim(l.substr(76, 2))});
    }
    return out;
}

// Residues in record order: "ALA 1 A" and the names of their atoms.
struct Residue {
    std::string id;
    std::vector<std::string> names;
};
std::vector<Residue> residues(const std::vector<Record>& recs)
{
    std::vector<Residue> out;
    for (const Record& r : recs) {
        if (r.rec == "TER")
            continue;
        const std::string id = r.resname + " " + std::to_string(r.resseq) + " " + r.chain;
        if (out.empty() || out.back().id != id)
            out.push_back({id, {}});
        out.back().names.push_back(r.name);
    }
    return out;
}

// Atom i as its residue and name ("2 CA"), from its PDB label.
std::string key_of(int i)
{
    const PdbLabel& l = pdb_label(i);
    return std::to_string(l.resseq) + l.chain + " " + trim(l.name);
}

// Every bond as the two atoms' keys, and every atom's key with its element
// (lone pairs, which the file does not hold, left out).
bool real(int i) { return atoms[i].type != 0 && atoms[i].atnum >= 1; }
int real_atoms()
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += real(i) ? 1 : 0;
    return n;
}
std::set<std::string> bonds_by_name()
{
    std::set<std::string> out;
    for (int i = 1; i <= natom; ++i)
        for (int s = 0; s < MAXIAT; ++s) {
            const int j = atoms[i].iat[s];
            if (j > i && real(i) && real(j))
                out.insert(std::min(key_of(i), key_of(j)) + " - " + std::max(key_of(i), key_of(j)) + " " +
                           std::to_string(atoms[i].bo[s]));
        }
    return out;
}
std::map<std::string, int> atoms_by_name()
{
    std::map<std::string, int> out;
    for (int i = 1; i <= natom; ++i)
        if (real(i))
            out[key_of(i)] = atoms[i].atnum;
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The names of each residue are unique and the records of a residue stand
// together.
void expect_unique_and_together(const std::vector<Residue>& res)
{
    std::set<std::string> seen;
    for (const Residue& r : res) {
        EXPECT_TRUE(seen.insert(r.id).second) << r.id << " is split";
        std::vector<std::string> n = sorted(r.names);
        EXPECT_EQ(std::adjacent_find(n.begin(), n.end()), n.end()) << r.id << " repeats a name";
    }
}

// Ala-Gly-Phe joined with Connect (alpha helix) as the palette joins it:
// every record an ATOM of chain A, the residues in order and numbered 1, 2,
// 3, each with the standard names of its atoms (the amino end's NH2 as H and
// H2, the carboxyl end's OH as OXT and HXT); one TER after the chain; read
// back, the same atoms, elements, bonds and names. RDKit 2022.09.3 reads the
// written file alike (Chem.MolFromPDBFile(path, sanitize=False,
// removeHs=False), GetPDBResidueInfo of every atom: 40 atoms, residues ALA 1,
// GLY 2, PHE 3 of chain A with the names listed here, none a hetero atom),
// and GROMACS 2022.5 `gmx pdb2gmx -f agf.pdb -ff amber99sb-ildn -water none
// -ignh` makes a topology of it (one chain A of 3 residues, 21 heavy atoms
// read, 40 atoms with its own hydrogens and termini, total charge 0.000).
TEST_F(BuiltPdb, PeptideIsWrittenAsItsResiduesAndReadBack)
{
    for (int code : {1, 9, 15})
        ASSERT_EQ(read_aa_template(code, 1, 0), 1);
    ASSERT_EQ(headless::count("error"), 0) << headless::last("error").text;
    const int n = real_atoms();
    const std::map<std::string, int> atoms_before = atoms_by_name();
    const std::set<std::string> bonds_before = bonds_by_name();
    ASSERT_EQ(atoms_before.size(), static_cast<size_t>(n)) << "two atoms share a residue and name";

    const std::vector<Record> recs = records(write("agf.pdb"));
    int ter = 0;
    for (const Record& r : recs) {
        if (r.rec == "TER") {
            ++ter;
            continue;
        }
        EXPECT_EQ(r.rec, "ATOM") << r.resname << " " << r.name;
        EXPECT_EQ(r.chain, 'A');
    }
    EXPECT_EQ(ter, 1);
    EXPECT_EQ(recs.back().rec, "TER");
    const std::vector<Residue> res = residues(recs);
    ASSERT_EQ(res.size(), 3u);
    expect_unique_and_together(res);
    const struct {
        const char* id;
        std::vector<std::string> names;
    } want[] = {
        {"ALA 1 A", {"N", "CA", "C", "O", "CB", "H", "H2", "HA", "HB1", "HB2", "HB3"}},
        {"GLY 2 A", {"N", "CA", "C", "O", "H", "HA2", "HA3"}},
        {"PHE 3 A", {"N",  "CA", "C",   "O",   "OXT", "CB",  "CG",  "CD1", "CD2", "CE1", "CE2", "CZ",
                     "H",  "HA", "HB2", "HB3", "HD1", "HD2", "HE1", "HE2", "HZ",  "HXT"}},
    };
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(res[k].id, want[k].id);
        EXPECT_EQ(sorted(res[k].names), sorted(want[k].names)) << want[k].id;
    }
    for (const Record& r : recs) {
        if (r.rec != "TER") {
            EXPECT_EQ(r.element, r.name.substr(0, 1)) << r.name;
        }
    }

    read("agf.pdb");
    EXPECT_EQ(real_atoms(), n);
    EXPECT_EQ(atoms_by_name(), atoms_before);
    EXPECT_EQ(bonds_by_name(), bonds_before);
    ASSERT_EQ(reslist.count, 3);
    EXPECT_EQ(reslist.restype[0], RES_ALA);
    EXPECT_EQ(reslist.restype[1], RES_GLY);
    EXPECT_EQ(reslist.restype[2], RES_PHE);
}

// Every residue of the palette joined in one chain, capped with Acet and
// NME: each atom named, the names unique within their residue and read by
// the program's own reader, the residues numbered along the chain (the
// amino-end cap before the first residue); the caps and the residues outside
// the standard twenty (beta-alanine BAL, GABA ABU, hydroxyproline HYP) are
// HETATM records within the chain, which ends in one TER.
TEST_F(BuiltPdb, EveryResidueAndCapIsNamedAndReadsBack)
{
    // Joined as a beta sheet: as a helix, side chains three residues
    // apart come within bonding distance before any minimization.
    for (int code = 1; code <= 24; ++code)
        ASSERT_EQ(read_aa_template(code, 1, 1), 1) << code;
    ASSERT_EQ(read_aa_template(CAP_ACET, 1, 1), 1);
    ASSERT_EQ(read_aa_template(CAP_NME, 1, 1), 1);
    ASSERT_EQ(headless::count("error"), 0) << headless::last("error").text;
    for (int i = 1; i <= natom; ++i) {
        if (real(i)) {
            ASSERT_NE(pdb_label(i).name[0], '\0') << "atom " << i << " has no name";
        }
    }
    const int n = real_atoms();
    const std::map<std::string, int> atoms_before = atoms_by_name();
    const std::set<std::string> bonds_before = bonds_by_name();
    ASSERT_EQ(atoms_before.size(), static_cast<size_t>(n));

    const std::vector<Record> recs = records(write("all.pdb"));
    const std::vector<Residue> res = residues(recs);
    expect_unique_and_together(res);
    const char* const names[] = {"ACE", "ALA", "ARG", "ASN", "ASP", "CYS", "CYS", "GLN", "GLU", "GLY", "HIS",
                                 "ILE", "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL",
                                 "BAL", "ABU", "HYP", "NME"};
    ASSERT_EQ(res.size(), std::size(names));
    for (size_t k = 0; k < res.size(); ++k)
        EXPECT_EQ(res[k].id, std::string(names[k]) + " " + std::to_string(k) + " A");
    int ter = 0;
    for (const Record& r : recs) {
        if (r.rec == "TER") {
            ++ter;
            continue;
        }
        const bool het = r.resname == "ACE" || r.resname == "NME" || r.resname == "BAL" || r.resname == "ABU" ||
                         r.resname == "HYP";
        EXPECT_EQ(r.rec, het ? "HETATM" : "ATOM") << r.resname;
    }
    EXPECT_EQ(ter, 1);

    read("all.pdb");
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    EXPECT_EQ(real_atoms(), n);
    EXPECT_EQ(atoms_by_name(), atoms_before);
    const std::set<std::string> bonds_after = bonds_by_name();
    for (const std::string& b : bonds_before)
        EXPECT_TRUE(bonds_after.count(b)) << "lost " << b;
    // The reader also bonds atoms by distance: the raw joins leave a
    // proline's HD2 and the CB before it, and a cysteine's HG and the
    // aspartate's O before it, within its bonding distance, bonds the file
    // does not list. Any other bond gained would be a fault of the names.
    std::map<std::string, int> index;
    for (int i = 1; i <= natom; ++i)
        if (real(i))
            index[key_of(i)] = i;
    int gained = 0;
    for (const std::string& b : bonds_after) {
        if (bonds_before.count(b))
            continue;
        ++gained;
        const size_t dash = b.find(" - ");
        const int i = index[b.substr(0, dash)], j = index[b.substr(dash + 3, b.rfind(' ') - dash - 3)];
        ASSERT_TRUE(i != 0 && j != 0) << b;
        const double d = std::sqrt((atoms[i].x - atoms[j].x) * (atoms[i].x - atoms[j].x) +
                                   (atoms[i].y - atoms[j].y) * (atoms[i].y - atoms[j].y) +
                                   (atoms[i].z - atoms[j].z) * (atoms[i].z - atoms[j].z));
        EXPECT_LT(d, 1.35) << "gained " << b;
    }
    EXPECT_LE(gained, 2);
}

// Amino acids placed without Connect are molecules of their own: each its
// own chain, residue 1.
TEST_F(BuiltPdb, UnjoinedAminoAcidsAreChainsOfTheirOwn)
{
    ASSERT_EQ(read_aa_template(1, 0, -1), 1);
    ASSERT_EQ(read_aa_template(17, 0, -1), 1);
    const std::vector<Residue> res = residues(records(write("two.pdb")));
    ASSERT_EQ(res.size(), 2u);
    EXPECT_EQ(res[0].id, "ALA 1 A");
    EXPECT_EQ(res[1].id, "SER 1 B");
    EXPECT_EQ(sorted(res[1].names), sorted({"N", "CA", "C", "O", "OXT", "CB", "OG", "H", "H2", "HA", "HB2", "HB3",
                                            "HG", "HXT"}));
}

// DNA and RNA strands from the builder: residues A, C, G and T (U) numbered
// from the 5' end, the backbone and base names (OP3 on the 5' phosphate,
// HO3' on the 3' hydroxyl made with the hydrogens), ATOM records, read back
// alike. RDKit 2022.09.3 (as above) reads the DNA file as 129 atoms and the
// RNA file as 130 in residues A 1, C 2, G 3, T 4 (U 4) of chain A, none a
// hetero atom.
TEST_F(BuiltPdb, NucleicAcidStrandIsWrittenAsItsResiduesAndReadBack)
{
    const struct {
        int kind;
        const char* seq;
        std::vector<std::string> resnames;
        std::vector<std::string> sugar;   // names every residue holds
    } cases[] = {
        {0, "ACGT", {"A", "C", "G", "T"}, {"P", "OP1", "OP2", "O5'", "C5'", "H5'", "H5''", "C4'", "H4'", "O4'",
                                            "C3'", "H3'", "O3'", "C2'", "H2'", "H2''", "C1'", "H1'"}},
        {1, "ACGU", {"A", "C", "G", "U"}, {"P", "OP1", "OP2", "O5'", "C5'", "H5'", "H5''", "C4'", "H4'", "O4'",
                                            "C3'", "H3'", "O3'", "C2'", "H2'", "O2'", "HO2'", "C1'", "H1'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seq);
        empty_structure_tables();
        ASSERT_EQ(build_single_strand(c.seq, c.kind, HELIX_B), 1);
        ASSERT_EQ(headless::count("error"), 0) << headless::last("error").text;
        const int n = real_atoms();
        const std::map<std::string, int> atoms_before = atoms_by_name();
        const std::set<std::string> bonds_before = bonds_by_name();
        ASSERT_EQ(atoms_before.size(), static_cast<size_t>(n));

        const std::string file = std::string(c.seq) + ".pdb";
        const std::vector<Record> recs = records(write(file.c_str()));
        const std::vector<Residue> res = residues(recs);
        expect_unique_and_together(res);
        ASSERT_EQ(res.size(), 4u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(res[k].id, c.resnames[k] + " " + std::to_string(k + 1) + " A");
            for (const std::string& s : c.sugar)
                EXPECT_NE(std::find(res[k].names.begin(), res[k].names.end(), s), res[k].names.end())
                    << res[k].id << " lacks " << s;
        }
        EXPECT_NE(std::find(res[0].names.begin(), res[0].names.end(), "OP3"), res[0].names.end());
        EXPECT_NE(std::find(res[3].names.begin(), res[3].names.end(), "HO3'"), res[3].names.end());
        // The bases' own names.
        const std::vector<std::string> base_a = {"N9", "C8", "N7", "C5", "C6", "N6", "N1", "C2", "N3", "C4",
                                                 "H8", "H61", "H62", "H2"};
        for (const std::string& s : base_a)
            EXPECT_NE(std::find(res[0].names.begin(), res[0].names.end(), s), res[0].names.end()) << s;
        for (const Record& r : recs) {
            if (r.rec != "TER") {
                EXPECT_EQ(r.rec, "ATOM");
            }
        }

        read(file.c_str());
        EXPECT_EQ(real_atoms(), n);
        EXPECT_EQ(atoms_by_name(), atoms_before);
        EXPECT_EQ(bonds_by_name(), bonds_before);
        ASSERT_EQ(reslist.count, 4);
        EXPECT_EQ(reslist.restype[0], RES_A);
        EXPECT_EQ(reslist.restype[3], c.kind == 0 ? RES_T : RES_U);
    }
}

// Build Double: the second strand is a chain of its own, numbered from its
// own 5' end, each strand ending in a TER record.
TEST_F(BuiltPdb, DoubleStrandIsTwoChains)
{
    ASSERT_EQ(build_double_strand("GAC", 0, HELIX_B), 1);
    const std::vector<Record> recs = records(write("double.pdb"));
    const std::vector<Residue> res = residues(recs);
    expect_unique_and_together(res);
    std::vector<std::string> ids;
    for (const Residue& r : res)
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"G 1 A", "A 2 A", "C 3 A", "G 1 B", "T 2 B", "C 3 B"}));
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Record& r) { return r.rec == "TER"; }), 2);
    read("double.pdb");
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    EXPECT_EQ(reslist.count, 6);
}

} // namespace
