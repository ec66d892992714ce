// Gaussian route composition, ONIOM layers and the input writer.
#include "formats/qm/gaussian.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "formats/zmatrix.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {

// Returns entry i of a list of n strings, or an empty string when i is outside 0..n-1, so a bad
// menu choice adds nothing to the route instead of reading past the table. The n passed in must
// match the list's length.
const char* pick(const char* const* list, int n, int i) { return i >= 0 && i < n ? list[i] : ""; }

// The three method lists hold the same methods in different orders, so an index means something
// only with its own list: AMBER is 10 here, 3 in the medium list and 1 in the low list. Names
// ending in a slash expect a basis set straight after them. Reordering a list means changing the
// index tests in label_kind and compose_gaussian_route too.
const char* const kHighMethods[] = {"HF/",  "B3LYP/", "B3PW91/", "MP2/",   "MP4/",      "QCISD/", "CASSCF/",
                                    "PM3 ", "AM1 ",   "ZNDO ",   "AMBER ", "DREIDING ", "UFF "};
const char* const kMediumMethods[] = {"PM3 ", "AM1 ", "ZNDO ",  "AMBER ", "DREIDING ", "UFF ",   "HF/",
                                      "B3LYP/", "B3PW91/", "MP2/", "MP4/", "QCISD/", "CASSCF/"};
// Entry 0 is empty because low method 0 means there is no third layer, which shifts the other
// entries up by one against the medium list.
const char* const kLowMethods[] = {"",     "AMBER ", "DREIDING ", "UFF ",   "PM3 ", "AM1 ",   "ZNDO ",
                                   "HF/",  "B3LYP/", "B3PW91/",   "MP2/",   "MP4/", "QCISD/", "CASSCF/"};

const char* wavefn_prefix(int w) { return w == 1 ? "U " : w == 2 ? "RO " : ""; }

// Appends the job keywords to a route that already holds the method. Each piece ends in its own
// blank, so pieces can be joined in any combination, and a choice of 0 in the table-driven groups
// adds nothing.
void append_job_pieces(std::string& r)
{
    const int* c = gauset.choice;
    if (c[GAU_OPT] == 1) {
        static const char* const z[] = {"Opt=Z-matrix ", "Opt(TS,Z-matrix) ", "Opt(QST2,Z-matrix) ",
                                        "Opt(QST3,Z-matrix) "};
        static const char* const p[] = {"Opt ", "Opt=TS ", "Opt=QST2 ", "Opt=QST3 "};
        // The transition-state choice counts only inside an optimisation; the Z-matrix choice
        // decides which spelling of the same four options is used.
        r += pick(c[GAU_ZMAT] == 1 ? z : p, 4, c[GAU_TS]);
    }
    static const char* const pop[] = {"", "Pop=Reg ", "Pop=NPA ", "Pop=NBO ", "Pop=MK ", "Pop=CHelpG ", "AIM "};
    r += pick(pop, 7, c[GAU_POP]);
    static const char* const solv[] = {"", "SCRF=PCM ", "SCRF=IPCM ", "SCRF=SCIPCM "};
    r += pick(solv, 4, c[GAU_SOLV]);
    if (c[GAU_FREQ] == 1)
        r += "Freq ";
    if (c[GAU_CHEM_SHIFT] == 1)
        r += "NMR ";
    if (c[GAU_FORMCHECK] == 1)
        r += "FCheck ";
    if (c[GAU_IRC] == 1)
        r += "IRC(RCFC,Internal,StepSize=20,MaxPoints=25) Guess=Read ";
    static const char* const symm[] = {"", "NoSymm ", "Symm=Loose "};
    r += pick(symm, 3, c[GAU_SYMM]);
}

// AMBER type labels by AMBER type number 1..43.
const char* const kAmberLabels[] = {
    "C-CT", "C-C ", "C-CA", "C-CM", "C-CC", "C-CV", "C-CW", "C-CR", "C-CB", "C-C*", "C-CN",
    "C-CK", "C-CQ", "N-N ", "N-NA", "N-NB", "N-NC", "N-N*", "N-N2", "N-N3", "O-OW", "O-OH",
    "O-OS", "O-O ", "O-O2", "S-S ", "S-SH", "P-P ", "H-H ", "H-HW", "H-HO", "H-HS", "H-HA",
    "H-HC", "H-H1", "H-H2", "H-H3", "H-HP", "H-H4", "H-H5", "O-OT", "H-HT", "L-LT"};

// Atomic numbers start at 1 while the symbol lookup is called from 0, hence the minus one.
const char* symbol_of(int i) { return element_symbol(atoms[i].atnum - 1); }

enum { LABEL_ELEMENT, LABEL_AMBER, LABEL_UFF };

// Picks one label style for the whole file. One level using AMBER is enough to select AMBER
// labels, and that test comes before UFF, so a mix of both gives AMBER labels. The numbers are the
// positions of the method in the high, medium and low lists.
int label_kind()
{
    const int single = gauset.choice[GAU_METHOD];
    if (single == 10 || oniomset.high.method == 10 || oniomset.medium.method == 3 || oniomset.low.method == 1)
        return LABEL_AMBER;
    if (single == 12 || oniomset.high.method == 12 || oniomset.medium.method == 5 || oniomset.low.method == 3)
        return LABEL_UFF;
    return LABEL_ELEMENT;
}

const char* atom_label(int kind, int i)
{
    // An AMBER type without a label keeps its element symbol.
    if (kind == LABEL_AMBER && atoms[i].type_amber >= 1 && atoms[i].type_amber <= 43)
        return kAmberLabels[atoms[i].type_amber - 1];
    return symbol_of(i);
}

void write_cartesian_atoms(FILE* f)
{
    const int kind = label_kind();
    const bool three = oniomset.low.method != 0;
    // Link partners are numbered as the file numbers its atoms (lone pairs
    // are not written, so later atoms move up).
    std::vector<int> written(static_cast<size_t>(natom) + 1, 0);
    // Maps table numbers to file numbers. If atom 2 of 4 is a lone pair, atoms 1, 3 and 4 get 1, 2
    // and 3, and entry 2 stays 0.
    for (int i = 1, k = 0; i <= natom; ++i)
        if (!is_lone_pair(i))
            written[static_cast<size_t>(i)] = ++k;
    for (int i = 1; i <= natom; ++i) {
        if (is_lone_pair(i))
            continue;
        const char* label = atom_label(kind, i);
        if (oniomset.on != 1) {
            std::fprintf(f, "%s %12.6f%12.6f%12.6f \n", label, atoms[i].x, atoms[i].y, atoms[i].z);
            continue;
        }
        const int lay = oniom_layer_of(i);
        if (lay == 1) {
            std::fprintf(f, "%s %12.6f%12.6f%12.6f H\n", label, atoms[i].x, atoms[i].y, atoms[i].z);
            continue;
        }
        // Layer 2 is written as M only when a low method exists; with two layers, everything
        // outside layer 1 is L.
        const char letter = (lay == 2 && three) ? 'M' : 'L';
        int partner = 0;
        // Takes the first bonded neighbour in a layer with a smaller number, that is, a higher
        // level. Such an atom sits at a layer boundary and needs a link atom entry naming that
        // neighbour; later matches are ignored.
        for (int s = 0; s < MAXIAT && partner == 0; ++s) {
            const int j = atoms[i].iat[s];
            if (j >= 1 && j <= natom && !is_lone_pair(j) && oniom_layer_of(j) < lay)
                partner = j;
        }
        if (partner != 0) {
            const char* link = kind == LABEL_AMBER ? "H-HA" : kind == LABEL_UFF ? symbol_of(i) : "H";
            std::fprintf(f, "%s %12.6f%12.6f%12.6f %c  %s  %d\n", label, atoms[i].x, atoms[i].y, atoms[i].z, letter,
                         link, written[static_cast<size_t>(partner)]);
        } else {
            std::fprintf(f, "%s %12.6f%12.6f%12.6f %c\n", label, atoms[i].x, atoms[i].y, atoms[i].z, letter);
        }
    }
    // The blank line ends the molecule section, which Gaussian needs before any further input.
    std::fputs(" \n", f);
}

void write_zmatrix_atoms(FILE* f)
{
    bool lone_pairs = false;
    for (int i = 1; i <= natom && !lone_pairs; ++i)
        lone_pairs = is_lone_pair(i);
    // The layers follow the atoms as they are numbered once the lone pairs are gone.
    std::vector<int> layers(1, 3);
    // Collected before the lone pairs are removed, because oniom_layer_of goes by the present atom
    // numbers. The vector starts with one filler entry so that the first atom kept lands at index
    // 1.
    for (int i = 1; i <= natom; ++i)
        if (!is_lone_pair(i))
            layers.push_back(oniom_layer_of(i));
    if (lone_pairs)
        remove_lone_pairs(1);
    ZmatLayers zl;
    zl.layer = &layers;
    zl.medium_used = oniomset.low.method != 0;
    write_zmatrix(f, oniomset.on == 1 ? &zl : nullptr);
    if (lone_pairs)
        show_status(add_hydrogens());
}

} // namespace

// Builds the basis set name with a trailing blank. Basis 2, diffuse 1, heavypol 1 and hpol 1 give
// "6-31", "+G", "(d" and ",p) ", so "6-31+G(d,p) ".
std::string gaussian_basis_piece(const QmLevel& l)
{
    static const char* const prefix[] = {"3-21", "STO-3", "6-31", "6-311", "LANL2DZ"};
    std::string s = pick(prefix, 5, l.basis);
    if (l.basis != 4) {
        static const char* const diff[] = {"G", "+G", "++G"};
        s += pick(diff, 3, l.diffuse);
    }
    // LANL2DZ takes no suffixes, and hydrogen polarisation is ignored unless heavy-atom
    // polarisation is set as well.
    if (l.heavypol <= 0 || l.basis == 4)
        return s + " ";
    // The two small basis sets use star notation: 3-21G with heavy polarisation gives "3-21G* ",
    // and with hydrogen polarisation too "3-21G** ". The others open a bracket here that the
    // hydrogen part must close.
    const bool small = l.basis == 0 || l.basis == 1;
    static const char* const heavy[] = {"", "(d", "(2d", "(3d", "(df", "(2df", "(3df"};
    s += small ? "*" : pick(heavy, 7, l.heavypol);
    if (l.hpol > 0) {
        static const char* const h[] = {"", ",p) ", ",2p) ", ",3p) ", ",pd) ", ",2pd) ", ",3pd) "};
        s += small ? "* " : pick(h, 7, l.hpol);
    } else {
        s += small ? " " : ") ";
    }
    return s;
}

// Rebuilds gauset.route from the current choices, replacing what was there. write_gaussian prints
// the stored text as it is, so a changed setting reaches the file only after this has run.
void compose_gaussian_route()
{
    std::string r;
    const int* c = gauset.choice;
    if (oniomset.on == 1) {
        r = " # ONIOM(";
        r += wavefn_prefix(oniomset.high.wavefn);
        r += pick(kHighMethods, 13, oniomset.high.method);
        // Only the methods at 0 to 6 of this list take a basis set. The medium list has them from
        // 6 up and the low list from 7 up, so the tests below differ.
        if (oniomset.high.method < 7)
            r += gaussian_basis_piece(oniomset.high);
        r += ": ";
        r += wavefn_prefix(oniomset.medium.wavefn);
        r += pick(kMediumMethods, 13, oniomset.medium.method);
        if (oniomset.medium.method > 5)
            r += gaussian_basis_piece(oniomset.medium);
        if (oniomset.low.method != 0) {
            r += ": ";
            r += wavefn_prefix(oniomset.low.wavefn);
            r += pick(kLowMethods, 14, oniomset.low.method);
            if (oniomset.low.method > 6)
                r += gaussian_basis_piece(oniomset.low);
        }
        r += ") ";
    } else {
        const int w = c[GAU_WAVEFN];
        r = w == 1 ? "# U" : w == 2 ? "# RO" : "# ";
        r += pick(kHighMethods, 13, c[GAU_METHOD]);
        if (c[GAU_METHOD] < 7) {
            // Positional initialisation: the values must stay in the order in which QmLevel
            // declares its fields.
            const QmLevel single = {c[GAU_BASIS], c[GAU_DIFFUSE], c[GAU_HEAVYPOL], c[GAU_HPOL], w, c[GAU_METHOD]};
            r += gaussian_basis_piece(single);
        }
    }
    append_job_pieces(r);
    std::snprintf(gauset.route, sizeof gauset.route, "%s", r.c_str());
}

// Builds the checkpoint line from a file name, cutting at the first dot and turning colons into
// slashes: "vol:job.gjf" gives "%Chk=vol/job". A result too long for link0 is truncated.
void checkpoint_link0(const char* name)
{
    std::string s = "%Chk=";
    for (const char* p = name; *p != '\0' && *p != '.'; ++p)
        s += *p == ':' ? '/' : *p;
    std::snprintf(gauset.link0, sizeof gauset.link0, "%s", s.c_str());
}

// Atoms the layer table does not cover count as layer 3, so callers need not size the table first.
int oniom_layer_of(int atom)
{
    if (atom < 0 || static_cast<size_t>(atom) >= oniomset.layer.size())
        return 3;
    return oniomset.layer[static_cast<size_t>(atom)];
}

// Indexed by atom number, so entry 0 is unused and natom + 2 entries leave one spare at the end.
void reset_oniom_layers() { oniomset.layer.assign(static_cast<size_t>(natom) + 2, 3); }

// Puts the atoms listed in text, separated by blanks or commas, into layer value and returns how
// many were accepted. Bad numbers are reported and skipped while the rest still apply: with 4
// atoms, "3, 5" sets atom 3, reports 5 and returns 1. A number given twice counts twice.
int assign_oniom_atoms(const char* text, int value)
{
    // Grows the table without touching layers already assigned; new entries start in layer 3.
    if (oniomset.layer.size() < static_cast<size_t>(natom) + 2)
        oniomset.layer.resize(static_cast<size_t>(natom) + 2, 3);
    int assigned = 0;
    std::string token;
    auto take = [&]() {
        if (token.empty())
            return;
        const int n = std::atoi(token.c_str());
        // Cleared before the range check so that a rejected number cannot run into the next one.
        // Text without a leading number converts to 0 and is rejected too.
        token.clear();
        if (n < 1 || n > natom) {
            char msg[48];
            std::snprintf(msg, sizeof msg, "Atom %d out of range", n);
            show_error(msg, "ONIOM Setup");
            return;
        }
        oniomset.layer[static_cast<size_t>(n)] = value;
        ++assigned;
    };
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ' || *p == ',')
            take();
        else if (token.size() < 19)
            token += *p;
    }
    // The last number has no separator after it, so it is taken here.
    take();
    return assigned;
}

int write_gaussian()
{
    // Read before the flag is reset below, since it decides later whether the header is written.
    // The reset comes before the open check, so a failed open clears it as well.
    const int append = get_append_flag();
    SaveFile out = open_output_file("Gaussian Input");
    set_append_flag(0);
    if (!out)
        return 0;
    FILE* f = out.get();
    if (!append) {
        // Gaussian's Link 0 lines end at the route; a blank line there would
        // leave the route empty.
        if (gauset.choice[GAU_CHECK] == 1)
            std::fprintf(f, "%s\n", gauset.link0);
        std::fprintf(f, "%s\n \n", gauset.route);
    }
    // The replacement is stored in gauset.jobtitle, so it stays there after the write.
    if (std::strlen(gauset.jobtitle) <= 1)
        std::snprintf(gauset.jobtitle, sizeof gauset.jobtitle, "%s", "untitled voranex job");
    std::fprintf(f, "%s\n \n", gauset.jobtitle);
    if (oniomset.on == 1)
        std::fprintf(f, "%3d %3d %3d %3d %3d %3d\n", oniomset.charge[0], oniomset.mult[0], oniomset.charge[1],
                     oniomset.mult[1], oniomset.charge[2], oniomset.mult[2]);
    else
        std::fprintf(f, "%3d %3d \n", gauset.charge, gauset.mult);
    if (gauset.choice[GAU_ZMAT] == 1)
        write_zmatrix_atoms(f);
    else
        write_cartesian_atoms(f);
    // These values belong to the SCRF keywords that append_job_pieces adds for the same choices 1
    // to 3, and follow the blank line that ended the atoms.
    const int solv = gauset.choice[GAU_SOLV];
    if (solv == 1)
        std::fprintf(f, "%12.6f%5d \n \n", static_cast<double>(gauset.dielectric), 100);
    else if (solv == 2 || solv == 3)
        std::fprintf(f, "%12.6f \n \n", static_cast<double>(gauset.dielectric));
    // Success is reported only if the commit succeeds, not merely because the writing got this
    // far.
    return out.commit() ? 1 : 0;
}
