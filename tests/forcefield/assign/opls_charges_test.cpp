// OPLS-AA environment-pattern charges: the patterns of small molecules are
// made and tried in their order (shown by a table holding rows for them and
// losing one after another), and the charges of ethanol, methanol, acetone,
// N-methylacetamide, benzene and dimethyl sulfide from the shipped
// oplsaa.prm equal GROMACS's oplsaa.ff (tests/data/assign/opls_small.ref).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/oplsres.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "forcefield/ffsupport.h"
#include "support/calc_setup.h"

namespace {

constexpr double UNTOUCHED = -7.0;
constexpr float ALL_CHARGE = 0.99f;

class OplsCharges : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::load_shipped_qfx();
        load_ff_params(FF_OPLSAA);
        ASSERT_EQ(ffchoice.ffparm, FF_OPLSAA);
        saved_ = oplschrgprm;
    }
    void TearDown() override
    {
        clear_parameters();
        empty_structure_tables();
    }
    void read(const std::string& file, int record)
    {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", (std::string(VX_TEST_DATA) + "/assign").c_str());
        std::snprintf(inname, sizeof inname, "%s", file.c_str());
        ASSERT_EQ(read_sdf(record, 0), 1);
        type_atoms();
    }
    // Charge of atom v with the table holding, for v's type, a first row
    // "~" (what "ALL" takes) and one row per pattern, charge 0.01 * (k + 1).
    double charge_with(int v, const std::vector<std::string>& patterns)
    {
        oplschrgprm.count = 0;
        auto add = [](int type, float q, const std::string& p) {
            OplsChrgPrm& r = oplschrgprm.row[static_cast<std::size_t>(oplschrgprm.count++)];
            r.type = type;
            r.charge = q;
            std::snprintf(r.pattern, sizeof r.pattern, "%s", p.c_str());
        };
        add(atoms[v].type, ALL_CHARGE, "~");
        for (std::size_t k = 0; k < patterns.size(); ++k)
            add(atoms[v].type, 0.01f * static_cast<float>(k + 1), patterns[k]);
        for (int i = 1; i <= natom; ++i)
            atoms[i].charge = UNTOUCHED;
        opls_charges();
        return atoms[v].charge;
    }
    ParamTable<OplsChrgPrm, MAXOPLSCHRGPRM> saved_;
};

struct PatternCase {
    const char* what;
    int record;                          // in opls_small_patterns.sdf
    int atom;
    std::vector<std::string> patterns;   // in the order they are tried; "ALL" last when tried
};

} // namespace

TEST_F(OplsCharges, PatternsAreMadeAndTriedInOrder)
{
    const PatternCase cases[] = {
        {"ethanol, methyl carbon", 1, 1, {"CC(O)", "CC"}},
        {"ethanol, methylene carbon", 1, 2, {"COC"}},
        {"ethanol, oxygen", 1, 3, {"OC", "ALL"}},
        {"ethanol, hydrogen on the methyl carbon", 1, 4, {"HCC", "HC", "ALL"}},
        {"ethanol, hydrogen on the methylene carbon", 1, 7, {"HCOC", "HC", "ALL"}},
        {"ethanol, hydrogen on oxygen", 1, 9, {"HOC", "HO", "ALL"}},
        {"acetone, oxygen", 2, 4, {"O=C(C)(C)", "ALL"}},
        {"acetone, carbonyl carbon", 2, 2, {"C=OCC", "ALL"}},
        {"acetone, methyl carbon", 2, 1, {"CC(=OC)", "CC"}},
        {"acetone, hydrogen", 2, 5, {"HCC", "HC", "ALL"}},
        {"chloromethane, chlorine", 3, 2, {"ClCCl", "ALL"}},
        {"chloromethane, hydrogen", 3, 3, {"HCCl", "HC", "ALL"}},
        {"benzene, carbon", 4, 1, {"c[ccccc]", "ccc", "ALL"}},
        {"benzene, hydrogen", 4, 7, {"Hc[ccccc]", "Hccc", "ALL"}},
    };
    for (const PatternCase& c : cases) {
        read("opls_small_patterns.sdf", c.record);
        std::vector<std::string> rows;
        for (const std::string& p : c.patterns)
            if (p != "ALL")
                rows.push_back(p);
        // Each pattern in turn is the first one found once those before it are gone.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            std::vector<std::string> named(rows.size(), "-");   // keep the charges 0.01 (k + 1)
            for (std::size_t j = k; j < rows.size(); ++j)
                named[j] = rows[j];
            EXPECT_NEAR(charge_with(c.atom, named), 0.01 * static_cast<double>(k + 1), 1e-6)
                << c.what << ": pattern " << rows[k];
        }
        const bool all = c.patterns.back() == "ALL";
        EXPECT_NEAR(charge_with(c.atom, {}), all ? ALL_CHARGE : UNTOUCHED, 1e-6) << c.what << ": after the last";
    }
}

TEST_F(OplsCharges, RingNitrogenRingPartThenChainPart)
{
    read("opls_small_patterns.sdf", 5);   // pyrrolidine: atom 4 is the nitrogen
    const int n = 4;
    ASSERT_EQ(atoms[n].atnum, 7);
    // Rows: 0.01 "N[CCCC]", 0.02 "NCC", 0.03 "NC(C)C(C)", 0.04 "NCCCC"; "-" drops one.
    EXPECT_NEAR(charge_with(n, {"N[CCCC]", "NCC", "NC(C)C(C)", "NCCCC"}), 0.03, 1e-6);
    EXPECT_NEAR(charge_with(n, {"N[CCCC]", "NCC", "-", "NCCCC"}), 0.02, 1e-6);   // ring found: short "NCC"
    EXPECT_NEAR(charge_with(n, {"N[CCCC]", "-", "-", "NCCCC"}), ALL_CHARGE, 1e-6);
    EXPECT_NEAR(charge_with(n, {"-", "NCC", "-", "NCCCC"}), 0.04, 1e-6);         // ring missed: "NCC" + "CC"
    EXPECT_NEAR(charge_with(n, {"N[CCCC]", "-", "-", "-"}), ALL_CHARGE, 1e-6);    // never the ring part's
}

TEST_F(OplsCharges, LongPatternIsNotCutToTheField)
{
    read("opls_small_patterns.sdf", 6);   // tetra-tert-butylmethane: atom 1 the centre
    // "C" + 4 x "C(CCC)" is 25 characters; a row holding its first 24 must not match.
    const std::string full = "CC(CCC)C(CCC)C(CCC)C(CCC)";
    ASSERT_EQ(full.size(), 25u);
    EXPECT_NEAR(charge_with(1, {full.substr(0, 24), "CCCCC"}), 0.02, 1e-6);
}

TEST_F(OplsCharges, FlagWordsAreKept)
{
    read("opls_small_patterns.sdf", 4);
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags = (atoms[i].flags & ~0xffu) | 0x40u | static_cast<uint32_t>(i % 2);   // pi marks on odd atoms
    std::vector<uint32_t> before;
    for (int i = 1; i <= natom; ++i)
        before.push_back(atoms[i].flags);
    opls_charges();
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].flags, before[static_cast<std::size_t>(i - 1)]) << i;
}

TEST_F(OplsCharges, SmallMoleculesGetGromacsCharges)
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/assign/opls_small.ref");
    std::string line;
    int record = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string name;
        in >> name;
        std::vector<double> ref;
        double q;
        while (in >> q)
            ref.push_back(q);
        read("opls_small.sdf", ++record);
        ASSERT_EQ(static_cast<int>(ref.size()), natom) << name;
        run_shown(kcharge);
        double total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_NEAR(atoms[i].charge, ref[static_cast<std::size_t>(i - 1)], 1e-4)
                << name << " atom " << i << " type " << atoms[i].type;
            EXPECT_EQ(atoms[i].qpi, static_cast<float>(atoms[i].charge));
            total += atoms[i].charge;
        }
        // GROMACS's -0.013 for the sulfide methyl carbons leaves that molecule at -0.001.
        EXPECT_NEAR(total, 0.0, 1e-3 + 1e-6) << name;
    }
    EXPECT_EQ(record, 6);
}

namespace {

int hydrogens_on(int v)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atoms[v].iat[k] != 0 && atoms[atoms[v].iat[k]].atnum == 1;
    return n;
}

// The atom bound to v by a double bond with atomic number z, 0 when none.
int double_partner(int v, int z)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int x = atoms[v].iat[k];
        if (x != 0 && atoms[v].bo[k] == 2 && atoms[x].atnum == z)
            return x;
    }
    return 0;
}

} // namespace

// Alkene carbons take OPLS-AA's -0.115 per hydrogen (opls_143/142/141) and
// their hydrogens +0.115, so every CHn group of a C=C is neutral, in chains,
// rings, conjugated and cumulated systems and next to any substituent; an
// allene's centre is 0 and a ketene's +0.45 against its oxygen's -0.45. The
// inner carbons of a conjugated diene have the diene type (97, GROMACS's C=)
// with the same charges (opls_150/178); in a triene only those whose double
// bond ends the chain, so that no double bond joins two diene carbons. A
// doubly bonded three-ring carbon is an alkene or carbonyl carbon, never an
// sp3 one. The azide's nitrogens
// are 0 (on R), +0.370 and -0.370 (the rule of data/tools/oplsaa_prm.py),
// whichever way it is drawn and whatever its atoms' order. A saturated
// carbon that no pattern serves (on an azide, in a branched alkane, on a
// ring) takes the alkane value by its hydrogens, on an aromatic ring
// toluene's, on a nitrile carbon the nitrile's. Every molecule is neutral:
// where the rows of its other groups do not add up (an aromatic ring bearing
// a pi or hetero substituent, an ether, a nitrile on a pi carbon, pyridine)
// that region takes bond increments and the alkene and azide groups keep
// their charges. Molecules from tests/tools/opls_alkene_fixture.py,
// none used to write the rows.
TEST_F(OplsCharges, AlkeneGroupsAndAzidesAreNeutral)
{
    struct Case {
        const char* name;
        bool neutral;   // the whole molecule adds up to 0
        int dienes;     // carbons of the diene type
        bool groups = true;   // holds an alkene, cumulated or azide group
    };
    const Case cases[] = {
        {"allene", true, 0},
        {"ketene", true, 0},
        {"isoprene", true, 2},
        {"vinylallene", true, 2},
        {"1,2-butadiene", true, 0},
        {"dimethylketene", true, 0},
        {"cyclopentadiene", true, 2},
        {"1,4-cyclohexadiene", true, 0},
        {"methylenecyclohexane", true, 0},
        {"cyclobutene", true, 0},
        {"styrene", true, 0},
        {"acrolein", true, 0},
        {"methyl vinyl ether", true, 0},
        {"3,4-dihydro-2H-pyran", true, 0},
        {"vinyl chloride", true, 0},
        {"acrylonitrile", true, 0},
        {"ethyl azide", true, 0},
        {"ethyl azide, from the end", true, 0},
        {"ethyl azide, N(-)-N(+)#N", true, 0},
        {"4-azidopyridine", true, 0},
        {"vinyl azide", true, 0},
        {"phenyl azide", true, 0},
        {"1,3-cyclohexadiene", true, 2},
        {"2,3-dimethylbutadiene", true, 2},
        {"1,3,5-hexatriene", true, 2},
        {"3-methylene-1,4-pentadiene", true, 3},
        {"1-vinylcyclohexene", true, 2},
        {"cyclopropene", true, 0},
        {"1-methylcyclopropene", true, 0},
        {"methylenecyclopropane", true, 0},
        {"methyl azide", true, 0},
        {"isopropyl azide", true, 0},
        {"tert-butyl azide", true, 0},
        {"benzyl azide", true, 0},
        {"isobutane", true, 0, false},
        {"toluene", true, 0, false},
        {"ethylbenzene", true, 0, false},
        {"propionitrile", true, 0, false},
        {"cyclopropanone", true, 0, false},   // the ketone's C=O pair, +0.47 and -0.47
    };
    int record = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read("opls_alkenes.sdf", ++record);
        ASSERT_STREQ(title, c.name);
        run_shown(kcharge);
        double total = 0.0, azide = 0.0;
        int groups = 0, nazide = 0, dienes = 0;
        for (int v = 1; v <= natom; ++v) {
            total += atoms[v].charge;
            const int t = atoms[v].type;
            if (t >= 94 && t <= 96) {
                EXPECT_NEAR(atoms[v].charge, t == 94 ? 0.0 : t == 95 ? 0.37 : -0.37, 1e-6) << "atom " << v;
                azide += atoms[v].charge;
                ++nazide;
            }
            dienes += t == 97;
            if (atoms[v].atnum == 6 && (double_partner(v, 6) != 0 || double_partner(v, 8) != 0)) {
                EXPECT_NE(t, 1) << "C=C or C=O carbon typed sp3, atom " << v;
                EXPECT_NE(t, 28) << "C=C or C=O carbon typed sp3, atom " << v;
            }
            if ((t != 10 && t != 92 && t != 97) || double_partner(v, 6) == 0)
                continue;
            const int oxygen = t == 92 ? double_partner(v, 8) : 0;
            EXPECT_NEAR(atoms[v].charge, oxygen != 0 ? 0.45 : -0.115 * hydrogens_on(v), 1e-6) << "atom " << v;
            double group = atoms[v].charge + (oxygen != 0 ? atoms[oxygen].charge : 0.0);
            for (int k = 0; k < MAXIAT; ++k)
                if (atoms[v].iat[k] != 0 && atoms[atoms[v].iat[k]].atnum == 1)
                    group += atoms[atoms[v].iat[k]].charge;
            EXPECT_NEAR(group, 0.0, 1e-6) << "group of atom " << v;
            ++groups;
        }
        EXPECT_EQ(groups > 0 || nazide == 3, c.groups);
        EXPECT_EQ(dienes, c.dienes);
        EXPECT_NEAR(azide, 0.0, 1e-6);
        if (c.neutral) {
            EXPECT_NEAR(total, 0.0, 1e-6);
        }
    }
    EXPECT_EQ(record, 39);
}

// Groups GROMACS's oplsaa.ff gives no type for take charges by the rules of
// data/tools/oplsaa_prm.py, each keeping its group neutral, so these
// molecules add up to their formal charge: thiophene by bond increments
// (thiazole is GROMACS's own); an alkyl group on a heteroaromatic ring atom
// (the ring atom its X-H pair less the alkyl's +0.115); a biaryl's ring
// carbon as naphthalene's fusion carbon (0); a sulfone's carbons the alkane
// values; a substituted cyclopropane or cyclohexane carbon by its
// hydrogens; a tertiary anilide's ring carbon and a quaternary carbon on an
// amide nitrogen the nitrogen group's share; a halide ion -1; a benzene
// ring's groups on a heteroaromatic ring carbon its C-H pair plus the
// benzene ring carbon's value (an amine, a chlorine, a phenyl, a methoxy
// group); an alkyl halide's carbon without a GROMACS row (CH3Cl, a
// bromide's) and a polyhalogenated carbon without a GROMACS
// group, with its halogens and the ring carbon it stands on, the bond
// increments of the atoms whose rows do not add up; a C=S the charges of the C=O group it stands for;
// a phosphoryl group's phosphorus the rest of dimethylphosphate's parts;
// an imine's N and N-H neutral arginine's HN=C pair, its carbon the rest;
// a guanidinium's alkyl groups +0.38 less +0.07 per beta carbon; a
// neutral amidine's or guanidine's parts neutral arginine's, its carbon the
// rest; a nitrogen or oxygen on another one (hydrazines, hydrazides, oximes,
// hydroxylamines), on a CF3 group or on a sulfonate ester's sulfur its
// group's charge plus the share of the alkyl carbon its partner stands for;
// an N-oxide's oxygen MMFF94's bond increment, its nitrogen the amine's or
// the ring's charge plus the same; an amino group on a heteroaromatic ring
// whose N the typing gives the amidine type the aniline group's charges,
// and on a fused bicycle's atom too; a five-membered ring carbon whose type has no row for its ring
// the row its ring has under another such type; a triazole's, tetrazole's,
// oxadiazole's, thiadiazole's or isothiazole's atoms those of the nearest
// GROMACS azole, the ring made neutral on its carbons; an alkyl carbon
// between an amine or ether and a carboxylic acid, ketone or amide the
// heteroatom group's share, the carbonyl group neutral by itself; an
// alkylammonium cation's alkyl groups GROMACS's RNH3+ or R2NH2+ shares
// (R3NH+ and R4N+ the same way, their N or carbons the rest of the +1); an
// aryl sulfide thioanisole's S and ring carbon, a vinyl sulfide thioanisole's
// S, the carbon on S the rest; a thioester the ester's charges with S for
// the alkoxy O, a dithioester for both O (a dithiocarbamate ester the
// same, its amide N group neutral); a trithiocarbonate's and a
// dithiocarbamate or xanthate anion's carbon the rest of its group's charge;
// a zwitterion's alpha carbon the ammonium's alpha carbon less
// the carboxylate's 0.10; an amidinium's carbon the guanidinium's plus one
// NH2 group, its nitrogens the guanidinium's; a pyridinium's N the rest of
// pyridine's ring and histidine's N-H hydrogen, an alkyl group on an
// imidazolium's or a pyridinium's N that hydrogen's charge; a benzylic
// carbon beside a heteroatom group its group's
// alkyl value plus benzyl alcohol's +0.055, its ring carbon benzyl
// alcohol's -0.055; a fusion carbon of a benzene ring and a heteroaromatic
// ring its C-H pair in the heteroaromatic ring; a heteroaromatic ring
// carbon on an imine's N or C its C-H pair; a group on an imidazolium's or
// a pyridinium's carbon as on a neutral ring, the carbon its C-H pair in
// the cation plus the benzene value; a phenyl or an acetyl group on the
// cation's N that N-H hydrogen's charge on its carbon; an aryl
// carboxylate's carbon the rest of -1 after its oxygens plus a ring
// hydrogen's 0.115; a dithio acid or a
// dithiocarboxylate the acid's or the carboxylate's charges with S for both
// O, on a benzene ring its carbon the carboxylate's plus its methyl's -0.10
// and a ring hydrogen; a dithioester on an alkene carbon the ester's; a
// phosphoramide's amino group
// an amide's N group, the P the rest; a carbon on a phosphoryl P with a
// second heteroatom the two sides' alkyl shares; a phosphine's P 0; a
// carbon between two heteroatom groups both groups' alkyl shares; a
// thiophosphoryl's P=S sulfur the terminal oxygen's row of its group.
// Molecules from tests/tools/opls_group_fixture.py, none used to write the
// rows. Groups whose rule rows gave way to bond increments (BY_INCREMENTS,
// the rule's value beside each) are held to their formal charge only.
TEST_F(OplsCharges, EstimatedGroupsAddUpToTheFormalCharge)
{
    constexpr double BY_INCREMENTS = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double formal;
        int atom;        // an atom whose charge the rule gives
        double charge;
    };
    const Case cases[] = {
        {"thiophene", 0, 1, -0.169},                  // bond increments (as furan's O, -0.190, before)
        {"thiazole", 0, 1, -0.030},                   // GROMACS's thiazole S, opls_633
        {"2-methylthiophene", 0, 2, 0.02837},         // bond increments (0.008 before)
        {"2-methylpyridine", 0, 2, BY_INCREMENTS},   // the rule gave 0.370
        {"4-ethylpyrimidine", 0, 3, BY_INCREMENTS},   // the rule gave 0.549
        {"1-methylpyrrole", 0, 2, BY_INCREMENTS},   // the rule gave -0.037
        {"1-ethylimidazole", 0, 3, BY_INCREMENTS},   // the rule gave -0.066
        {"biphenyl", 0, 4, 0.0},
        {"dimethyl sulfone", 0, 1, -0.180},
        {"methyl phenyl sulfone", 0, 5, 0.0},
        {"methylcyclopropane", 0, 2, -0.060},         // opls_712
        {"isopropylcyclohexane", 0, 4, -0.060},
        {"N-methylacetanilide", 0, 6, BY_INCREMENTS},   // the rule gave 0.070
        {"N-tert-butylacetamide", 0, 5, BY_INCREMENTS},   // the rule gave 0.200
        {"chloride in water", -1, 2, -1.0},
        {"2-aminopyridine", 0, 2, 0.665},             // 0.473 + 0.012 + aniline's 0.18
        {"2-chloropyridine", 0, 2, BY_INCREMENTS},   // the rule gave 0.665
        {"2-phenylpyridine", 0, 5, BY_INCREMENTS},   // the rule gave 0.485
        {"2-methoxythiophene", 0, 3, 0.22386},        // bond increments (0.208 before)
        {"bromoethane", 0, 2, 0.15258},               // bond increments (0.22 - 2 x 0.06 before)
        {"chloromethane", 0, 1, -0.01388},            // bond increments (0.20 - 3 x 0.103 before)
        // polyhalogenated carbons OPLS-AA has no group for: formal charges
        // and bond increments (the rows of a rule gave 0.280, 0.540, 0.180,
        // 0.640 and the ring carbon 0; the halogens now -0.156 (Cl) and
        // -0.131 (F) against GROMACS's alkyl halides' -0.20 and -0.12)
        {"dichloromethane", 0, 2, 0.19844},
        {"chloroform", 0, 2, 0.41076},
        {"1,1-difluoroethane", 0, 2, 0.20481},
        {"dichlorodifluoromethane", 0, 2, 0.5729},
        {"2-(trifluoromethyl)pyridine", 0, 5, BY_INCREMENTS},   // the rule gave 0.635
        {"benzal chloride", 0, 4, -0.07492},          // the ring carbon, bond increments
        // thiocarbonyls: the C=S as the C=O group it stands for
        {"thioacetamide", 0, 4, -0.500},              // the amide's O, opls_236
        {"thiourea", 0, 2, 0.142},                    // urea's C, opls_247
        {"N-methylthiobenzamide", 0, 3, 0.615},       // the benzamide's C, opls_234
        {"O-methyl thioacetate", 0, 4, -0.330},       // the ester's alkoxy O, opls_467
        // phosphoryl groups: the phosphorus the rest of dimethylphosphate's parts
        {"trimethyl phosphate", 0, 3, BY_INCREMENTS},   // the rule gave 2.090
        {"diethyl hydrogen phosphate", 0, 4, BY_INCREMENTS},   // the rule gave 1.882
        {"trimethylphosphine oxide", 0, 2, BY_INCREMENTS},   // the rule gave 1.730
        {"triphenylphosphine oxide", 0, 2, BY_INCREMENTS},   // the rule gave 0.920
        {"ethylphosphonic acid", 0, 3, BY_INCREMENTS},   // the rule gave 1.554
        // imines: neutral arginine's HN=C pair, the C=N carbon the rest
        {"N-ethylpropan-2-imine", 0, 4, -0.445},      // the N-H pair, -0.785 + 0.34
        {"N-ethylpropan-2-imine", 0, 2, 0.445},       // ketimine carbon
        {"acetaldimine", 0, 3, -0.785},               // opls_750
        {"acetaldimine", 0, 2, 0.330},                // 0.445 - 0.115
        {"N-benzylideneaniline", 0, 3, 0.0},          // a ring carbon as opls_147
        // guanidinium: an alkyl group on N +0.38 less +0.07 per beta carbon
        {"isopropylguanidinium", 1, 2, 0.180},        // 0.38 - 0.06 - 2 x 0.07
        {"isopropylguanidinium", 1, 1, -0.110},       // a beta CH3, opls_306
        {"N,N-dimethylguanidinium", 1, 2, -0.640},    // -0.70 + 0.44 - 0.38
        {"benzylguanidinium", 1, 5, 0.375},           // 0.38 - 2 x 0.06 + 0.115
        // neutral amidines and guanidines: neutral arginine's parts, the carbon the rest
        {"N-butylguanidine", 0, 6, 0.550},            // neutral arginine's CZ, opls_752
        {"N-butylguanidine", 0, 4, 0.040},            // its CD, opls_748
        {"N,N-dimethylbenzamidine", 0, 2, -0.500},    // -0.04 - 2 x 0.23
        {"N,N-dimethylbenzamidine", 0, 4, 0.485},     // 0.445 + 0.04
        {"tetramethylguanidine", 0, 4, 0.525},        // 0.445 + 2 x 0.04
        {"N'-phenylacetamidine", 0, 4, -0.445},       // =NH's -0.785 + 0.34
        {"N'-phenylacetamidine", 0, 2, 0.510},        // 0.445 + 0.065
        // bonds between heteroatoms: each side its group's charge plus the
        // CH3 share its partner takes; CF3 on O; N-oxides by MMFF94's 0.75
        {"hydrazine", 0, 1, BY_INCREMENTS},   // the rule gave -0.720
        {"acetohydrazide", 0, 4, BY_INCREMENTS},   // the rule gave -0.300
        {"acetohydrazide", 0, 2, 0.500},              // the amide's C, opls_235
        {"phenylhydrazine", 0, 2, BY_INCREMENTS},   // the rule gave -0.580
        {"benzenesulfonohydrazide", 0, 2, BY_INCREMENTS},   // the rule gave -0.530
        {"acetone oxime", 0, 5, BY_INCREMENTS},   // the rule gave -0.418
        {"acetone oxime", 0, 4, BY_INCREMENTS},   // the rule gave -0.445
        {"acetone O-methyloxime", 0, 5, BY_INCREMENTS},   // the rule gave -0.200
        {"N-methoxy-N-methylacetamide", 0, 4, BY_INCREMENTS},   // the rule gave -0.070
        {"O-phenylhydroxylamine", 0, 2, BY_INCREMENTS},   // the rule gave -0.085
        {"trimethylamine N-oxide", 0, 2, 0.120},      // -0.63 + 0.75
        {"trimethylamine N-oxide", 0, 5, -0.750},
        {"pyridine N-oxide", 0, 2, 0.072},            // -0.678 + 0.75
        {"(trifluoromethoxy)benzene", 0, 2, 0.360},   // opls_961
        {"(trifluoromethoxy)benzene", 0, 5, BY_INCREMENTS},   // the rule gave -0.085
        {"phenyl triflate", 0, 8, BY_INCREMENTS},   // the rule gave -0.085
        // amino groups on heteroaromatic rings, the N typed as an amidine's
        // (or an aniline's) by the Kekule structure drawn: the aniline's
        // group, the ring carbon its C-H pair plus the aniline ring carbon's
        {"2-aminopyrimidine", 0, 1, -0.900},          // aniline's N, opls_900
        {"2-aminopyrimidine", 0, 2, 1.022},           // 0.874 - 0.032 + 0.18
        {"2-aminothiazole", 0, 2, 0.523},             // 0.242 + 0.101 + 0.18
        {"N-methylpyrimidin-2-amine", 0, 2, -0.780},  // N-methylaniline's N, opls_901
        {"N-methylpyrimidin-2-amine", 0, 3, 1.042},   // 0.874 - 0.032 + 0.20
        {"9-methyladenine", 0, 6, BY_INCREMENTS},   // the rule gave 0.624
        // five-membered ring carbons typed otherwise than their rows: the
        // row of their ring pattern under another such type
        {"1-methylimidazole", 0, 6, BY_INCREMENTS},   // the rule gave 0.275
        {"2-methylimidazole", 0, 2, BY_INCREMENTS},   // the rule gave 0.238
        {"2-methyl-1,3,5-triazine", 0, 2, BY_INCREMENTS},   // the rule gave 0.836
        // thiazole's and oxazole's C2 and C4 typed as GROMACS's CR and CV,
        // thiazole's S its own type, with their rows
        {"4-methylthiazole", 0, 2, BY_INCREMENTS},   // the rule gave 0.181
        {"4-methylthiazole", 0, 4, BY_INCREMENTS},   // the rule gave -0.030
        {"2-methyloxazole", 0, 2, BY_INCREMENTS},   // the rule gave 0.439
        // azoles GROMACS lacks: the nearest GROMACS azole's atoms, what the
        // ring and its hydrogens lack of 0 shared by the ring carbons
        {"1H-1,2,4-triazole", 0, 1, 0.328},           // imidazole's C2 0.275 + 0.106 / 2
        {"1-methyl-1,2,3-triazole", 0, 2, 0.127},     // pyrazole's N1-H pair less 0.115
        {"1-methyl-1,2,3-triazole", 0, 4, 0.4065},    // pyrazole's C3 0.246 + 0.321 / 2
        {"5-methyltetrazole", 0, 2, 1.116},           // 0.275 + 0.878 + 0.078 - 0.115
        {"2-phenyl-1,3,4-oxadiazole", 0, 5, 0.6195},  // oxazole's C2 pair + 0.131 / 2 + 0
        {"2-methyl-1,3,4-thiadiazole", 0, 5, 0.405},  // thiazole's C2 0.242 + 0.326 / 2
        {"3-methyl-1,2,4-oxadiazole", 0, 4, 0.620},   // oxazole's C2 0.511 + 0.218 / 2
        {"isothiazole", 0, 1, 0.5217},                // isoxazole's C3 0.405 + 0.350 / 3
        // carbonyl groups without a row: the amide's, imide's or ester's
        // parts, the carbonyl carbon the rest
        {"N-acetylacetamide", 0, 4, -0.490},          // the imide's N, opls_251
        {"N-acetylacetamide", 0, 2, 0.480},           // 0.42 + the N-H's -0.12 / 2
        {"N-acetylacetamide", 0, 3, -0.420},          // the imide's O, opls_253
        {"N-methylsuccinimide", 0, 1, 0.190},         // the N-H's 0.37 - 3 x 0.06
        {"acetylurea", 0, 5, 0.480},                  // beside the urea's NH2 group
        {"uracil", 0, 6, 0.680},                      // 0.42 + 0.06 + the enamide N-H's 0.20
        {"uracil", 0, 5, -0.500},                     // the secondary amide's N, opls_238
        {"2-pyridone", 0, 2, 0.700},                  // 0.50 + 0.20
        {"dimethyl carbonate", 0, 3, 0.590},          // 0.43 + 2 x 0.08
        {"dimethyl carbonate", 0, 1, 0.160},          // the ester's CH3, opls_468
        {"acetic anhydride", 0, 2, 0.595},            // 0.43 + 0.33 / 2
        {"glycine", 0, 2, 0.060},                     // the primary amine's CH2, the COOH neutral
        {"methoxyacetone", 0, 3, 0.140},              // the dialkyl ether's CH2, the ketone neutral
        {"alaninamide", 0, 2, 0.120},                 // the primary amine's CH, the amide neutral
        {"propylammonium", 1, 3, 0.190},              // RCH2NH3+'s carbon, opls_292
        {"propylammonium", 1, 4, -0.300},             // RNH3+'s N, opls_287
        {"dimethylammonium", 1, 1, 0.110},            // CH3NH2+R's carbon, opls_297
        {"trimethylammonium", 1, 2, -0.180},          // +1 less R2NH2+'s N-H (0.31) and 3 x 0.29
        {"tetramethylammonium", 1, 1, 0.070},         // the +1 shared by four CH3 on opls_288's 0
        // sulfides with an unsaturated partner: thioanisole's S and ring
        // carbon (opls_222, opls_228), the carbon on S the rest; a vinyl
        // sulfide's SR group neutral by itself; a thioester the ester's
        // charges with S for the alkoxy O
        {"thioanisole", 0, 1, 0.038},                 // 0.32 - 0.102 - 3 x 0.06
        {"thioanisole", 0, 2, -0.320},                // opls_222
        {"thioanisole", 0, 3, 0.102},                 // opls_228
        {"isopropyl phenyl sulfide", 0, 2, 0.158},    // 0.32 - 0.102 - 0.06
        {"methyl vinyl sulfide", 0, 1, 0.140},        // 0.32 - 3 x 0.06
        {"methyl vinyl sulfide", 0, 3, -0.115},       // the alkene CH keeps its value
        {"S-methyl thioacetate", 0, 2, 0.510},        // the ester's C, opls_465
        {"S-methyl thioacetate", 0, 3, -0.430},       // the ester's O=, opls_466
        {"S-methyl thioacetate", 0, 4, -0.330},       // the ester's alkoxy O, opls_467
        {"S-methyl thioacetate", 0, 5, 0.160},        // the ester's CH3, opls_468
        {"S-ethyl thiopropanoate", 0, 2, 0.190},      // the ester's CH2, opls_490
        {"S-methyl aminoethanethioate", 0, 2, 0.060}, // the primary amine's CH2, the thioester neutral
        // a dithioester the ester's charges with S for both O; a
        // trithiocarbonate each SR and the C=S as the ester's, the carbon
        // the rest; a dithiocarbamate anion each S a carboxylate O, the
        // carbon the rest of -1; an N-aryl thioamide's or thiourea's N
        // (typed as an aniline's) N-phenylacetamide's
        {"methyl dithioacetate", 0, 2, 0.510},        // the ester's C, opls_465
        {"methyl dithioacetate", 0, 3, -0.430},       // the ester's O=, opls_466
        {"methyl dithioacetate", 0, 4, -0.330},       // the ester's alkoxy O, opls_467
        {"methyl dithioacetate", 0, 5, 0.160},        // the ester's CH3, opls_468
        {"methyl aminoethanedithioate", 0, 2, 0.060}, // the primary amine's CH2, the dithioester neutral
        {"dimethyl trithiocarbonate", 0, 3, 0.590},   // 0.43 + 2 x (0.33 - 0.16 - 3 x 0.03)
        {"dimethyl trithiocarbonate", 0, 4, -0.430},  // the ester's O=, opls_466
        {"dimethyl trithiocarbonate", 0, 5, -0.330},  // the ester's alkoxy O, opls_467
        {"diethyldithiocarbamate", -1, 6, 0.600},     // -1 + 2 x 0.80
        {"diethyldithiocarbamate", -1, 7, -0.800},    // the carboxylate's O, opls_272
        {"diethyldithiocarbamate", -1, 8, -0.800},
        {"N-methyldithiocarbamate", -1, 2, -0.500},   // the secondary amide's N, opls_238
        {"methyl dimethyldithiocarbamate", 0, 4, 0.510},  // the dithioester's C, the N group neutral
        {"methyl dimethyldithiocarbamate", 0, 5, -0.430},
        {"methyl dimethyldithiocarbamate", 0, 7, 0.160},
        {"methyl N-methyldithiocarbamate", 0, 6, 0.160},
        {"ethyl xanthate", -1, 4, 0.680},             // -1 + 2 x 0.80 - (-0.33 + 0.19 + 2 x 0.03)
        {"ethyl xanthate", -1, 6, -0.800},            // the carboxylate's O, opls_272
        {"phenylthiourea", 0, 4, -0.385},             // N-phenylacetamide's N, opls_265
        {"phenylthiourea", 0, 5, 0.085},              // N-phenylacetamide's ring C, opls_266
        {"4-phenylthiosemicarbazide", 0, 5, -0.385},
        {"N-methyl-N-phenylthioacetamide", 0, 4, BY_INCREMENTS},   // the rule gave -0.140
        // zwitterion alpha carbons: the ammonium's alpha carbon less the
        // carboxylate's 0.10 (a lone amino acid by its residue template)
        {"alanine zwitterion", 0, 2, 0.150},          // ZWITTERION_NH3+'s CA, opls_299
        {"1-aminocyclopropanecarboxylate zwitterion", 0, 2, 0.210}, // opls_294's 0.31 - 0.10
        {"sarcosine zwitterion", 0, 3, 0.070},        // opls_296's 0.17 - 0.10
        {"sarcosine zwitterion", 0, 1, 0.110},        // CH3NH2+R's carbon, opls_297
        {"betaine", 0, 5, 0.030},                     // R4N+'s CH2 0.13 - 0.10
        // amidinium cations: the guanidinium's N, H and alkyl rows, the
        // carbon opls_302's 0.64 plus one NH2 group's 0.12
        {"acetamidinium", 1, 2, 0.760},
        {"acetamidinium", 1, 1, -0.180},              // the alkane's CH3, R neutral
        {"formamidinium", 1, 2, 0.645},               // 0.76 - the C-H's 0.115
        {"N-methyl-4-methylbenzamidinium", 1, 5, 0.0},// a ring carbon as opls_147
        {"N-methyl-4-methylbenzamidinium", 1, 8, 0.200}, // methylguanidinium's CH3, opls_305
        {"2-methylimidazolinium", 1, 4, 0.260},       // 0.38 - 2 x 0.06, no beta carbon
        // imidazolium: protonated histidine's ring; pyridinium: pyridine's
        // ring C and H, the N-H hydrogen HISH's 0.46, the N the rest; an
        // alkyl group on the ring N the N-H hydrogen's 0.46
        {"4-methylimidazolium", 1, 5, 0.385},         // HISH's CE1, opls_509
        {"4-methylimidazolium", 1, 2, 0.215},         // HISH's CG, opls_510
        {"4-methylimidazolium", 1, 6, -0.540},        // HISH's NE2, opls_512
        {"1-ethyl-3-methylimidazolium", 1, 7, 0.280}, // 0.46 - 3 x 0.06
        {"1-ethyl-3-methylimidazolium", 1, 2, 0.340}, // 0.46 - 2 x 0.06
        {"1-benzylimidazolium", 1, 5, 0.455},         // 0.46 - 2 x 0.06 + 0.115
        {"pyridinium", 1, 4, -0.138},                 // 1 - 0.678 - 0.46
        {"pyridinium", 1, 3, 0.473},                  // pyridine's C2, opls_521
        {"1-methylpyridinium", 1, 1, 0.280},
        {"4-phenylpyridinium", 1, 5, 0.292},          // pyridine's C4-H pair, 0.227 + 0.065
        {"4-phenylpyridinium", 1, 4, 0.0},            // the phenyl's link carbon
        // benzylic carbons beside a heteroatom group: the group's alkyl row
        // plus benzyl alcohol's +0.055 (opls_218 less opls_157), the ring
        // carbon benzyl alcohol's opls_221
        {"benzyl methyl ether", 0, 3, 0.195},         // the ether's CH2, opls_182 0.14 + 0.055
        {"benzyl methyl ether", 0, 4, -0.055},        // opls_221
        {"benzylamine", 0, 2, 0.115},                 // the primary amine's CH2, opls_906 0.06 + 0.055
        {"benzyl chloride", 0, 2, 0.049},             // RCH2Cl, opls_152 -0.006 + 0.055
        {"N-benzylacetamide", 0, 5, 0.135},           // N-CH2R, opls_244 0.08 + 0.055
        {"isochroman", 0, 1, 0.195},                  // the CH2 between O and the ring
        {"isochroman", 0, 10, -0.055},                // its ring carbon, seen from the benzene ring
        // heteroaromatic rings fused to a benzene ring: a fusion carbon its
        // C-H pair in the heteroaromatic ring plus the benzene ring's 0
        {"benzimidazole", 0, 4, BY_INCREMENTS},   // the rule gave -0.099
        {"benzimidazole", 0, 8, BY_INCREMENTS},   // the rule gave 0.260
        {"benzofuran", 0, 4, BY_INCREMENTS},   // the rule gave 0.123
        {"benzofuran", 0, 8, BY_INCREMENTS},   // the rule gave -0.028
        {"benzothiazole", 0, 4, BY_INCREMENTS},   // the rule gave -0.094
        {"benzothiazole", 0, 8, BY_INCREMENTS},   // the rule gave 0.296
        {"quinoxaline", 0, 4, BY_INCREMENTS},   // the rule gave 0.234
        // imines on heteroaromatic rings: the ring carbon its C-H pair plus
        // the benzene ring carbon's 0 on an imine's N or C
        {"N-benzylidenepyridin-2-amine", 0, 3, BY_INCREMENTS},   // the rule gave 0.485
        {"N-phenyl-1-(2-thienyl)ethanimine", 0, 10, 0.10926}, // thiophene by bond increments
        // groups on imidazolium and pyridinium rings: the ring carbon its
        // C-H pair in the cation plus the benzene ring carbon's value (a
        // carbonyl carbon's -0.115, its C(g)ar row carrying the +0.115); on
        // the ring N a phenyl's carbon or an acetyl's C=O carbon the N-H
        // hydrogen's 0.46; an aryl carboxylate's carbon the rest of -1
        // after its oxygens plus 0.115
        {"2-aminoimidazolium", 1, 2, 0.680},          // HISH's CE1-H 0.385 + 0.115 + aniline's 0.18
        {"2-aminoimidazolium", 1, 1, -0.900},         // aniline's N, opls_900
        {"1-methyl-4-nitroimidazolium", 1, 4, 0.420}, // HISH's CG-H 0.215 + 0.115 + nitrobenzene's 0.09
        {"4-(dimethylamino)pyridinium", 1, 4, 0.502}, // pyridine's C4-H 0.292 + 0.21
        {"2-methoxypyridinium", 1, 3, 0.570},         // pyridine's C2-H 0.485 + anisole's 0.085
        {"3-chloropyridinium", 1, 2, BY_INCREMENTS},   // the rule gave -0.112
        {"3-chloropyridinium", 1, 1, BY_INCREMENTS},   // the rule gave -0.180
        {"4-acetylpyridinium", 1, 4, 0.177},          // pyridine's C4-H 0.292 - 0.115
        {"4-acetylpyridinium", 1, 2, 0.585},          // acetophenone's C, opls_233
        {"nicotinic acid zwitterion", 0, 4, BY_INCREMENTS},   // the rule gave -0.407
        {"nicotinic acid zwitterion", 0, 2, BY_INCREMENTS},   // the rule gave 0.715
        {"1-phenylimidazolium", 1, 4, 0.460},         // benzene's C-H pair 0 + 0.46
        {"1-phenylimidazolium", 1, 5, -0.540},        // HISH's ND1, opls_512
        {"1-acetylpyridinium", 1, 2, 0.930},          // the ketone's C 0.47 + 0.46
        {"1-acetylpyridinium", 1, 3, -0.470},         // the ketone's O, opls_281
        {"benzoate", -1, 2, BY_INCREMENTS},   // the rule gave 0.715
        // dithio acids and dithiocarboxylates: the carboxylic acid's and the
        // carboxylate's charges with S for both O; a dithioester on an
        // alkene carbon the ester's, the alkene keeping its hydrocarbon values
        {"dithioacetic acid", 0, 2, 0.520},           // the acid's C, opls_267
        {"dithioacetic acid", 0, 3, -0.440},          // the acid's O=, opls_269
        {"dithioacetic acid", 0, 4, -0.530},          // the acid's OH, opls_268
        {"dithioacetic acid", 0, 8, 0.450},           // the acid's HO, opls_270
        {"dithioacetate", -1, 2, 0.700},              // the carboxylate's C, opls_271
        {"dithioacetate", -1, 4, -0.800},             // the carboxylate's O, opls_272
        {"dithioacetate", -1, 1, -0.280},             // the carboxylate's CH3, opls_273
        {"dithiobenzoate", -1, 2, 0.715},             // 0.70 - 0.28 + 3 x 0.06 + 0.115
        {"dithiobenzoate", -1, 4, -0.115},            // the ring carbon, opls_145
        {"methyl 2-methylprop-2-enedithioate", 0, 4, 0.510},  // the ester's C, opls_465
        {"methyl 2-methylprop-2-enedithioate", 0, 2, 0.0},    // the alkene's C, opls_141
        // phosphoramides: the amino group an amide's N group (neutral), the
        // P the rest of dimethylphosphate's parts
        {"dimethyl N-methylphosphoramidate", 0, 2, -0.500}, // the secondary amide's N, opls_238
        {"dimethyl N-methylphosphoramidate", 0, 1, 0.020},  // its N-CH3, opls_242
        {"dimethyl N-methylphosphoramidate", 0, 3, BY_INCREMENTS},   // the rule gave 1.700
        {"hexamethylphosphoramide", 0, 4, BY_INCREMENTS},   // the rule gave 0.920
        {"hexamethylphosphoramide", 0, 2, -0.140},    // the tertiary amide's N, opls_239
        {"hexamethylphosphoramide", 0, 1, -0.110},    // its N-CH3, opls_243
        {"methylphosphonic diamide", 0, 3, -0.760},   // the primary amide's N, opls_237
        {"methylphosphonic diamide", 0, 2, BY_INCREMENTS},   // the rule gave 1.190
        // a carbon on a phosphoryl P with a second heteroatom: the P side's
        // -0.27 plus the heteroatom group's alkyl share, hydrogens +0.08
        {"(hydroxymethyl)phosphonic acid", 0, 2, BY_INCREMENTS},   // the rule gave -0.165
        {"dimethyl (aminomethyl)phosphonate", 0, 2, BY_INCREMENTS},   // the rule gave -0.250
        {"dimethyl (methoxymethyl)phosphonate", 0, 3, BY_INCREMENTS},   // the rule gave -0.230
        // phosphines: the P 0, its carbons an alkane's
        {"trimethylphosphine", 0, 2, 0.0},
        {"trimethylphosphine", 0, 1, -0.180},         // opls_135
        {"triphenylphosphine", 0, 5, 0.0},
        {"triphenylphosphine", 0, 4, 0.0},            // a ring carbon as opls_147
        {"methylphosphine", 0, 6, 0.0},               // a hydrogen on P
        // carbons between two heteroatom groups (an aminal's, an N,O-acetal's)
        {"N,N,N',N'-tetramethylmethanediamine", 0, 4, BY_INCREMENTS},   // the rule gave 0.300
        {"N,N,N',N'-tetramethylmethanediamine", 0, 14, BY_INCREMENTS},   // the rule gave 0.060
        {"oxazolidine", 0, 4, BY_INCREMENTS},   // the rule gave 0.280
        {"(methoxymethyl)dimethylamine", 0, 3, BY_INCREMENTS},   // the rule gave 0.290
        {"1,1-bis(dimethylamino)ethane", 0, 2, BY_INCREMENTS},   // the rule gave 0.360
        // thiophosphoryl groups, with the phosphoryl groups they follow
        {"O,O,O-trimethyl phosphorothioate", 0, 4, BY_INCREMENTS},   // the rule gave -0.920
        {"O,O,O-trimethyl phosphorothioate", 0, 3, BY_INCREMENTS},   // the rule gave 2.090
        {"trimethylphosphine sulfide", 0, 5, BY_INCREMENTS},   // the rule gave -0.920
        {"trimethylphosphine sulfide", 0, 2, BY_INCREMENTS},   // the rule gave 1.730
        {"O,O-dimethyl phosphorodithioate", -1, 5, -0.920},  // the anion's O-, opls_441
        {"O,O-dimethyl phosphorodithioate", -1, 3, 1.620},   // dimethylphosphate's P, opls_440
    };
    int record = 0;
    const char* last = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::strcmp(c.name, last) != 0)
            read("opls_groups.sdf", ++record);
        last = c.name;
        ASSERT_STREQ(title, c.name);
        run_shown(kcharge);
        double total = 0.0;
        for (int v = 1; v <= natom; ++v)
            total += atoms[v].charge;
        EXPECT_NEAR(total, c.formal, 1e-6);
        if (!std::isnan(c.charge)) {
            EXPECT_NEAR(atoms[c.atom].charge, c.charge, 1e-6);
        }
    }
    EXPECT_EQ(record, 160);
}

namespace {

double formal_total()
{
    double q = 0.0;
    for (int i = 1; i <= natom; ++i)
        q += atoms[i].fcharge;
    return q;
}

} // namespace

// Every molecule adds up to its formal charge. Where the rows of its groups
// add up (acetate, methylammonium, a sulfonamide, a nitro compound,
// potassium acetate; glycine as a zwitterion, GROMACS's residue template)
// every atom keeps its row's charge, and
// a potassium ion, which has no row, carries its +1. Where they do not (the
// S-S and N-S bonds of a 1,2,3-dithiazolidine have no OPLS-AA group), the
// ring atoms and their hydrogens that are off take bond increments, and so
// does a ring CH2 bonded to them whose row is only an alkane's by its
// hydrogens (it adds up by itself, but not as a carbon on that ring's S or
// N); a 2-hydroxyethyl group and a methyl ester keep their rows. Molecules from tests/tools/opls_formal_fixture.py.
TEST_F(OplsCharges, EveryMoleculeAddsUpToItsFormalChargeAndMatchedGroupsKeepTheirRows)
{
    struct Case {
        const char* name;
        int formal;
        std::vector<int> changed;   // atoms whose row charge gives way, the others keep it
    };
    const Case cases[] = {
        {"acetate", -1, {}},
        {"methylammonium", 1, {}},
        {"glycine zwitterion", 0, {}},
        {"methanesulfonamide", 0, {}},
        {"nitroethane", 0, {}},
        {"2-(1,2,3-dithiazolidin-4-yl)ethanol", 0, {4, 5, 6, 7, 8, 14, 15, 16, 17}},
        {"methyl 1,2,3-dithiazolidine-4-carboxylate", 0, {5, 6, 7, 8, 9, 13, 14, 15, 16}},
        {"potassium acetate", 0, {1}},
        {"N-methyl-1,2,3-dithiazolidinium", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    int record = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read("opls_formal.sdf", ++record);
        ASSERT_STREQ(title, c.name);
        EXPECT_EQ(formal_total(), c.formal);
        for (int i = 1; i <= natom; ++i)
            atoms[i].charge = 0.0;
        opls_charges();
        oplsaa_residue_charges();   // a lone amino acid takes its template
        std::vector<double> rows(static_cast<std::size_t>(natom) + 1);
        double rows_total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            rows[static_cast<std::size_t>(i)] = atoms[i].charge;
            rows_total += atoms[i].charge;
        }
        run_shown(kcharge);
        double total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            total += atoms[i].charge;
            const bool changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
            if (!changed) {
                EXPECT_EQ(atoms[i].charge, rows[static_cast<std::size_t>(i)]) << "atom " << i;
            } else {
                EXPECT_NE(atoms[i].charge, rows[static_cast<std::size_t>(i)]) << "atom " << i;
            }
        }
        EXPECT_NEAR(total, c.formal, 1e-6);
        if (!c.changed.empty()) {
            EXPECT_GT(std::fabs(rows_total - c.formal), 1e-3);   // the rows alone were off
        }
        if (std::strcmp(c.name, "potassium acetate") == 0) {
            EXPECT_EQ(atoms[1].charge, 1.0);
        }
    }
    EXPECT_EQ(record, 9);
}

// Groups on a 1,2,3-dithiazolidine ring, which takes bond increments, drawn
// charge-separated and hypervalent on the same coordinates: both drawings
// give the same charges, each group's equivalent atoms the same charge, and
// the groups charges in OPLS-AA's range (GROMACS oplsaa.ff: nitro N opls_760
// +0.54 and O opls_761 -0.37; carboxylate O opls_272 -0.80; sulfone S
// opls_493 +1.374 and O opls_494 -0.687; phosphorus of dimethylphosphate
// opls_440 +1.62). Before the drawings were taken as one, the nitro group's
// oxygens were -0.869 and +0.131 (charge-separated) or +0.131 twice
// (hypervalent), the carboxylate's -1.298 and -0.298, and the phosphonate's
// P +2.522 in its charge-separated drawing. An N-oxide's oxygen drawn N=O
// was typed a carbonyl oxygen (-0.02 on a pyridine N-oxide), and drawn N+-O-
// took +0.22 where its N-O bond had no increment; MMFF94's gives -0.75. A
// sulfonamide anion's nitrogen held the whole -1 (-1.27 to -1.68 e on the
// suite with its bonds' increments); its sulfonyl oxygens share it now.
// Molecules from
// tests/tools/opls_formal_fixture.py.
TEST_F(OplsCharges, DativeAndHypervalentDrawingsOfAGroupGiveTheSameCharges)
{
    struct Range {
        int atom;
        double lo, hi;
    };
    struct Case {
        const char* name;
        int record;
        int formal;
        std::vector<int> equivalent;   // atoms that share one charge
        std::vector<Range> ranges;
    };
    const Case cases[] = {
        {"4-nitro-1,2,3-dithiazolidine", 10, 0, {1, 3}, {{1, -0.42, -0.32}, {2, 0.44, 0.64}}},
        {"4-(methylsulfonyl)-1,2,3-dithiazolidine", 12, 0, {3, 4}, {{2, 1.27, 1.47}, {3, -0.74, -0.64}}},
        {"1,2,3-dithiazolidine-4-carboxylate", 14, -1, {1, 3}, {{1, -0.85, -0.75}}},
        {"dimethyl 1,2,3-dithiazolidin-4-ylphosphonate", 16, 0, {2, 5}, {{3, 1.2, 2.0}}},
        {"3-(1,2,3-dithiazolidin-4-yl)pyridine N-oxide", 18, 0, {}, {{1, -0.80, -0.70}}},
        {"N,N-dimethyl(1,2,3-dithiazolidin-4-yl)methanamine N-oxide", 20, 0, {}, {{4, -0.80, -0.70}}},
        {"N-(1,2,3-dithiazolidin-4-ylmethyl)methanesulfonamide anion", 22, -1, {3, 4},
         {{5, -1.0, -0.6}, {3, -1.05, -0.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> drawn[2];
        for (int k = 0; k < 2; ++k) {
            read("opls_formal.sdf", c.record + k);
            ASSERT_EQ(std::string(title), std::string(c.name) + (k == 0 ? "" : " (hypervalent)"));
            EXPECT_EQ(formal_total(), c.formal);
            run_shown(kcharge);
            double total = 0.0;
            for (int i = 1; i <= natom; ++i) {
                drawn[k].push_back(atoms[i].charge);
                total += atoms[i].charge;
            }
            EXPECT_NEAR(total, c.formal, 1e-6);
        }
        ASSERT_EQ(drawn[0].size(), drawn[1].size());
        for (std::size_t i = 0; i < drawn[0].size(); ++i)
            EXPECT_NEAR(drawn[0][i], drawn[1][i], 1e-9) << "atom " << i + 1;
        for (int i : c.equivalent)
            EXPECT_NEAR(drawn[0][static_cast<std::size_t>(i - 1)],
                        drawn[0][static_cast<std::size_t>(c.equivalent[0] - 1)], 1e-9)
                << "atom " << i;
        for (const Range& r : c.ranges) {
            EXPECT_GE(drawn[0][static_cast<std::size_t>(r.atom - 1)], r.lo) << "atom " << r.atom;
            EXPECT_LE(drawn[0][static_cast<std::size_t>(r.atom - 1)], r.hi) << "atom " << r.atom;
        }
    }
}

// Halgren's MMFF94 validation suite (both sets, when VORANEX_MMFF94_SUITE
// names its folder): every molecule's OPLS-AA charges add up to its formal
// charge within 1e-6 e. Before the bond increments 816 of the 1,009
// molecules in OPLS-AA's scope did not, 599.8 e off in all
// (tests/tools/opls_neutrality.py). GIDTIW was +0.001 off (the rounding of
// GROMACS's own rows) while atoms that found no pattern kept the charge they
// had; such an atom takes its type's row or the increments now, and a
// region holding one, or an estimated row, gets no rounding allowance.
TEST_F(OplsCharges, EverySuiteMoleculeAddsUpToItsFormalCharge)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    for (const char* set : {"MMFF94_dative.sdf", "MMFF94_hypervalent.sdf"}) {
        SCOPED_TRACE(set);
        int records = 0, exact = 0;
        for (int r = 1;; ++r) {
            empty_structure_tables();
            std::snprintf(indir, sizeof indir, "%s", suite);
            std::snprintf(inname, sizeof inname, "%s", set);
            if (read_sdf(r, 0) != 1 || natom == 0)
                break;
            ++records;
            type_atoms();
            run_shown(kcharge);
            double total = 0.0;
            for (int i = 1; i <= natom; ++i)
                total += atoms[i].charge;
            const double off = std::fabs(total - formal_total());
            exact += off <= 1e-6;
            EXPECT_LE(off, 1e-6) << title << " record " << r;
        }
        EXPECT_EQ(records, 761);
        EXPECT_EQ(exact, 761);
        headless::clear();
    }
}

// Halgren's suite holds each molecule in two drawings, charge-separated
// ("dative") and hypervalent, atoms in the same order. Their OPLS-AA charges
// agree (within 1e-6 e) in 743 of the 761 molecules; the other 18 are typed
// otherwise in each drawing, or a sulfur of theirs takes the pattern row of
// its drawn bond orders. Measured with tests/tools/opls_charge_change.py
// over the 740 records that vxcalc charges in both: 83 differed (up to
// 2.1 e) while the increments started from the drawn formal charges, the
// same 18 (up to 1.0 e) now.
TEST_F(OplsCharges, SuiteDrawingsOfOneMoleculeGiveTheSameCharges)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        GTEST_SKIP() << "VORANEX_MMFF94_SUITE not set";
    std::vector<std::vector<double>> charges[2];
    std::vector<std::vector<int>> types[2];
    const char* sets[2] = {"MMFF94_dative.sdf", "MMFF94_hypervalent.sdf"};
    for (int k = 0; k < 2; ++k)
        for (int r = 1;; ++r) {
            empty_structure_tables();
            std::snprintf(indir, sizeof indir, "%s", suite);
            std::snprintf(inname, sizeof inname, "%s", sets[k]);
            if (read_sdf(r, 0) != 1 || natom == 0)
                break;
            type_atoms();
            run_shown(kcharge);
            charges[k].emplace_back();
            types[k].emplace_back();
            for (int i = 1; i <= natom; ++i) {
                charges[k].back().push_back(atoms[i].charge);
                types[k].back().push_back(atoms[i].type);
            }
        }
    ASSERT_EQ(charges[0].size(), 761u);
    ASSERT_EQ(charges[1].size(), 761u);
    // The records whose drawings differ: 11 with types of their own in each
    // drawing, 4 (446, 596, 644, 738) whose sulfur takes another pattern row.
    // (An OH on a P or S drawn with P+-O- or S+-O- was an alcohol's OH where
    // the P=O drawing made it an acid's: six more records differed.)
    const std::vector<std::size_t> differ_expected = {26,  255, 256, 265, 325, 327, 369, 446,
                                                      461, 490, 493, 550, 596, 644, 738};
    std::vector<std::size_t> differ;
    int same_types = 0;
    for (std::size_t r = 0; r < charges[0].size(); ++r) {
        ASSERT_EQ(charges[0][r].size(), charges[1][r].size()) << "record " << r + 1;
        double worst = 0.0;
        for (std::size_t i = 0; i < charges[0][r].size(); ++i)
            worst = std::max(worst, std::fabs(charges[0][r][i] - charges[1][r][i]));
        same_types += types[0][r] == types[1][r];
        if (worst > 1e-6)
            differ.push_back(r + 1);
    }
    EXPECT_EQ(same_types, 750);
    EXPECT_EQ(differ, differ_expected);
    headless::clear();
}

namespace {

// FNV-1a over the bytes of one value.
template <typename T>
void fnv(uint64_t& h, const T& value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
}

struct ChargeSum {
    int records = 0, atoms = 0, found = 0;   // found: atoms whose charge came from a row
    uint64_t hash = 14695981039346656037ull;
};

// The pattern charges (opls_charges alone, no increments: each charge is a
// row's value, so the sum is exact on every build) of every record of a
// file, hashed with each atom's type and the kind of row it took.
ChargeSum pattern_charge_sum(const std::string& dir, const std::string& file)
{
    ChargeSum s;
    for (int r = 1;; ++r) {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(inname, sizeof inname, "%s", file.c_str());
        if (read_sdf(r, 0) != 1 || natom == 0)
            break;
        type_atoms();
        for (int i = 1; i <= natom; ++i)
            atoms[i].charge = 0.0;
        opls_charges();
        ++s.records;
        fnv(s.hash, static_cast<int32_t>(natom));
        for (int i = 1; i <= natom; ++i) {
            const char source = opls_charge_source[static_cast<std::size_t>(i)];
            fnv(s.hash, static_cast<int32_t>(atoms[i].type));
            fnv(s.hash, atoms[i].charge);
            fnv(s.hash, source);
            ++s.atoms;
            s.found += (source & OPLS_ROW_KIND) != 0;
        }
    }
    headless::clear();
    return s;
}

} // namespace

// The pattern charges of fixed sets of molecules, to the bit: a change to
// the way patterns are made or tried shows here as a changed sum even where
// it moves no total. The sums were taken before the per-element lookups
// became one rule table, and the rule table gives them unchanged (as it gave
// every charge of the MMFF94 suite, 2,500 NCI molecules and 400 drug-like
// ones to the bit). Halgren's MMFF94 suite is summed too when
// VORANEX_MMFF94_SUITE names its folder.
TEST_F(OplsCharges, PatternChargesOfFixedSetsAreUnchanged)
{
    struct Case {
        const char* file;
        int records, atoms, found;
        uint64_t hash;
    };
    const Case cases[] = {
        {"opls_groups.sdf", 160, 2385, 2360, 0x13561e7857ab0984ull},
        {"opls_alkenes.sdf", 39, 459, 459, 0x80b565fb469dc26ull},
        {"opls_formal.sdf", 23, 346, 342, 0xd6d0e16095f014d3ull},
        {"opls_small.sdf", 6, 58, 58, 0x75f124a622d10201ull},
        {"opls_small_patterns.sdf", 6, 103, 103, 0xf4d6ba298ecbebb9ull},
        {"gasteiger50.sdf", 50, 1276, 1249, 0x47caff1c1ae58312ull},
        {"mmff94_params.sdf", 36, 542, 525, 0x30e4e9a7050657c9ull},
        {"mmff94_heldout.sdf", 8, 263, 261, 0xc2beb5f276e2f66ull},
        {"mmff94_heldout_torsions.sdf", 13, 372, 366, 0xf6762740e5a7b230ull},
        {"mmff94_charges_dative.sdf", 12, 176, 175, 0xeb9e50b0721499d4ull},
        {"mmff94_charges_hypervalent.sdf", 28, 287, 275, 0xc94a33d6a6438420ull},
        {"allene_formate.sdf", 4, 32, 32, 0x39dd87df472846f6ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ChargeSum s = pattern_charge_sum(std::string(VX_TEST_DATA) + "/assign", c.file);
        EXPECT_EQ(s.records, c.records);
        EXPECT_EQ(s.atoms, c.atoms);
        EXPECT_EQ(s.found, c.found);
        EXPECT_EQ(s.hash, c.hash) << std::hex << "0x" << s.hash << "ull";
    }
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr)
        return;
    const Case suite_cases[] = {
        {"MMFF94_dative.sdf", 761, 17279, 16864, 0x7f6204b696958f34ull},
        {"MMFF94_hypervalent.sdf", 761, 17279, 16864, 0x7fe081d5cd63173ull},
    };
    for (const Case& c : suite_cases) {
        SCOPED_TRACE(c.file);
        const ChargeSum s = pattern_charge_sum(suite, c.file);
        EXPECT_EQ(s.records, c.records);
        EXPECT_EQ(s.atoms, c.atoms);
        EXPECT_EQ(s.found, c.found);
        EXPECT_EQ(s.hash, c.hash) << std::hex << "0x" << s.hash << "ull";
    }
}
