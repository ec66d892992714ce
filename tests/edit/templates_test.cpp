// Template libraries: every entry of the shipped libraries reads with its
// attach atoms; merged entries are placed beside the structure; amino acids,
// sugars and functional groups join at their attach atoms; a missing or
// damaged library is refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "build/build_fixture.h"
#include "build/perceive.h"
#include "build/substructure.h"
#include "edit/templates.h"
#include "formats/vrx.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "platform/headless.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "base/status.h"

namespace {

const std::string kData = std::string(VX_TEST_DATA) + "/../../data";

class Templates : public buildtest::BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", kData.c_str());
        headless::clear();
    }
    vxtest::SavedValue<decltype(progdir)> keep{progdir};
};

double dist(int a, int b)
{
    return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                     (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                     (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
}

double torsion(int a, int b, int c, int d)
{
    const double b1[3] = {atoms[b].x - atoms[a].x, atoms[b].y - atoms[a].y, atoms[b].z - atoms[a].z};
    const double b2[3] = {atoms[c].x - atoms[b].x, atoms[c].y - atoms[b].y, atoms[c].z - atoms[b].z};
    const double b3[3] = {atoms[d].x - atoms[c].x, atoms[d].y - atoms[c].y, atoms[d].z - atoms[c].z};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double n1[3], n2[3], m[3];
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    cross(n1, n2, m);
    const double nb2 = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / nb2;
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    return std::atan2(y, x) * 180.0 / 3.14159265358979323846;
}

int count_flag(uint32_t flag)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += (atoms[i].flags & flag) ? 1 : 0;
    return n;
}

int first_with(uint32_t flag)
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].flags & flag)
            return i;
    return 0;
}

int count_element(int z)
{
    int n = 0;
    for (int i = 1; i <= natom; ++i)
        n += atoms[i].type != 0 && atoms[i].atnum == z ? 1 : 0;
    return n;
}

int records_in(const std::string& name)
{
    std::ifstream f(kData + "/" + name);
    std::string line;
    int n = 0;
    while (std::getline(f, line))
        n += line.rfind("{VRX", 0) == 0 ? 1 : 0;
    return n;
}

// Reads entry n of a library into the emptied tables.
bool read_only(const char* lib, int n)
{
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", kData.c_str());
    std::snprintf(inname, sizeof inname, "%s", lib);
    return VRXFIN(n, 0) == 1;
}

TEST_F(Templates, EveryEntryReadsWithItsAttachAtoms)
{
    struct Lib {
        const char* name;
        int entries;
    };
    const Lib libs[] = {{"rings.sst", RINGS_ENTRIES}, {"aa.sst", AA_ENTRIES}, {"su.sst", SUGAR_ENTRIES},
                        {"nu.sst", NU_ENTRIES},       {"fg.sst", FG_ENTRIES}, {"ts.sst", TS_ENTRIES},
                        {"orgmet.sst", ORGMET_ENTRIES}};
    for (const Lib& lib : libs) {
        SCOPED_TRACE(lib.name);
        EXPECT_EQ(records_in(lib.name), lib.entries);
        const std::string n = lib.name;
        for (int e = 1; e <= lib.entries; ++e) {
            SCOPED_TRACE(e);
            ASSERT_TRUE(read_only(lib.name, e));
            ASSERT_GT(natom, 0);
            show_status(type_atoms());
            for (int i = 1; i <= natom; ++i)
                EXPECT_NE(atoms[i].type, 0) << "atom " << i;
            const int nt = count_flag(AP_NTERM), ct = count_flag(AP_CTERM), fg = count_flag(AP_FG);
            const int p5 = count_flag(AP_5PRIME), p3 = count_flag(AP_3PRIME);
            int want_nt = 0, want_ct = 0, want_fg = 0, want_p = 0;
            if (n == "aa.sst") {
                want_nt = want_ct = e <= 24 ? 1 : 0;
                want_fg = e <= 24 ? 0 : 1;
            } else if (n == "su.sst") {
                want_nt = want_ct = (e >= 9 && e <= 28) ? 1 : 0;
            } else if (n == "nu.sst") {
                want_p = 1;
            } else if (n == "fg.sst") {
                want_fg = 1;
            }
            EXPECT_EQ(nt, want_nt);
            EXPECT_EQ(ct, want_ct);
            EXPECT_EQ(fg, want_fg);
            EXPECT_EQ(p5, want_p);
            EXPECT_EQ(p3, want_p);
            // An attach atom stands on the atom that gets bonded: slot 0 holds it.
            for (uint32_t flag : {AP_NTERM, AP_CTERM, AP_FG, AP_5PRIME, AP_3PRIME}) {
                const int a = first_with(flag);
                if (a == 0)
                    continue;
                const int q = atoms[a].iat[0];
                ASSERT_GT(q, 0);
                EXPECT_NE(atoms[q].atnum, 1);
            }
            if (n == "aa.sst" && e <= 24) {
                EXPECT_EQ(atoms[atoms[first_with(AP_NTERM)].iat[0]].atnum, 7);   // H on the amino N
                EXPECT_EQ(atoms[atoms[first_with(AP_CTERM)].iat[0]].atnum, 6);   // carboxyl OH on C
            }
            if (n == "su.sst" && e >= 9 && e <= 24) {   // aldohexopyranoses: O2, O3, O6 links
                for (int link : {get_o2_atom(), get_o3_atom(), get_o6_atom()}) {
                    ASSERT_GT(link, 0);
                    EXPECT_EQ(atoms[link].atnum, 1);
                    EXPECT_EQ(atoms[atoms[link].iat[0]].atnum, 8);
                }
            }
        }
    }
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
}

// No template entry puts two atoms on top of each other: every pair that is
// neither bonded nor bonded to a common atom (coordinated bonds count) lies
// at least 1.5 A apart (the held forming bonds of the transition-state
// models are 1.3 A and more, ordinary close contacts about 1.8 A).
TEST_F(Templates, NoEntryHasNonBondedAtomsOnTopOfEachOther)
{
    constexpr double kFloor = 1.5;
    for (const char* lib : {"rings.sst", "aa.sst", "su.sst", "nu.sst", "fg.sst", "ts.sst", "orgmet.sst", "hetero.sst",
                            "solv.sst"}) {
        SCOPED_TRACE(lib);
        const int entries = records_in(lib);
        ASSERT_GT(entries, 0);
        for (int e = 1; e <= entries; ++e) {
            ASSERT_TRUE(read_only(lib, e)) << e;
            auto bonded = [](int a, int b) {
                for (int k = 0; k < MAXIAT; ++k)
                    if (atoms[a].iat[k] == b)
                        return true;
                return false;
            };
            double shortest = 1e9;
            int pa = 0, pb = 0;
            for (int a = 1; a <= natom; ++a)
                for (int b = a + 1; b <= natom; ++b) {
                    bool near = bonded(a, b);
                    for (int k = 0; k < MAXIAT && !near; ++k) {
                        const int c = atoms[a].iat[k];
                        near = c != 0 && bonded(c, b);
                    }
                    if (!near && dist(a, b) < shortest) {
                        shortest = dist(a, b);
                        pa = a;
                        pb = b;
                    }
                }
            EXPECT_GE(shortest, kFloor) << "entry " << e << ": atoms " << pa << " and " << pb;
        }
    }
}

TEST_F(Templates, HeterocyclesAreListedByTheirFirstWordAndRead)
{
    std::vector<std::string> titles;
    ASSERT_EQ(read_hetero_titles(titles), 1);
    ASSERT_EQ(static_cast<int>(titles.size()), records_in("hetero.sst"));
    EXPECT_EQ(titles[0], "Pyrrole");
    for (const std::string& t : titles)
        EXPECT_EQ(t.find(' '), std::string::npos);
    for (int e = 1; e <= static_cast<int>(titles.size()); ++e) {
        empty_structure_tables();
        ASSERT_EQ(read_hetero_template(e), 1) << titles[e - 1];
        EXPECT_GT(natom, 2);
    }
    // With two or more atoms present the next one is merged beside them.
    const int before = natom;
    ASSERT_EQ(read_hetero_template(13), 1);   // pyridine
    EXPECT_EQ(natom, before + 11);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
}

TEST_F(Templates, EntriesOfTheButtons)
{
    // Hexoses: beta only with anomer 12; none (-1) gives alpha.
    EXPECT_EQ(sugar_entry(101, -1), 1);
    EXPECT_EQ(sugar_entry(111, LINK_BETA_GLYCOSIDIC), 13);
    EXPECT_EQ(sugar_entry(111, LINK_ALPHA_GLYCOSIDIC), 14);
    EXPECT_EQ(sugar_entry(111, -1), 14);
    EXPECT_EQ(sugar_entry(117, -1), 25);
    EXPECT_EQ(sugar_entry(125, -1), 33);
    EXPECT_EQ(sugar_entry(126, -1), 0);
    EXPECT_EQ(aa_entry(24), 24);
    EXPECT_EQ(aa_entry(CAP_ACET), 25);
    EXPECT_EQ(aa_entry(CAP_NH2), 28);
    EXPECT_EQ(aa_entry(25), 0);
    const int dna[] = {2, 7, 6, 4, 8}, rna[] = {1, 7, 5, 3, 8};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(nu_entry(101 + k, 0), dna[k]);
        EXPECT_EQ(nu_entry(101 + k, 1), rna[k]);
    }
}

TEST_F(Templates, RingsReplaceASmallStructureAndMergeBesideALargerOne)
{
    ASSERT_EQ(read_rings_template(113), 1);   // benzene on an empty table
    EXPECT_EQ(natom, 12);
    empty_structure_tables();
    buildtest::carbon(5.0, 5.0, 0.0, 1u);
    ASSERT_EQ(read_rings_template(102), 1);   // one atom present: replaced
    EXPECT_EQ(natom, 18);
    EXPECT_EQ(count_element(6), 6);

    // Two or more atoms: merged to the right, the y middles on each other.
    const int old = natom;
    float omaxx = -1000, ominy = 1000, omaxy = -1000;
    for (int i = 1; i <= old; ++i) {
        omaxx = std::max(omaxx, static_cast<float>(atoms[i].x));
        ominy = std::min(ominy, static_cast<float>(atoms[i].y));
        omaxy = std::max(omaxy, static_cast<float>(atoms[i].y));
    }
    ASSERT_EQ(read_rings_template(113), 1);
    ASSERT_EQ(natom, old + 12);
    float nminx = 1000, nminy = 1000, nmaxy = -1000;
    for (int i = old + 1; i <= natom; ++i) {
        nminx = std::min(nminx, static_cast<float>(atoms[i].x));
        nminy = std::min(nminy, static_cast<float>(atoms[i].y));
        nmaxy = std::max(nmaxy, static_cast<float>(atoms[i].y));
    }
    EXPECT_NEAR(nminx, omaxx, 1e-4);
    EXPECT_NEAR(0.5 * (nminy + nmaxy), 0.5 * (ominy + omaxy), 1e-4);
    EXPECT_EQ(substr.cur, -1);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
}

TEST_F(Templates, MissingOrDamagedLibraryIsRefusedWithAMessage)
{
    vxtest::ScratchDir dir;
    std::snprintf(progdir, sizeof progdir, "%s", dir.str().c_str());
    buildtest::carbon_chain(3, 0.0, 0.0, 1u);
    EXPECT_EQ(read_rings_template(101), 0);
    EXPECT_EQ(read_aa_template(1, 1, 0), 0);
    std::vector<std::string> titles;
    EXPECT_EQ(read_hetero_titles(titles), 0);
    EXPECT_EQ(headless::count("error"), 3);
    EXPECT_EQ(natom, 3);

    // A record naming an atom it does not hold.
    std::ofstream(dir.str() + "/fg.sst") << "{VRX -X\nNA 2\nAT 1 C 0 0 0 B 3 1\nAT 2 H 1 0 0\nFG 2\n}\n";
    headless::clear();
    EXPECT_EQ(read_fg_template(101), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(natom, 3);
    // An entry past the end of the library.
    EXPECT_EQ(read_fg_template(102), 0);
    EXPECT_EQ(headless::count("error"), 2);
}

// A damaged library is refused, and the structure is the one there was
// whatever its size: an empty one, one atom (which the entry would replace)
// or three (beside which it would be merged). The damage: a first entry cut
// short, a first entry that is a word and a "}" (no header), random bytes.
TEST_F(Templates, DamagedLibraryLeavesTheStructureWhateverItsSize)
{
    vxtest::ScratchDir dir;
    std::snprintf(progdir, sizeof progdir, "%s", dir.str().c_str());
    auto library_text = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string noise;
    unsigned v = 12345;
    for (int k = 0; k < 4096; ++k) {
        v = v * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(v >> 16));
    }
    const std::string libraries[] = {
        library_text(std::string(VX_TEST_DATA) + "/edit/rings_first_record_cut.sst"),
        "hello\n}\n" + library_text(kData + "/rings.sst"),
        noise,
    };
    for (const std::string& library : libraries)
    for (int atoms_before : {0, 1, 3}) {
        SCOPED_TRACE(atoms_before);
        SCOPED_TRACE(library.substr(0, 20));
        std::ofstream(dir.str() + "/rings.sst", std::ios::binary) << library;
        empty_structure_tables();
        if (atoms_before > 0)
            buildtest::carbon_chain(atoms_before, 0.0, 0.0, 1u);
        const double x1 = atoms_before > 0 ? atoms[1].x : 0.0;
        headless::clear();
        EXPECT_EQ(read_rings_template(101), 0);
        EXPECT_EQ(headless::count("error"), 1);
        ASSERT_EQ(natom, atoms_before);
        if (atoms_before > 0) {
            EXPECT_EQ(atoms[1].atnum, 6);
            EXPECT_EQ(atoms[1].x, x1);
        }
    }
}

TEST_F(Templates, MergingWithEverySubstructureInUseIsRefused)
{
    buildtest::carbon_chain(3, 0.0, 0.0, 1u);
    for (int& u : substr.used)
        u = 1;
    EXPECT_EQ(read_rings_template(113), 0);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(headless::count("error"), 1);
}

TEST_F(Templates, FunctionalGroupTakesThePlaceOfTheSelectedAtom)
{
    ASSERT_EQ(read_rings_template(113), 1);   // benzene
    int h = 0, c = 0;
    for (int i = 1; i <= natom && h == 0; ++i)
        if (atoms[i].atnum == 1) {
            h = i;
            c = atoms[i].iat[0];
        }
    const double cx = atoms[c].x, cy = atoms[c].y, cz = atoms[c].z;
    selected[1] = h;
    ASSERT_EQ(read_fg_template(106), 1);   // -CO2H: benzoic acid
    EXPECT_EQ(count_element(6), 7);
    EXPECT_EQ(count_element(8), 2);
    EXPECT_EQ(count_element(1), 6);
    EXPECT_EQ(count_flag(AP_FG), 0);
    // The ring carbon that lost its hydrogen now carries the carboxyl carbon.
    int ring_c = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 6 && std::fabs(atoms[i].x - cx) < 1e-6 && std::fabs(atoms[i].y - cy) < 1e-6 &&
            std::fabs(atoms[i].z - cz) < 1e-6)
            ring_c = i;
    ASSERT_GT(ring_c, 0);
    int carboxyl = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int q = atoms[ring_c].iat[s];
        if (q > 0 && atoms[q].atnum == 6) {
            int o = 0;
            for (int t = 0; t < MAXIAT; ++t)
                o += atoms[q].iat[t] > 0 && atoms[atoms[q].iat[t]].atnum == 8 ? 1 : 0;
            if (o == 2)
                carboxyl = q;
        }
    }
    ASSERT_GT(carboxyl, 0);
    EXPECT_NEAR(dist(ring_c, carboxyl), 1.5, 0.1);

    // No atom selected: merged and placed, then the join reports it cannot find the pair.
    headless::clear();
    selected[1] = 0;
    const int before = natom;
    ASSERT_EQ(read_fg_template(112), 1);
    EXPECT_GT(natom, before);
    EXPECT_EQ(headless::last("error").text, "Error finding substructure");
}

// Heavy-atom connectivity labels, refined as tests/tools/peptide_graph.py does.
std::vector<std::string> heavy_labels()
{
    std::map<int, std::string> lab;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0 || atoms[i].atnum <= 1)
            continue;
        int h = 0;
        for (int s = 0; s < MAXIAT; ++s)
            h += atoms[i].iat[s] > 0 && atoms[atoms[i].iat[s]].atnum == 1 ? 1 : 0;
        lab[i] = std::string(element_symbol(atoms[i].atnum - 1)) + std::to_string(h);
    }
    for (int round = 0; round < 2; ++round) {
        std::map<int, std::string> next;
        for (const auto& [i, l] : lab) {
            std::vector<std::string> nb;
            for (int s = 0; s < MAXIAT; ++s) {
                const int q = atoms[i].iat[s];
                if (q > 0 && lab.count(q))
                    nb.push_back(lab[q]);
            }
            std::sort(nb.begin(), nb.end());
            std::string t = l + "(";
            for (std::size_t k = 0; k < nb.size(); ++k)
                t += (k ? "," : "") + nb[k];
            next[i] = t + ")";
        }
        lab = next;
    }
    std::vector<std::string> out;
    for (const auto& [i, l] : lab)
        out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Templates, PeptideFromAminoAcidTemplatesHasTheTableTorsionsAndRDKitsGraph)
{
    // A G P S F K D W H C, joined as an alpha helix; then the same as a beta sheet.
    const int codes[] = {1, 9, 16, 17, 15, 13, 4, 19, 10, 5};
    struct Geometry {
        int code;
        double psi_o, phi;   // O=C-CA-N of the new residue and its phi C-CA-N-C'
    };
    for (const Geometry g : {Geometry{0, 134.0, -62.0}, Geometry{1, 0.0, 180.0}}) {
        SCOPED_TRACE(g.code);
        empty_structure_tables();
        std::vector<int> n_atoms;   // amide nitrogen of each joined residue, found after the join
        for (int code : codes)
            ASSERT_EQ(read_aa_template(code, 1, g.code), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;

        std::vector<std::string> want;
        std::ifstream f(std::string(VX_TEST_DATA) + "/edit/peptide_AGPSFKDWHC.labels");
        std::string line;
        while (std::getline(f, line))
            if (!line.empty() && line[0] != '#')
                want.push_back(line);
        ASSERT_EQ(want.size(), 81u);
        EXPECT_EQ(heavy_labels(), want);

        // Every amide N-C(=O): omega 180 (CA-N-C=O 0), and the new residue's
        // phi and O=C-CA-N from the table (proline keeps its own phi).
        int checked = 0;
        for (int n = 1; n <= natom; ++n) {
            if (atoms[n].atnum != 7)
                continue;
            int c1 = 0, ca = 0;
            for (int s = 0; s < MAXIAT; ++s) {
                const int q = atoms[n].iat[s];
                if (q <= 0 || atoms[q].atnum != 6)
                    continue;
                bool carbonyl = false;
                for (int t = 0; t < MAXIAT; ++t) {
                    const int o = atoms[q].iat[t];
                    carbonyl |= o > 0 && atoms[o].atnum == 8 && bond_order(q, o) == 2;
                }
                if (carbonyl)
                    c1 = q;
                else if (ca == 0 || atoms[q].type_qfx == 1)
                    ca = ca == 0 ? q : ca;
            }
            if (c1 == 0 || ca == 0)
                continue;
            // c2: the carbonyl carbon on ca; o2 its oxygen.
            int c2 = 0, o2 = 0, o1 = 0;
            for (int s = 0; s < MAXIAT; ++s) {
                const int q = atoms[ca].iat[s];
                if (q > 0 && atoms[q].atnum == 6)
                    for (int t = 0; t < MAXIAT; ++t) {
                        const int o = atoms[q].iat[t];
                        if (o > 0 && atoms[o].atnum == 8 && bond_order(q, o) == 2) {
                            c2 = q;
                            o2 = o;
                        }
                    }
            }
            for (int t = 0; t < MAXIAT; ++t) {
                const int o = atoms[c1].iat[t];
                if (o > 0 && atoms[o].atnum == 8 && bond_order(c1, o) == 2)
                    o1 = o;
            }
            if (c2 == 0 || c2 == c1)
                continue;
            ++checked;
            auto angle_near = [](double a, double b) {
                double d = std::fmod(std::fabs(a - b), 360.0);
                return std::min(d, 360.0 - d);
            };
            EXPECT_LT(angle_near(torsion(ca, n, c1, o1), 0.0), 0.5);
            // A residue before proline takes O=C-CA-N -45 (psi 135) whatever
            // the backbone: proline's ring carbon stands where the table's
            // psi puts that residue's amino group or its hydrogens.
            bool before_ring_n = false;
            for (int s = 0; s < MAXIAT; ++s) {
                const int next = atoms[c2].iat[s];
                if (next <= 0 || atoms[next].atnum != 7)
                    continue;
                int carbons = 0;
                for (int t = 0; t < MAXIAT; ++t) {
                    const int q = atoms[next].iat[t];
                    carbons += q > 0 && q != c2 && atoms[q].atnum == 6 ? 1 : 0;
                }
                before_ring_n |= carbons == 2;
            }
            EXPECT_LT(angle_near(torsion(o2, c2, ca, n), before_ring_n ? -45.0 : g.psi_o), 0.5);
            bool ring_n = false;
            for (int s = 0; s < MAXIAT; ++s) {
                const int q = atoms[n].iat[s];
                ring_n |= q > 0 && q != ca && q != c1 && atoms[q].atnum == 6;
            }
            if (!ring_n) {
                EXPECT_LT(angle_near(torsion(c2, ca, n, c1), g.phi), 0.5);
            }
        }
        EXPECT_EQ(checked, 9);
    }
}

TEST_F(Templates, CapsJoinTheChainEnds)
{
    ASSERT_EQ(read_aa_template(1, 1, 0), 1);   // Ala
    ASSERT_EQ(read_aa_template(CAP_ACET, 1, 0), 1);
    ASSERT_EQ(read_aa_template(CAP_NME, 1, 0), 1);
    // Ac-Ala-NHMe: C6 N2 O2, no attach marks left at the ends
    EXPECT_EQ(count_element(6), 6);
    EXPECT_EQ(count_element(7), 2);
    EXPECT_EQ(count_element(8), 2);
    EXPECT_EQ(count_element(1), 12);
    EXPECT_EQ(count_flag(AP_FG), 0);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
}

// Beta-alanine and GABA carry their amino group on a carbon without the
// carbonyl: joined to a chain, their amide is made trans all the same, and
// no atom of the new residue lands on the chain.
TEST_F(Templates, AmideOfBetaAndGammaAminoAcidsIsTrans)
{
    for (int code : {22, 23}) {
        SCOPED_TRACE(code);
        empty_structure_tables();
        ASSERT_EQ(read_aa_template(1, 1, 0), 1);      // Ala
        ASSERT_EQ(read_aa_template(code, 1, 0), 1);   // B-Ala or Gaba
        // The new amide: a nitrogen bonded to a carbonyl carbon and to a CH2.
        int n = 0, c1 = 0, o1 = 0, cn = 0;
        for (int i = 1; i <= natom && n == 0; ++i) {
            if (atoms[i].atnum != 7)
                continue;
            int c = 0, ch2 = 0;
            for (int s = 0; s < MAXIAT; ++s) {
                const int q = atoms[i].iat[s];
                if (q == 0 || atoms[q].atnum != 6)
                    continue;
                int o = 0, h = 0;
                for (int t = 0; t < MAXIAT; ++t) {
                    const int r = atoms[q].iat[t];
                    o = r > 0 && atoms[r].atnum == 8 && atoms[q].bo[t] == 2 ? r : o;
                    h += r > 0 && atoms[r].atnum == 1;
                }
                if (o != 0) {
                    c = q;
                    o1 = o;
                } else if (h == 2) {
                    ch2 = q;
                }
            }
            if (c != 0 && ch2 != 0) {
                n = i;
                c1 = c;
                cn = ch2;
            }
        }
        ASSERT_GT(n, 0);
        EXPECT_NEAR(torsion(cn, n, c1, o1), 0.0, 1.0);
        double closest = 1e9;
        for (int i = 1; i <= natom; ++i)
            for (int j = i + 1; j <= natom; ++j)
                if (atoms[i].atnum > 0 && atoms[j].atnum > 0)
                    closest = std::min(closest, dist(i, j));
        EXPECT_GT(closest, 0.8);
    }
}

TEST_F(Templates, SugarsJoinThroughTheChosenLinkWithTheirTorsions)
{
    // alpha-Glc(1-4)Glc: maltose, C12 H22 O11
    ASSERT_EQ(read_sugar_template(111, 1, LINK_ALPHA_GLYCOSIDIC, 4, 60.0f, -30.0f), 1);
    ASSERT_EQ(read_sugar_template(111, 1, LINK_ALPHA_GLYCOSIDIC, 4, 60.0f, -30.0f), 1);
    EXPECT_EQ(count_element(6), 12);
    EXPECT_EQ(count_element(8), 11);
    EXPECT_EQ(count_element(1), 22);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    // Two ring oxygens and the glycosidic one are the oxygens between two carbons.
    int ethers = 0;
    for (int o = 1; o <= natom; ++o) {
        if (atoms[o].atnum != 8)
            continue;
        int cs = 0;
        for (int s = 0; s < MAXIAT; ++s)
            cs += atoms[o].iat[s] > 0 && atoms[atoms[o].iat[s]].atnum == 6 ? 1 : 0;
        ethers += cs == 2 ? 1 : 0;
    }
    EXPECT_EQ(ethers, 3);
}


// ---- stereo against the names ----

// Neighbours of an atom, coordinated bonds left out.
std::vector<int> bonded_to(int a)
{
    std::vector<int> out;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] > 0 && atoms[a].bo[k] != 9)
            out.push_back(atoms[a].iat[k]);
    return out;
}

// Whether the bond a-b lies in a ring: b is reached from a without it.
bool ring_bond(int a, int b)
{
    std::vector<int> seen(static_cast<size_t>(natom) + 1, 0), stack{a};
    seen[static_cast<size_t>(a)] = 1;
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        for (int y : bonded_to(x)) {
            if ((x == a && y == b) || seen[static_cast<size_t>(y)])
                continue;
            if (y == b)
                return true;
            seen[static_cast<size_t>(y)] = 1;
            stack.push_back(y);
        }
    }
    return false;
}

// Ring fusions of a fused carbocycle: each bond between two carbons that
// have three ring carbons around them and one substituent outside the rings
// (H or methyl) counts cis when the two substituents lie on one face
// (|torsion| < 90), trans otherwise.
std::pair<int, int> fusions_cis_trans()
{
    auto ring_carbons = [](int a) {
        int n = 0;
        for (int b : bonded_to(a))
            n += atoms[b].atnum == 6 && ring_bond(a, b);
        return n;
    };
    auto outside = [](int a) {
        std::vector<int> out;
        for (int b : bonded_to(a))
            if (!ring_bond(a, b))
                out.push_back(b);
        return out;
    };
    int cis = 0, trans = 0;
    for (int a = 1; a <= natom; ++a)
        for (int b : bonded_to(a)) {
            if (b <= a || atoms[a].atnum != 6 || atoms[b].atnum != 6 || ring_carbons(a) < 3 || ring_carbons(b) < 3)
                continue;
            const std::vector<int> xa = outside(a), xb = outside(b);
            if (xa.size() != 1 || xb.size() != 1)
                continue;
            (std::fabs(torsion(xa[0], a, b, xb[0])) < 90.0 ? cis : trans) += 1;
        }
    return {cis, trans};
}

// The side of x at the centre c in the Fischer projection, the chain atom
// up drawn above and down below (both going back from the paper, x coming
// forward): 'R' right, 'L' left. With up = (0, 1, -1), down = (0, -1, -1)
// and x = (1, 0, 1) about the centre, (up x down) . x is -2: right is a
// negative volume.
char fischer_side(int c, int up, int down, int x)
{
    auto d = [&](int i, double* v) {
        v[0] = atoms[i].x - atoms[c].x;
        v[1] = atoms[i].y - atoms[c].y;
        v[2] = atoms[i].z - atoms[c].z;
    };
    double u[3], w[3], s[3];
    d(up, u);
    d(down, w);
    d(x, s);
    const double vol = (u[1] * w[2] - u[2] * w[1]) * s[0] + (u[2] * w[0] - u[0] * w[2]) * s[1] +
                       (u[0] * w[1] - u[1] * w[0]) * s[2];
    return vol < 0.0 ? 'R' : 'L';
}

// The Fischer sides of a sugar's carbon chain from C1 down, '.' for a
// carbon that is no stereocentre. C1 is the end nearer the carbonyl (or
// anomeric) carbon. The anomeric carbon of an aldose is read with the ring
// oxygen above it, that of a ketose with C1 above; each with its exocyclic
// oxygen. The ring oxygen is the oxygen of the carbon that closes the ring.
std::string fischer_sides()
{
    auto count = [](int a, int z) {
        int n = 0;
        for (int b : bonded_to(a))
            n += atoms[b].atnum == z;
        return n;
    };
    auto carbonyl_level = [&](int c) {
        if (count(c, 8) >= 2)
            return true;
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[c].iat[k] > 0 && atoms[c].bo[k] == 2)
                return true;
        return false;
    };
    std::vector<int> best;
    size_t best_at = 1000;
    for (int e = 1; e <= natom; ++e) {
        if (atoms[e].atnum != 6 || count(e, 6) > 1)
            continue;
        std::vector<int> chain{e};
        for (int prev = 0;;) {
            int next = 0;
            for (int b : bonded_to(chain.back()))
                if (atoms[b].atnum == 6 && b != prev)
                    next = b;
            if (next == 0)
                break;
            prev = chain.back();
            chain.push_back(next);
        }
        for (size_t k = 0; k < chain.size(); ++k)
            if (carbonyl_level(chain[k])) {
                if (k < best_at) {
                    best_at = k;
                    best = chain;
                }
                break;
            }
    }
    std::string out;
    for (size_t k = 0; k < best.size(); ++k) {
        const int c = best[k];
        std::vector<int> o, ring_o, exo_o;
        for (int b : bonded_to(c))
            if (atoms[b].atnum == 8) {
                o.push_back(b);
                (ring_bond(c, b) ? ring_o : exo_o).push_back(b);
            }
        if (bonded_to(c).size() < 4 || count(c, 1) >= 2 || k + 1 == best.size() || o.empty()) {
            out += '.';
            continue;
        }
        const int down = best[k + 1];
        if (k == 0)
            out += fischer_side(c, ring_o.at(0), down, exo_o.at(0));
        else
            out += fischer_side(c, best[k - 1], down, o.size() == 2 ? exo_o.at(0) : o[0]);
    }
    return out;
}

std::vector<std::string> titles_of(const std::string& lib)
{
    std::ifstream f(kData + "/" + lib);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("{VRX ", 0) == 0)
            out.push_back(line.substr(5, line.find_last_not_of("\r ") - 4));
    return out;
}

// Every template whose name says its stereochemistry has it. Ring fusions
// by their substituent torsions; sugars by the Fischer side of each centre
// (D-aldoses allose RRR, altrose LRR, glucose RLR, mannose LLR, gulose RRL,
// idose LRL, galactose RLL, talose LLL at C2-C4 with C5 R; pentoses
// arabinose LRR, lyxose LLR, ribose RRR, xylose RLR at C2-C4; ketohexoses
// fructose LR, psicose RR, sorbose RL, tagatose LL at C3-C4 with C5 R).
// The anomeric sides were fixed on molecules of known configuration, read
// the same way from RDKit embeddings (/usr/bin/python3, RDKit 2022.09,
// AllChem.EmbedMolecule): alpha-D-glucopyranose (CIP 1S) and sucrose's
// glucose give R for alpha at an aldose's C1, so beta is L; sucrose's
// beta-D-fructofuranose gives R for beta at a ketose's C2. Amino acids are
// L: the volume (N - CA) x (C' - CA) . (CB - CA) is positive, as in
// L-alanine embedded by RDKit (N[C@@H](C)C(=O)O, CIP S: +2.21); and
// trans-4-hydroxy-L-proline has its hydroxyl and carboxyl on opposite faces
// of the ring.
TEST_F(Templates, EveryNamedStereoIsTheNamesOne)
{
    const struct {
        const char* title;
        int cis, trans;
    } fused[] = {{"B210", 1, 0},      {"B310", 1, 0},      {"B220", 1, 0}, {"B320", 1, 0}, {"B420", 1, 0},
                 {"c-Decalin", 1, 0}, {"t-Decalin", 0, 1},
                 // 5alpha-androstane: A/B, B/C and C/D trans, H8/H14 and H9/C19 anti;
                 // 5beta: only A/B cis.
                 {"Steroid", 0, 5},   {"Steroid-c", 1, 4}};
    const std::vector<std::string> rings = titles_of("rings.sst");
    for (const auto& f : fused) {
        SCOPED_TRACE(f.title);
        const auto at = std::find(rings.begin(), rings.end(), f.title);
        ASSERT_NE(at, rings.end());
        ASSERT_TRUE(read_only("rings.sst", static_cast<int>(at - rings.begin()) + 1));
        const auto got = fusions_cis_trans();
        EXPECT_EQ(got.first, f.cis);
        EXPECT_EQ(got.second, f.trans);
    }

    // su.sst in its order: the aldohexopyranoses beta first, then alpha.
    const char* const sugars[] = {
        ".R.",    ".RR.",   ".LR.",   ".RL.",                                        // Gly Ery Thr Tar (L-tartaric)
        "LLRR.",  "LLLR.",  "LRRR.",  "LRLR.",                                       // beta-D Ara Lyx Rib Xyl pyranoses
        "LRRRR.", "RRRRR.", "LLRRR.", "RLRRR.", "LRLRR.", "RRLRR.", "LLLRR.", "RLLRR.",   // Alo Alt Glc Man
        "LRRLR.", "RRRLR.", "LLRLR.", "RLRLR.", "LRLLR.", "RRLLR.", "LLLLR.", "RLLLR.",   // Gul Ido Gal Tal
        ".RLRR.", ".RRRR.", ".RRLR.", ".RLLR.",                                      // beta-D Fru Psi Sor Tag pyranoses
        ".RLRR.", ".RRRR.", ".RRLR.", ".RLLR.",                                      // the furanoses
        "LRLRR.",                                                                    // beta-D-glucofuranose
    };
    ASSERT_EQ(records_in("su.sst"), static_cast<int>(std::size(sugars)));
    for (size_t e = 0; e < std::size(sugars); ++e) {
        SCOPED_TRACE(titles_of("su.sst")[e] + " entry " + std::to_string(e + 1));
        ASSERT_TRUE(read_only("su.sst", static_cast<int>(e) + 1));
        EXPECT_EQ(fischer_sides(), sugars[e]);
    }

    const std::vector<std::string> aa = titles_of("aa.sst");
    for (int e = 1; e <= 24; ++e) {
        SCOPED_TRACE(aa[static_cast<size_t>(e - 1)]);
        ASSERT_TRUE(read_only("aa.sst", e));
        const int n = atoms[first_with(AP_NTERM)].iat[0], c = atoms[first_with(AP_CTERM)].iat[0];
        int ca = 0;
        for (int b : bonded_to(c))
            for (int x : bonded_to(b))
                if (atoms[b].atnum == 6 && x == n)
                    ca = b;
        if (ca == 0)   // beta-alanine and GABA: the amino group is not on the alpha carbon
            continue;
        int cb = 0, h = 0;
        for (int b : bonded_to(ca)) {
            if (atoms[b].atnum == 6 && b != c)
                cb = b;
            h += atoms[b].atnum == 1;
        }
        if (h == 2)   // glycine
            continue;
        ASSERT_GT(cb, 0);
        const double v[3][3] = {{atoms[n].x - atoms[ca].x, atoms[n].y - atoms[ca].y, atoms[n].z - atoms[ca].z},
                                {atoms[c].x - atoms[ca].x, atoms[c].y - atoms[ca].y, atoms[c].z - atoms[ca].z},
                                {atoms[cb].x - atoms[ca].x, atoms[cb].y - atoms[ca].y, atoms[cb].z - atoms[ca].z}};
        const double vol = (v[0][1] * v[1][2] - v[0][2] * v[1][1]) * v[2][0] +
                           (v[0][2] * v[1][0] - v[0][0] * v[1][2]) * v[2][1] +
                           (v[0][0] * v[1][1] - v[0][1] * v[1][0]) * v[2][2];
        EXPECT_GT(vol, 0.0);
        if (aa[static_cast<size_t>(e - 1)] == "H-Pro") {
            // The ring N-CA-CB-CG-CD in order; its normal by Newell's sum.
            std::vector<int> ring{n, ca};
            while (ring.size() < 5)
                for (int b : bonded_to(ring.back()))
                    if (atoms[b].atnum == 6 && ring_bond(ring.back(), b) &&
                        std::find(ring.begin(), ring.end(), b) == ring.end()) {
                        ring.push_back(b);
                        break;
                    }
            double nx = 0, ny = 0, nz = 0;
            for (size_t k = 0; k < ring.size(); ++k) {
                const Atom& p = atoms[ring[k]];
                const Atom& q = atoms[ring[(k + 1) % ring.size()]];
                nx += (p.y - q.y) * (p.z + q.z);
                ny += (p.z - q.z) * (p.x + q.x);
                nz += (p.x - q.x) * (p.y + q.y);
            }
            const int cg = ring[3];
            int o = 0;
            for (int b : bonded_to(cg))
                if (atoms[b].atnum == 8)
                    o = b;
            ASSERT_GT(o, 0);
            auto face = [&](int from, int to) {
                return nx * (atoms[to].x - atoms[from].x) + ny * (atoms[to].y - atoms[from].y) +
                       nz * (atoms[to].z - atoms[from].z);
            };
            EXPECT_LT(face(ca, c) * face(cg, o), 0.0) << "hydroxyl and carboxyl on one face: cis";
        }
    }
}

} // namespace
