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

} // namespace
