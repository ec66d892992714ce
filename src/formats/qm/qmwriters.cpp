// Input writers of GAMESS, HONDO, ADF, PQS, Q-Chem, Jaguar and extended
// Hueckel, with the keyword builders of GAMESS, PQS and Q-Chem.
#include "formats/qm/qmwriters.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/fileio.h"
#include "base/filestate.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "formats/qm/qmset.h"
#include "formats/zmatrix.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

// Turns the settings records and the molecule in memory into input files for several
// quantum-chemistry programs. The build_ functions translate list positions into keyword texts
// stored in the records, where the dialogs show them and typed text can replace them; the matching
// write_ functions print those texts around the coordinates, while HONDO and ADF keywords are
// derived from the choices during writing. A writer opens its output, prints, and returns 1 only
// when the commit succeeds. The lists shown to the user and the keyword tables inside the
// functions run in parallel, so an entry must be added at the same position in both.
const char* const kGamessWavefn[3] = {"Closed Shell", "Open Shell", "Restricted Open Shell"};
const char* const kGamessMethods[15] = {"HF",        "MP2",        "DFT_B3LYP",  "DFT_BHHLYP", "DFT_SVWN",
                                        "DFT_SLYP",  "DFT_SOP",    "DFT_BVWN",   "DFT_BLYP",   "DFT_BOP",
                                        "DFT_GVWN",  "DFT_GOP",    "DFT_PBEVWN", "DFT_PBELYP", "DFT_PBEOP"};
const char* const kGamessBases[13] = {"STO-3G", "3-21G", "6-31G", "6-311G", "DZV", "DH",  "TZV",
                                      "MC",     "SBKJC", "HW",    "MNDO",   "AM1", "PM3"};
const char* const kGamessSolvents[18] = {"None",   "H20",     "CH3OH",   "C2H5OH",  "CHCl3",   "CH2Cl2",
                                         "C2H4Cl2", "CCl4",   "C6H6",    "C6H5CH3", "C6H5Cl",  "CH3NO2",
                                         "C7H16",  "C6H12",   "C6H5NH2", "CH3COCH3", "THF",    "DMSO"};
const char* const kHondoMethods[10] = {"HF",       "MP2",         "MP4",      "DFT/exact exchange", "DFT/B3LYP",
                                       "DFT/LDA",  "DFT/BECKE88", "DFT/SLYP", "DFT/BLYP",           "DFT/BPW91"};
const char* const kHondoJobs[7] = {"Energy & Properties", "Geometry Opt",
                                   "Force Constant Calc", "Saddle Point",
                                   "Reaction Path - IRC", "Properties (except polarizabities)",
                                   "Dipole and Polarizabilities"};
// write_hondo chooses the NGUESS value by ranges of positions in this list, so an insertion shifts
// those ranges as well.
const char* const kHondoBases[20] = {"STO",   "STO-3G", "3-21G", "6-21G", "6-21G*", "6-21G**", "4-31G",
                                     "6-31G", "6-31G*", "6-31G**", "DZV", "DZP",  "TZV",    "TZP",
                                     "ECDZ",  "ECDP",   "ECTZ",  "ECTP",  "MINI", "MIDI"};
const char* const kAdfMethods[7] = {"DFT/exact exchange", "DFT/B3LYP", "DFT/LDA",  "DFT/BECKE88",
                                    "DFT/SLYP",           "DFT/BLYP",  "DFT/BPW91"};
const char* const kAdfJobs[6] = {"Single Point",        "Geometry Opt", "Transition State", "Linear Transit",
                                 "Reaction Path - IRC", "Frequencies"};
const char* const kAdfBases[10] = {"SZ",      "DZ",      "DZP",      "TZP",      "TZ2P",
                                   "Zora-SZ", "Zora-DZ", "Zora-DZP", "Zora-TZP", "Zora-QZ4P"};
const char* const kPqsScf[17] = {"HF",       "DFT-HFS",  "DFT-SVWN",  "DFT-SVWN5", "DFT-HFB",  "DFT-BVWN",
                                 "DFT-BVWN5", "DFT-BLYP", "DFT-BPW91", "DFT-OPTX",  "DFT-OVWN", "DFT-OVWN5",
                                 "DFT-OLYP", "DFT-OPW91", "DFT-B3LYP", "DFT-O3LYP", "DFT-WAH"};
// The first ten are put together from stems in build_pqs_keywords_text and the last one is
// respelled there; the entries between go into the file exactly as written here.
const char* const kPqsBases[36] = {
    "STO-2G",       "STO-3G",        "STO-6G",       "3-21G",        "4-21G",
    "4-22G",        "4-31G",         "6-31G",        "m6-31G",       "6-311G",
    "cc-pVDZ",      "cc-pVTZ",       "cc-pVQZ",      "cc-pV5Z",      "cc-pV6Z",
    "cc-pCVDZ",     "cc-pCVTZ",      "cc-pCVQZ",     "cc-pCV5Z",     "vdz_Ahlrichs",
    "vdzp_Ahlrichs", "dz_Ahlrichs",  "dzp_Ahlrichs", "vtz_Ahlrichs", "tzv_Ahlrichs",
    "dz_Dunning",   "dzp_Dunning",   "tz_Dunning",   "Polarized Valence DZ",
    "Double Polarized Valence DZ",   "vtz Gamess",   "Midi",         "Midi1",
    "Mini",         "Mini-sc",       "ano-Nasa"};
const char* const kPqsGeometry[3] = {"PQS", "Gaussian Zmat", "Mopac Zmat"};
const char* const kQchemJobs[4] = {"Single Point", "Optimize", "Frequency", "Force"};
const char* const kQchemMethods[14] = {"HF",         "UHF",       "DFT_EDF1",  "DFT_B3LYP",  "DFT_B3PW91",
                                       "DFT_B3LYP5", "DFT_B-LYP", "DFT_B-VWN", "DFT_B-PW91", "DFT_S-LYP",
                                       "DFT_S-VWN",  "DFT_S-PW91", "HF_MP2",   "HF_LMP2"};
// The first five are composed with their diffuse and polarisation signs by
// build_qchem_keywords_text and entry 7 is written as TZ; the rest reach the file as spelled here.
const char* const kQchemBases[17] = {"STO-3G",  "3-21G",   "4-31G",       "6-31G",       "6-311G",     "SZ",
                                     "DZ",      "TV",      "cc-pVDZ",     "cc-pVTZ",     "cc-pVQZ",    "aug-cc-pVDZ",
                                     "aug-cc-pVTZ", "aug-cc-pVQZ", "LANL2DZ", "SBKJC",    "HWMB"};
const char* const kDiffuseList[3] = {"none", "+", "++"};
const char* const kHeavyPolList[7] = {"None", "d", "2d", "3d", "df", "2df", "3df"};
// The GAMESS and Q-Chem dialogs offer only the first four entries, so None to 3p must stay in
// front.
const char* const kHydrogenPolList[7] = {"None", "p", "2p", "3p", "pd", "2pd", "3pd"};
const char* const kPopulationList[7] = {"None", "Reg", "NPA", "NBO", "MKS", "CHelpG", "Atoms In Molecules"};

namespace {

// A position outside the list, such as the -1 stored for an empty selection, gives an empty text
// instead of a read beyond the table.
const char* pick(const char* const* list, int n, int i) { return i >= 0 && i < n ? list[i] : ""; }

// Text longer than the field is cut to size - 1 characters, and the result is always terminated.
void copy_text(char* dst, size_t size, const std::string& s) { std::snprintf(dst, size, "%s", s.c_str()); }

// Element tables are counted from zero while atomic numbers start at 1, so hydrogen asks for entry
// 0.
const char* symbol_of(int i) { return element_symbol(atoms[i].atnum - 1); }

// Lone pairs are left out of the file: removed before writing and put back
// afterwards, so the structure in memory is as it was.
struct LonePairsAside {
    // Remembers that this object did the removal, so the destructor leaves a structure that had no
    // lone pairs untouched.
    bool removed = false;
    LonePairsAside()
    {
        // One lone pair is enough to know, so the search ends at the first.
        for (int i = 1; i <= natom && !removed; ++i)
            removed = is_lone_pair(i);
        // Renumbering or a smaller natom does no harm to the writers, as they declare this object
        // before they loop over the atoms.
        if (removed)
            remove_lone_pairs(1);
    }
    // Runs on every way out of a writer, the early return after a failed opening included. Since
    // the writers declare the object ahead of the output file, the file object is destroyed first.
    ~LonePairsAside()
    {
        if (removed)
            show_status(add_hydrogens());
    }
    // A copy would carry the same flag and do the restoring a second time.
    LonePairsAside(const LonePairsAside&) = delete;
    LonePairsAside& operator=(const LonePairsAside&) = delete;
};

// These inputs are always created anew, through a temporary file: a save
// that fails (missing or read-only folder, full disk) is reported with the
// caption and leaves a file of that name from before as it was.
SaveFile create_output(const char* caption) { return open_new_output_file(caption); }

} // namespace

// Each fragment ends in a blank so that the next one, or the closing $END, can follow directly.
// Open Shell with B3LYP, charge 1, multiplicity 2 and Optimize gives "SCFTYP=UHF DFTTYP=B3LYP
// ICHARG=1 MULT=2 RUNTYP=OPTIMIZE ". The texts are made in strings and copied at the end, cut to
// the size of their fields.
void build_gamess_groups()
{
    GamSet& g = gamset;
    const int* c = g.choice;
    std::string contrl, basis, other, solv;
    static const char* const scf[] = {"SCFTYP=RHF ", "SCFTYP=UHF ", "SCFTYP=ROHF ", "SCFTYP=GVB ", "SCFTYP=MCSCF "};
    contrl = pick(scf, 5, c[GAU_WAVEFN]);
    const int method = c[GAU_METHOD];
    if (method == 1)
        contrl += "MPLEVL=2 ";
    if (method >= 2 && method <= 14) {
        // GAMESS takes the functional in $CONTRL; $DFT holds the grid choice.
        static const char* const dft[] = {"B3LYP", "BHHLYP", "SVWN", "SLYP",   "SOP",    "BVWN",  "BLYP",
                                          "BOP",   "GVWN",   "GOP",  "PBEVWN", "PBELYP", "PBEOP"};
        // Functionals start at list position 2, so DFT_B3LYP takes entry 0 and DFT_PBEOP, at 14,
        // entry 12.
        contrl += std::string("DFTTYP=") + dft[method - 2] + " ";
        // This text carries its own group name: write_gamess puts only the dollar sign in front,
        // giving " $DFT METHOD=GRID ".
        other = "DFT METHOD=GRID ";
    }
    // Charge 0 and multiplicity 1 are the GAMESS defaults and are left out.
    if (g.charge != 0)
        contrl += "ICHARG=" + std::to_string(g.charge) + " ";
    if (g.mult != 1)
        contrl += "MULT=" + std::to_string(g.mult) + " ";
    static const char* const bases[] = {"GBASIS=STO NGAUSS=3 ", "GBASIS=N21 NGAUSS=3 ", "GBASIS=N31 NGAUSS=6 ",
                                        "GBASIS=N311 NGAUSS=6 ", "GBASIS=DZV ", "GBASIS=DH ", "GBASIS=TZV ",
                                        "GBASIS=MC ", "GBASIS=SBKJC ", "GBASIS=HW ", "GBASIS=MNDO ", "GBASIS=AM1 ",
                                        "GBASIS=PM3 "};
    basis = pick(bases, 13, c[GAU_BASIS]);
    // GAMESS: DIFFSP is the heavy-atom sp shell (+), DIFFS the hydrogen s shell (++ adds it).
    if (c[GAU_DIFFUSE] == 1)
        basis += "DIFFSP=.TRUE. ";
    else if (c[GAU_DIFFUSE] == 2)
        basis += "DIFFSP=.TRUE. DIFFS=.TRUE. ";
    const int hp = c[GAU_HEAVYPOL];
    // Positions 1 to 3 are d, 2d and 3d; 4 to 6 repeat them with an f shell. For 2df, position 5,
    // this gives NDFUNC=2 and, from 6-31G on in the basis list, NFFUNC=1; STO-3G and 3-21G get the
    // d functions alone.
    if (hp >= 1 && hp <= 6) {
        basis += "NDFUNC=" + std::to_string(hp <= 3 ? hp : hp - 3) + " ";
        if (hp >= 4 && c[GAU_BASIS] >= 2)
            basis += "NFFUNC=1 ";
    }
    if (c[GAU_HPOL] >= 1 && c[GAU_HPOL] <= 3)
        basis += "NPFUNC=" + std::to_string(c[GAU_HPOL]) + " ";
    // Both tests stand alone, so the rule that Optimize and Frequencies are never on together must
    // be kept by whoever sets the choices; otherwise two RUNTYP words would follow each other.
    if (c[GAU_OPT] == 1)
        contrl += "RUNTYP=OPTIMIZE ";
    if (c[GAU_FREQ] == 1)
        contrl += "RUNTYP=HESSIAN ";
    static const char* const solvents[] = {"",       "H2O",     "CH3OH",   "C2H5OH",   "CHCl3", "CH2Cl2",
                                           "C2H4Cl2", "CCl4",   "C6H6",    "C6H5CH3",  "C6H5Cl", "CH3NO2",
                                           "C7H16",  "C6H12",   "C6H5NH2", "CH3COCH3", "THF",   "DMSO"};
    // Position 0 is None and leaves the text empty, which makes write_gamess omit the $PCM group.
    if (c[GAU_SOLV] >= 1 && c[GAU_SOLV] <= 17)
        solv = std::string("SOLVNT=") + solvents[c[GAU_SOLV]] + " ";
    copy_text(g.contrl_text, sizeof g.contrl_text, contrl);
    copy_text(g.basis_text, sizeof g.basis_text, basis);
    copy_text(g.other_text, sizeof g.other_text, other);
    copy_text(g.solvation_text, sizeof g.solvation_text, solv);
    // No list choice feeds these two groups, so they start empty and appear in the file only if
    // text is entered for them later.
    g.system_text[0] = g.guess_text[0] = '\0';
}

int write_gamess()
{
    LonePairsAside aside;
    SaveFile out = create_output("GAMESS Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    // COORD=CART is joined straight onto the stored text, which therefore has to end in a blank.
    // It announces that the atoms in $DATA are plain Cartesian coordinates.
    std::fprintf(f, " $CONTRL %sCOORD=CART $END\n", gamset.contrl_text);
    // Optional groups are written only when they have a text, while $CONTRL and $BASIS always
    // appear.
    if (gamset.system_text[0] != '\0')
        std::fprintf(f, " $SYSTEM %s$END\n", gamset.system_text);
    std::fprintf(f, " $BASIS %s$END\n", gamset.basis_text);
    if (gamset.guess_text[0] != '\0')
        std::fprintf(f, " $GUESS %s$END\n", gamset.guess_text);
    if (gamset.solvation_text[0] != '\0')
        std::fprintf(f, " $PCM %s$END\n", gamset.solvation_text);
    if (gamset.other_text[0] != '\0')
        std::fprintf(f, " $%s $END\n", gamset.other_text);
    // An axis of order 1 means no symmetry, which is why all atoms are listed and not just the
    // unique ones.
    std::fprintf(f, " $DATA \n%s\n Cn 1 \n \n", gamset.title);
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "%2s   %3.1f    %12.6f%12.6f%12.6f \n", symbol_of(i), static_cast<double>(atoms[i].atnum),
                     atoms[i].x, atoms[i].y, atoms[i].z);
    std::fputs("  $END \n", f);
    return out.commit() ? 1 : 0;
}

int write_hondo()
{
    LonePairsAside aside;
    const HondoSet& h = hondoset;
    const int b = h.basis;
    // By position in kHondoBases: 10 to 17 (DZV to ECTP) give 7, the two STO entries 3, 3 to 9
    // (6-21G to 6-31G**) 4, and the rest, namely 3-21G, MINI and MIDI, 2.
    const int nguess = (b >= 10 && b <= 17) ? 7 : (b == 0 || b == 1) ? 3 : (b >= 3 && b <= 9) ? 4 : 2;
    // NOPROP asks for no properties, so the switch is turned round: properties on writes 0.
    const int noprop = h.properties == 1 ? 0 : 1;
    SaveFile out = create_output("HONDO Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    // Guards the table index further down; with a method outside the list only the $GEO group is
    // written.
    if (h.method >= 0 && h.method <= 9) {
        // Every group ends with $END, the $CNTRL group of correlated and DFT jobs too.
        // A charged or open-shell molecule says so; a neutral singlet keeps
        // the program's defaults.
        if (h.charge != 0 || h.mult > 1)
            std::fprintf(f, " $CNTRL RUNFLG=%d, NOPROP=%d, ICHARG=%d, MULT=%d $END\n", h.runflg, noprop, h.charge,
                         h.mult > 1 ? h.mult : 1);
        else
            std::fprintf(f, " $CNTRL RUNFLG=%d, NOPROP=%d $END\n", h.runflg, noprop);
        std::fprintf(f, " $BAS %s  $END\n", pick(kHondoBases, 20, b));
        std::fprintf(f, " $NGUESS NGUESS=%d  $END \n", nguess);
        // MP2 and MP4, positions 1 and 2, write WFNFLG 5 and 6; HF gets no $WFN group.
        if (h.method == 1 || h.method == 2)
            std::fprintf(f, " $WFN WFNFLG=%d  $END \n", h.method == 1 ? 5 : 6);
        if (h.method >= 3) {
            // The program numbers its functionals differently from the list, hence the table:
            // DFT/B3LYP, position 4, takes entry 1 and writes 6, and DFT/BPW91, position 9, takes
            // entry 6 and writes 7.
            static const int dftfun[] = {1, 6, 2, 3, 4, 5, 7};
            std::fprintf(f, " $SCF DFTFLG=1 DFTFUN=%d  $END \n", dftfun[h.method - 3]);
        }
    }
    std::fprintf(f, " $GEO\n%s\n", title);
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "%2s%12.6f%12.6f%12.6f \n", symbol_of(i), atoms[i].x, atoms[i].y, atoms[i].z);
    std::fputs("\n $END \n", f);
    return out.commit() ? 1 : 0;
}

int write_adf()
{
    LonePairsAside aside;
    SaveFile out = create_output("ADF Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    std::fputs("ATOMS\n", f);
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "%s %f %f %f\n", symbol_of(i), atoms[i].x, atoms[i].y, atoms[i].z);
    std::fputs("END\n\n", f);
    // The charge and the spin polarisation (unpaired electrons); an open
    // shell needs the unrestricted treatment.
    const int unpaired = adfset.mult > 1 ? adfset.mult - 1 : 0;
    // The two numbers go out together if either is set. A neutral triplet has mult 3, so two
    // unpaired electrons, and gives "CHARGE 0 2" followed by UNRESTRICTED; a cation with mult 1
    // gives "CHARGE 1 0" and stays restricted.
    if (adfset.charge != 0 || unpaired != 0)
        std::fprintf(f, "CHARGE %d %d\n\n", adfset.charge, unpaired);
    if (unpaired != 0)
        std::fputs("UNRESTRICTED\n\n", f);
    static const char* const types[] = {"SZ", "DZ", "DZP", "TZP", "TZ2P", "SZ", "DZ", "DZP", "TZP", "QZ4P"};
    std::fprintf(f, "BASIS\n   TYPE %s\nEND\n\n", pick(types, 10, adfset.basis));
    // Same order as kAdfJobs; a job outside the list leaves an empty line in the block.
    static const char* const jobs[] = {"SinglePoint", "GeoOpt", "TransitionState", "LinearTransit", "IRC",
                                       "Frequencies"};
    std::fprintf(f, "Geometry\n   %s\nEND\n\n", pick(jobs, 6, adfset.job));
    return out.commit() ? 1 : 0;
}

void build_pqs_keywords_text()
{
    PqsSet& p = pqsset;
    // HF is a single blank: it is what remains when no functional is named, and the SCF line is
    // still written.
    static const char* const scf[] = {" ",           "DFTP=HFS ",  "DFTP=SVWN ",  "DFTP=SVWN5 ", "DFTP=HFB ",
                                      "DFTP=BVWN ",  "DFTP=BVWN5 ", "DFTP=BLYP ", "DFTP=BPW91 ", "DFTP=OPTX ",
                                      "DFTP=OVWN ",  "DFTP=OVWN5 ", "DFTP=OLYP ", "DFTP=OPW91 ", "DFTP=B3LYP ",
                                      "DFTP=O3LYP ", "DFTP=WAH "};
    copy_text(p.scf_text, sizeof p.scf_text, pick(scf, 17, p.scf));
    static const char* const names[] = {"STO2", "STO3", "STO6", "3-21", "4-21", "4-22", "4-31", "6-31", "m6-31",
                                        "6-311"};
    std::string b;
    // Pople sets are built from parts. 6-31G with "+", heavy 2d and hydrogen p becomes "6-31" +
    // "+G" + "(2d" + ",p)", that is "6-31+G(2d,p)".
    if (p.basis >= 0 && p.basis <= 9) {
        b = names[p.basis];
        static const char* const diff[] = {"G", "+G", "++G"};
        b += pick(diff, 3, p.diffuse);
        // Without heavy-atom functions the hydrogen choice is ignored, and a missing selection of
        // -1 is treated like None.
        if (p.polar_heavy <= 0) {
            b += " ";
        } else if (p.basis <= 4) {
            // The sets up to 4-21G know only the star notation, so the kind of function is lost:
            // 3-21G with 2d and p becomes "3-21G**".
            b += "*";
            if (p.polar_h > 0)
                b += "*";
        } else {
            static const char* const heavy[] = {"", "(d", "(2d", "(3d", "(df", "(2df", "(3df"};
            // The hydrogen part also closes the bracket opened by the heavy part, even for None,
            // so polar_h must lie within 0 to 6.
            static const char* const h[] = {") ", ",p)", ",2p)", ",3p)", ",pd)", ",2pd)", ",3pd)"};
            b += pick(heavy, 7, p.polar_heavy);
            b += pick(h, 7, p.polar_h);
        }
    } else if (p.basis == 35) {
        b = "ano_NASA";
    } else {
        // Named sets carry their own polarisation, so the diffuse and polarisation lists have no
        // effect on them.
        b = pick(kPqsBases, 36, p.basis);
    }
    copy_text(p.basis_text, sizeof p.basis_text, b);
    static const char* const geom[] = {"PQS ", "Gaussian ", "Mopac "};
    copy_text(p.geom_text, sizeof p.geom_text, pick(geom, 3, p.geometry));
}

int write_pqs()
{
    LonePairsAside aside;
    SaveFile out = create_output("PQS Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    // The doubled sign prints one percent character in front of the text.
    if (pqsset.percent_text[0] != '\0')
        std::fprintf(f, "%%%s \n", pqsset.percent_text);
    std::fprintf(f, "Text= %s\n", pqsset.title);
    // The form of the geometry follows the stored choice, not the text in geom_text: only position
    // 1 calls the Z-matrix writer.
    if (pqsset.geometry == 1) {
        std::fputs("Geom= zmat\n", f);
        write_zmatrix(f);
    } else {
        // The MOPAC Z-matrix form has no writer: its geometry goes out as
        // Cartesian coordinates rather than not at all.
        std::fprintf(f, "Geom=%s\n", pqsset.geometry == 0 ? pqsset.geom_text : "PQS ");
        for (int i = 1; i <= natom; ++i)
            std::fprintf(f, "%2s %12.6f%12.6f%12.6f \n", symbol_of(i), atoms[i].x, atoms[i].y, atoms[i].z);
    }
    std::fprintf(f, "Basis=%s\n", pqsset.basis_text);
    // The charge and multiplicity go with the initial guess; an open shell
    // asks for the unrestricted wave function there.
    if (pqsset.charge != 0 || pqsset.mult > 1)
        std::fprintf(f, "GUESS=HUCK%s CHARGE=%d MULT=%d\n", pqsset.mult > 1 ? " UHF" : "", pqsset.charge,
                     pqsset.mult > 1 ? pqsset.mult : 1);
    // SCF and FORCE stand between OPTIM and JUMP because that stretch is repeated for each
    // geometry step; without Optimize a single SCF line is enough.
    if (pqsset.optim)
        std::fprintf(f, "OPTIM \nSCF %s\nFORCE \nJUMP \n", pqsset.scf_text);
    else
        std::fprintf(f, "SCF %s\n", pqsset.scf_text);
    // The remaining commands come after the optimisation loop, so they are not repeated with its
    // steps.
    if (pqsset.mp2)
        std::fputs("MP2 \n", f);
    if (pqsset.freq)
        std::fputs("FREQ \n", f);
    if (pqsset.nmr)
        std::fputs("NMR \n", f);
    if (pqsset.nbo)
        std::fputs("NBO \n", f);
    if (pqsset.pop)
        std::fputs("POP=FULL \n", f);
    return out.commit() ? 1 : 0;
}

void build_qchem_keywords_text()
{
    QChemSet& q = qchemset;
    // Everything is emptied first, the comment too, so a comment has to be stored after the last
    // rebuild to reach the file.
    q.jobtype_text[0] = q.exchange_text[0] = q.correlation_text[0] = q.basis_text[0] = '\0';
    q.unrestricted_text[0] = q.comment_text[0] = '\0';
    static const char* const jobs[] = {"SP ", "OPT ", "FREQ ", "FORCE "};
    copy_text(q.jobtype_text, sizeof q.jobtype_text, pick(jobs, 4, q.jobtype));
    // This table and the next are read with the same method number and form pairs: method 6,
    // DFT_B-LYP, gives Becke with LYP, and method 12, HF_MP2, gives HF with MP2. Functionals such
    // as B3LYP include their correlation and leave that text empty.
    static const char* const exch[] = {" HF",    " HF",    " EDF1",  " B3LYP",  " B3PW91", " B3LYP5", " Becke",
                                       " Becke", " Becke", " Slater", " Slater", " Slater", " HF",    " HF"};
    static const char* const corr[] = {"", "", "", "", "", "", " LYP", " VWN", " PW91", " LYP", " VWN", " PW91",
                                       " MP2", " local_mp2"};
    copy_text(q.exchange_text, sizeof q.exchange_text, pick(exch, 14, q.method));
    copy_text(q.correlation_text, sizeof q.correlation_text, pick(corr, 14, q.method));
    if (q.method == 1)
        copy_text(q.unrestricted_text, sizeof q.unrestricted_text, " TRUE");
    // Q-Chem basis names: the Pople sets take their diffuse signs before the
    // G and their polarisation in brackets; the other sets are named as listed.
    const bool pople = q.basis >= 0 && q.basis <= 4;
    std::string b;
    if (pople) {
        static const char* const stem[] = {"STO-3", "3-21", "4-31", "6-31", "6-311"};
        static const char* const diff[] = {"", "+", "++"};
        // 6-31G with "++", heavy d and hydrogen p becomes "6-31" + "++" + "G" + "(d" + ",p)", that
        // is "6-31++G(d,p)".
        b = std::string(stem[q.basis]) + pick(diff, 3, q.diffuse) + "G";
        static const char* const heavy[] = {"", "(d", "(2d", "(3d", "(df", "(2df", "(3df"};
        static const char* const h[] = {")", ",p)", ",2p)", ",3p)"};
        // Hydrogen functions are added only along with heavy-atom ones. The closing bracket comes
        // from the h table, so polar_h has to be 0 to 3 here.
        if (q.polar_heavy >= 1 && q.polar_heavy <= 6) {
            b += heavy[q.polar_heavy];
            b += pick(h, 4, q.polar_h);
        }
    } else {
        b = pick(kQchemBases, 17, q.basis);
        if (q.basis == 7)
            b = "TZ";
    }
    copy_text(q.basis_text, sizeof q.basis_text, b + " ");
}

int write_qchem()
{
    LonePairsAside aside;
    SaveFile out = create_output("Q-Chem Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    // A comment of fewer than two characters counts as none, and its whole section is left out.
    if (std::strlen(qchemset.comment_text) >= 2)
        std::fprintf(f, "$comment \n%s \n$end \n", qchemset.comment_text);
    std::fputs("$rem \n", f);
    std::fprintf(f, "  JOBTYPE %s\n  EXCHANGE %s\n  CORRELATION %s\n  BASIS %s\n", qchemset.jobtype_text,
                 qchemset.exchange_text, qchemset.correlation_text, qchemset.basis_text);
    // Tests the method itself; unrestricted_text serves for display and is not printed.
    if (qchemset.method == 1)
        std::fputs("  UNRESTRICTED  TRUE\n", f);
    if (qchemset.print_basis)
        std::fputs(" PRINT_GENERAL_BASIS    TRUE\n", f);
    if (qchemset.print_orbitals)
        std::fputs(" PRINT_ORBITALS         99999\n", f);
    if (qchemset.purecart)
        std::fputs(" PURECART  222\n", f);
    std::fputs("$end \n", f);
    std::fprintf(f, "$molecule \n%d    %d\n", qchemset.charge, qchemset.mult);
    // With the switch on, the shared Z-matrix writer supplies the geometry; charge and
    // multiplicity precede either form.
    if (qchemset.use_zmatrix) {
        write_zmatrix(f);
    } else {
        for (int i = 1; i <= natom; ++i)
            std::fprintf(f, "%2s     %12.6f%12.6f%12.6f \n", symbol_of(i), atoms[i].x, atoms[i].y, atoms[i].z);
    }
    std::fputs("$end \n", f);
    return out.commit() ? 1 : 0;
}

// Consults no settings record: the heading words go out literally, and only the atoms vary from
// one file to the next.
int write_jaguar()
{
    LonePairsAside aside;
    SaveFile out = create_output("Jaguar Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    std::fputs("JOB: JOBNAME\nDIR: EXEDIR TMPDIR\n$zmat\n", f);
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "%s %f %f %f\n", symbol_of(i), atoms[i].x, atoms[i].y, atoms[i].z);
    std::fputs("$\n", f);
    return out.commit() ? 1 : 0;
}

// Unlike the other writers this one does not take the lone pairs out of memory; each loop skips
// them instead, so all the loops must apply the same test for counts, coordinates and symbols to
// agree.
int write_eht()
{
    SaveFile out = create_output("Extended Huckel Input");
    if (!out)
        return 0;
    FILE* f = out.get();
    int nh = 0, nheavy = 0;
    for (int i = 1; i <= natom; ++i) {
        if (is_lone_pair(i))
            continue;
        // Entries with an atomic number below 1 fall into neither count and are left out of the
        // later loops as well.
        if (atoms[i].atnum == 1)
            ++nh;
        else if (atoms[i].atnum > 1)
            ++nheavy;
    }
    // The counts stand ahead of the coordinates, which is why the atoms are counted in a loop of
    // their own. Water gives "  2  1".
    std::fprintf(f, "%s\n%3d%3d\n", title, nh, nheavy);
    // Pass 0 writes the hydrogens and pass 1 the heavier atoms, the order in which the two counts
    // were given.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= natom; ++i)
            if (!is_lone_pair(i) && (pass == 0 ? atoms[i].atnum == 1 : atoms[i].atnum > 1))
                std::fprintf(f, "%15.6f%15.6f%15.6f\n", atoms[i].x, atoms[i].y, atoms[i].z);
    // One line with the symbols of the heavy atoms, in the same order as their coordinates in pass
    // 1 and with nothing put between them.
    for (int i = 1; i <= natom; ++i)
        if (!is_lone_pair(i) && atoms[i].atnum > 1)
            std::fputs(symbol_of(i), f);
    std::fputs("\n", f);
    return out.commit() ? 1 : 0;
}
