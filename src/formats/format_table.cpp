// The format table: which reader and writer each format code calls.
#include "formats/format_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/fileio.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/csd.h"
#include "formats/ircpath.h"
#include "formats/lammps.h"
#include "formats/macromodel.h"
#include "formats/mmcards.h"
#include "formats/mol2.h"
#include "formats/pdb.h"
#include "formats/qfxcard.h"
#include "formats/qmreaders.h"
#include "formats/sdf.h"
#include "formats/smiles.h"
#include "formats/tinker.h"
#include "formats/vrx.h"
#include "ui/msgbox.h"

namespace {

// Ties each format code to one constant row that holds its reader, writer, abilities, dialog
// texts, extensions and record-start test. The start tests above the table look at a single line
// and keep no state, so whoever counts records must carry anything that spans lines. format_entry
// finds a row by its code, and the known, readable and writable queries and read_format_record all
// go through it; format_for_extension scans the rows itself. A null reader or writer means that
// the table offers no such direction, so it has to be tested before the call.
bool strncasecmp_ascii(const char *a, const char *b, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Letter case ignored.
bool ieq(const char* a, const char* b)
{
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be
    // where char is signed.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // The loop stops at the end of the shorter string, so this is true only when both ended
    // together: "cycle" does not equal "cycles".
    return *a == *b;
}

// Tests a prefix with letter case ignored, for words whose ending may vary: "Orientation:" passes
// for "orient". An empty prefix matches everything, and an s shorter than the prefix fails at its
// terminator.
bool istarts(const char* s, const char* prefix)
{
    for (; *prefix; ++s, ++prefix)
        if (*s == '\0' ||
            std::tolower(static_cast<unsigned char>(*s)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// Whether the first blank-separated word of the line is word (letter case kept).
bool first_word_is(const char* line, const char* word)
{
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const char* p = line;
    while (*p != '\0' && space(*p))
        ++p;
    // If the line ends first, its terminator differs from the next letter of word, so the loop
    // returns before p can run past the end.
    for (; *word != '\0'; ++p, ++word)
        if (*p != *word)
            return false;
    // The word must end here as well: "$$$$" followed by a blank or a line end passes, "$$$$x"
    // does not.
    return *p == '\0' || space(*p);
}

// Turns a yes-or-no test into a RecordStart: a hit is a plain START, a miss the default value,
// which the other tests also return for a line that begins nothing.
constexpr RecordStart starts_if(bool hit) { return hit ? RecordStart{RecordStart::START} : RecordStart{}; }

// The record-start tests of the counted formats.
RecordStart vrx_start(const RecordLine& l) { return starts_if(std::strncmp(l.text, "{VRX", 4) == 0); }
// The blank is part of the match, and the card must begin in the first column with capitals, so a
// line starting "QFXA" is not a record start.
RecordStart qfx_start(const RecordLine& l) { return starts_if(std::strncmp(l.text, "QFX ", 4) == 0); }
// SDF records end at a "$$$$" line: only the first word is looked at.
RecordStart sdf_start(const RecordLine& l) { return starts_if(first_word_is(l.text, "$$$$")); }
// There is no marker to look for: each line whose text has two or more characters counts as one
// record, while an empty line does not.
RecordStart smiles_start(const RecordLine& l) { return starts_if(std::strlen(l.text) >= 2); }
// MODEL and HEADER lines come back as different kinds, since one file can hold both: a HEADER
// followed by several MODEL blocks would otherwise count one structure too many.
RecordStart pdb_start(const RecordLine& l)
{
    if (ieq(l.w1, "MODEL"))
        return {RecordStart::MODEL};
    return starts_if(ieq(l.w1, "HEADER"));
}
// A record is a count line and that many lines.
RecordStart macromodel_start(const RecordLine& l)
{
    int count = 0;
    // Only the leading integer is looked at, so " 24 name" is a hit with count 24, while text,
    // zero and negative numbers are misses. Any line within a record that begins with a positive
    // integer would pass as well, which is why this result carries the extra flag that sets it
    // apart from a plain START.
    if (std::sscanf(l.text, "%d", &count) == 1 && count > 0)
        return {RecordStart::START, 0, false, true};
    return {};
}
// This must stay the same test as is_heading in the reader, or entry n of a count and entry n of a
// read would be different entries.
RecordStart csd_start(const RecordLine& l) { return starts_if(std::strlen(l.w1) == 7 && l.w1[0] == '#'); }
// The tag must stand alone on its line: a second word makes it a miss.
RecordStart mol2_start(const RecordLine& l) { return starts_if(ieq(l.w1, "@<TRIPOS>MOLECULE") && l.w2[0] == '\0'); }
// Only the cycles of a gradient file are starts. A plain coordinate file has no such line, so this
// test finds no record in it.
RecordStart turbomole_start(const RecordLine& l) { return starts_if(ieq(l.w1, "cycle")); }
// Serves both the CML and the C3XML rows, so a change here alters the counting of both. The first
// word is compared whole, so a longer tag name such as "<moleculeList" is a miss.
RecordStart molecule_tag_start(const RecordLine& l) { return starts_if(std::strlen(l.text) >= 3 && ieq(l.w1, "<molecule")); }
// The keyword is looked for in the second word, as in "ITEM: TIMESTEP", and unlike in most tests
// here its letter case counts.
RecordStart lammps_start(const RecordLine& l) { return starts_if(std::strcmp(l.w2, "TIMESTEP") == 0); }
// A structure is every line up to the first of at most one character after
// a block of four (keywords, title, comment, first geometry line).
RecordStart mopac_inp_start(const RecordLine&) { return {RecordStart::START, 3, true}; }
RecordStart mopac_arc_start(const RecordLine& l) { return starts_if(ieq(l.w1, "FINAL")); }
// An output can print the same geometry in standard and in input or Z-matrix orientation. The two
// come back as different kinds, START and SECOND, because calling both START would make one
// geometry look like two records. The prefix test leaves the ending of "orientation" open.
RecordStart gaussian_start(const RecordLine& l)
{
    if (ieq(l.w1, "Standard") && istarts(l.w2, "orient"))
        return {RecordStart::START};
    if ((ieq(l.w1, "Input") || ieq(l.w1, "Z-Matrix")) && istarts(l.w2, "orient"))
        return {RecordStart::SECOND};
    return {};
}
RecordStart gamess_start(const RecordLine& l) { return starts_if(std::strlen(l.text) >= 3 && ieq(l.w1, "1NSERCH=")); }
RecordStart hondo_start(const RecordLine& l) { return starts_if(ieq(l.w1, "POINT")); }
// The two headings differ only in the last character of the second word, a comma or a closing
// bracket, so the words are compared whole; a prefix test could not tell START from SECOND.
RecordStart adf_start(const RecordLine& l)
{
    if (ieq(l.w1, "Coordinates") && ieq(l.w2, "(Cartesian,"))
        return {RecordStart::START};
    if (ieq(l.w1, "Coordinates") && ieq(l.w2, "(Cartesian)"))
        return {RecordStart::SECOND};
    return {};
}
// The second word is matched only as far as "(Angst", so the spelling of the rest of the unit does
// not matter.
RecordStart pqs_start(const RecordLine& l) { return starts_if(ieq(l.w1, "Coordinates") && istarts(l.w2, "(Angst")); }
// The Gaussian test also begins with "Standard"; the second word is what keeps the two headings
// apart.
RecordStart qchem_start(const RecordLine& l) { return starts_if(ieq(l.w1, "Standard") && ieq(l.w2, "Nuclear")); }
RecordStart jaguar6_start(const RecordLine& l)
{
    // Both wordings are a plain START, so in an optimization the final geometry counts as a record
    // of its own after the new ones.
    return starts_if((ieq(l.w1, "new") || ieq(l.w1, "final")) && ieq(l.w2, "geometry:"));
}

// Formats whose files hold one structure read the first whatever n says.
// Designated fields: an entry names only what it has.
constexpr FormatEntry FORMATS[] = {
    {.fmt = FMT_VRX,
     .read = VRXFIN,
     .write = [] { return VRXFOUT(1); },
     .several = true,
     .bond_orders = true,
     .formal_charges = true,
     .movie = true,
     .extensions = "vrx;bak;tem",
     .open_label = "VORANEX      (*.bak; *.tem; *.vrx)",
     .open_pattern = "*.bak; *.tem; *.vrx",
     .save_label = "VORANEX        (*.vrx)",
     .save_pattern = "*.vrx",
     .record_start = vrx_start},
    {.fmt = FMT_MDLMOL,
     .read = [](int, int merge) { return read_sdf(1, merge); },
     .write = write_sdf,
     .several = false,
     .bond_orders = true,
     .formal_charges = true,
     .open_label = "MDL-Mol      (*.mol)",
     .open_pattern = "*.mol",
     .save_label = "MOL            (*.mol)",
     .save_pattern = "*.mol"},
    {.fmt = FMT_SDF,
     .read = read_sdf,
     .write = write_sdf,
     .several = true,
     .bond_orders = true,
     .formal_charges = true,
     .movie = true,
     .extensions = "sdf;sd",
     .open_label = "SDF          (*.sdf)",
     .open_pattern = "*.sdf",
     .save_label = "SDF            (*.sdf)",
     .save_pattern = "*.sdf",
     .record_start = sdf_start},
    {.fmt = FMT_SMILES,
     .read = read_smiles,
     .write = write_smiles,
     .several = true,
     .bond_orders = true,
     .formal_charges = true,
     .movie = true,
     .extensions = "smi",
     .open_label = "Smiles       (*.smi)",
     .open_pattern = "*.smi",
     .save_label = "Smiles         (*.smi)",
     .save_pattern = "*.smi",
     .record_start = smiles_start},
    // Bond orders as repeated CONECT partners, charges in columns 79-80.
    {.fmt = FMT_PDB,
     .read = read_pdb,
     .write = write_pdb,
     .several = true,
     .bond_orders = true,
     .formal_charges = true,
     .movie = true,
     .extensions = "pdb;ent",
     .open_label = "PDB          (*.pdb)",
     .open_pattern = "*.pdb",
     .save_label = "PDB            (*.pdb)",
     .save_pattern = "*.pdb",
     .record_start = pdb_start},
    // A QFX card gives each atom one partner of a multiple bond: a sulfonate's
    // second S=O comes back single.
    {.fmt = FMT_QFX,
     .read = MMP22MOD,
     .write = [] { return MOD2MMP2(1); },
     .several = true,
     .movie = true,
     .extensions = "qfx",
     .open_label = "QFX          (*.qfx)",
     .open_pattern = "*.qfx",
     .save_label = "QFX            (*.qfx)",
     .save_pattern = "*.qfx",
     .record_start = qfx_start},
    // The MM2 and MM3 cards give the connections and the program's types, no orders.
    {.fmt = FMT_MM2,
     .read = nullptr,
     .write = write_mm2,
     .several = false,
     .save_label = "MM2            (*.mm2)",
     .save_pattern = "*.mm2"},
    {.fmt = FMT_MM3,
     .read = [](int, int merge) { return mm3_read(merge); },
     .write = MOD2MM3,
     .several = false,
     .extensions = "mm3",
     .open_label = "MM3          (*.mm3)",
     .open_pattern = "*.mm3",
     .save_label = "MM3            (*.mm3)",
     .save_pattern = "*.mm3"},
    {.fmt = FMT_MACROMODEL,
     .read = read_macromodel,
     .write = write_macromodel,
     .several = true,
     .bond_orders = true,
     .extensions = "mod",
     .open_label = "Macromodel   (*.mod)",
     .open_pattern = "*.mod",
     .save_label = "Macromodel     (*.mod)",
     .save_pattern = "*.mod",
     .record_start = macromodel_start},
    {.fmt = FMT_ALCHEMY,
     .read =
         [](int, int merge) {
             // The table's reader signature has no place for a status, so what the reader stores
             // here is dropped and only its return value reaches the caller. The unnamed first
             // parameter is the record number, which is ignored because the file holds one
             // structure.
             int status = 0;
             return read_alchemy(merge, &status);
         },
     .write = write_alchemy,
     .several = false,
     .bond_orders = true,
     .extensions = "alc",
     .open_label = "Alchemy      (*.alc)",
     .open_pattern = "*.alc",
     .save_label = "Alchemy        (*.alc)",
     .save_pattern = "*.alc"},
    {.fmt = FMT_SYBYL,
     .read =
         [](int, int merge) {
             // As in the Alchemy row, this variable only satisfies the reader's signature and its
             // value is not passed on.
             int status = 0;
             return read_sybyl(merge, &status);
         },
     .write = write_sybyl,
     .several = false,
     .bond_orders = true,
     .open_label = "Sybyl Mol    (*.mol)",
     .open_pattern = "*.mol",
     .save_label = "Sybyl          (*.mol)",
     .save_pattern = "*.mol"},
    {.fmt = FMT_XYZ,
     .read = [](int, int merge) { return read_xyz(merge); },
     .write = nullptr,
     .several = false,
     .open_label = "XYZ          (*.xyz)",
     .open_pattern = "*.xyz"},
    // Chem-3D connection tables have no orders; the types imply them.
    {.fmt = FMT_CHEM3D,
     .read = [](int, int merge) { return read_chem3d(1, merge); },
     .write = write_chem3d,
     .several = false,
     .extensions = "cc2",
     .open_label = "Chem-3D      (*.cc2)",
     .open_pattern = "*.cc2",
     .save_label = "Chem-3D        (*.cc2)",
     .save_pattern = "*.cc2"},
    {.fmt = FMT_CSD,
     .read = read_csd,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "CambStrData  (*.dat)",
     .open_pattern = "*.dat",
     .record_start = csd_start},
    {.fmt = FMT_TINKER,
     .read = [](int, int merge) { return read_tinker(1, merge); },
     .write = write_tinker,
     .several = false,
     .open_label = "Tinker       (*.xyz)",
     .open_pattern = "*.xyz",
     .save_label = "Tinker         (*.xyz)",
     .save_pattern = "*.xyz"},
    {.fmt = FMT_MOL2,
     .read = read_mol2,
     .write = write_mol2,
     .several = true,
     .bond_orders = true,
     .formal_charges = true,
     .movie = true,
     .extensions = "mol2",
     .open_label = "Sybyl Mol2   (*.mol2)",
     .open_pattern = "*.mol2",
     .save_label = "Sybyl Mol2     (*.mol2)",
     .save_pattern = "*.mol2",
     .record_start = mol2_start},
    {.fmt = FMT_TURBOMOLE,
     .read = read_turbomole,
     .write = write_turbomole,
     .several = true,
     .movie = true,
     .open_label = "TurboMole    (coord*)",
     .open_pattern = "coord*",
     .save_label = "TurboMole      (coord*.)",
     .save_pattern = "coord*.",
     .record_start = turbomole_start},
    {.fmt = FMT_CML,
     .read = read_cml,
     .write = write_cml,
     .several = true,
     .bond_orders = true,
     .formal_charges = true,
     .extensions = "xml;cml",
     .open_label = "CML          (*.xml;*.cml)",
     .open_pattern = "*.xml;*.cml",
     .save_label = "CML            (*.cml)",
     .save_pattern = "*.cml",
     .record_start = molecule_tag_start},
    {.fmt = FMT_SCHAKAL,
     .read = read_schakal,
     .write = write_schakal,
     .several = false,
     .open_label = "Schakal      (*.dat)",
     .open_pattern = "*.dat",
     .save_label = "Schakal        (*.dat)",
     .save_pattern = "*.dat"},
    {.fmt = FMT_C3XML,
     .read = read_c3xml,
     .write = nullptr,
     .several = true,
     .bond_orders = true,
     .extensions = "c3xml",
     .open_label = "C3XML          (*.c3xml)",
     .open_pattern = "*.c3xml",
     .record_start = molecule_tag_start},
    {.fmt = FMT_LAMMPS,
     .read = read_lammp,
     .write = write_lammps,
     .several = true,
     .changes_structure = true,
     .movie = true,
     .save_label = "LAMMPS Data    (*.in)",
     .save_pattern = "*.in",
     .record_start = lammps_start},
    // Quantum-chemistry files read back (their input writers go through the set-up dialogs).
    {.fmt = FMT_MOPAC_INP,
     .read = read_mopac_input,
     .write = nullptr,
     .several = true,
     .extensions = "inp",
     .open_label = "Mopac/Ampac Inp  (*.inp)",
     .open_pattern = "*.inp",
     .save_label = "Mopac Input    (*.inp)",
     .save_pattern = "*.inp",
     .record_start = mopac_inp_start},
    {.fmt = FMT_MOPAC_ARC,
     .read = read_mopac_arc,
     .write = nullptr,
     .several = true,
     .movie = true,
     .extensions = "arc",
     .open_label = "Mopac/Ampac Arc  (*.arc)",
     .open_pattern = "*.arc",
     .record_start = mopac_arc_start},
    {.fmt = FMT_MOPAC_AUX, .read = read_mopac_aux, .write = nullptr, .several = false, .extensions = "aux"},
    {.fmt = FMT_MOPAC_OUT,
     .read = read_mopac_out,
     .write = nullptr,
     .several = false,
     .open_label = "Mopac Output     (*.out)",
     .open_pattern = "*.out"},
    {.fmt = FMT_GAUSS_INP,
     .read = read_gjf,
     .write = nullptr,
     .several = false,
     .extensions = "gjf;com",
     .open_label = "Gaussian Input   (*.gjf)",
     .open_pattern = "*.gjf",
     .save_label = "Gaussian Input (*.gjf)",
     .save_pattern = "*.gjf"},
    {.fmt = FMT_GAUSS_OUT,
     .read = read_gaussian,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "Gaussian Output(*.log; *.out)",
     .open_pattern = "*.log; *.out",
     .record_start = gaussian_start},
    {.fmt = FMT_GAUSS_IRC, .read = read_gaussian_irc, .write = nullptr, .several = true, .movie = true,
     .record_start = gaussian_start},
    {.fmt = FMT_GAUSS_FCHK,
     .read = read_fchk,
     .write = nullptr,
     .several = false,
     .open_label = "Gaussian ChkPt (*.FChk; *.fch)",
     .open_pattern = "*.FChk; *.fch"},
    {.fmt = FMT_GAUSS_FCHK_IRC, .read = read_fchk_irc, .write = nullptr, .several = true, .movie = true},
    {.fmt = FMT_GAMESS_OUT,
     .read = read_gamess,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "Gamess       (*.out)",
     .open_pattern = "*.out",
     .record_start = gamess_start},
    {.fmt = FMT_HONDO,
     .read = read_hondo,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "Hondo        (*.out)",
     .open_pattern = "*.out",
     .save_label = "Hondo          (*.hnd)",
     .save_pattern = "*.hnd",
     .record_start = hondo_start},
    {.fmt = FMT_ADF,
     .read = read_adf,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "Adf          (*.out)",
     .open_pattern = "*.out",
     .save_label = "Adf            (*.in)",
     .save_pattern = "*.in",
     .record_start = adf_start},
    {.fmt = FMT_PQS,
     .read = read_pqs,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "PQS          (*.out)",
     .open_pattern = "*.out",
     .save_label = "PQS            (*.inp)",
     .save_pattern = "*.inp",
     .record_start = pqs_start},
    {.fmt = FMT_QCHEM,
     .read = read_qchem,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "Q-Chem       (*.out)",
     .open_pattern = "*.out",
     .save_label = "Q-Chem         (*.in)",
     .save_pattern = "*.in",
     .record_start = qchem_start},
    {.fmt = FMT_JAGUAR_INP,
     .read = read_jaguar_input,
     .write = nullptr,
     .several = false,
     .extensions = "in",
     .open_label = "Jaguar Input (*.in)",
     .open_pattern = "*.in",
     .save_label = "Jaguar Input   (*.in)",
     .save_pattern = "*.in"},
    {.fmt = FMT_JAGUAR_LOG,
     .read = read_jaguar_log,
     .write = nullptr,
     .several = false,
     .open_label = "Jaguar Log   (*.log)",
     .open_pattern = "*.log"},
    {.fmt = FMT_JAGUAR6,
     .read = read_jaguar6,
     .write = nullptr,
     .several = true,
     .movie = true,
     .open_label = "Jaguar v6    (*.out)",
     .open_pattern = "*.out",
     .record_start = jaguar6_start},
    // Written through their set-up dialogs only.
    {.fmt = FMT_GAMESS_INP,
     .read = nullptr,
     .write = nullptr,
     .several = false,
     .save_label = "Gamess Input   (*.)",
     .save_pattern = "*."},
    {.fmt = FMT_EHT,
     .read = nullptr,
     .write = nullptr,
     .several = false,
     .save_label = "Extended Huckel  (*.dat)",
     .save_pattern = "*.dat"},
};

} // namespace

// Returns the first row with this code, so a second row with the same code would never be reached.
// The pointer refers to the constant table itself: it stays valid for the whole run and the caller
// must not free it.
const FormatEntry *format_entry(int fmt) {
    // The loop variable has to be a reference; with a copy, the returned address would point to a
    // local that is gone after the return.
    for (const FormatEntry &e : FORMATS)
        if (e.fmt == fmt)
            return &e;
    return nullptr;
}

// Having a row is enough: the Gamess input and extended Huckel rows count as known although both
// their reader and writer are null.
bool format_known(int fmt) { return format_entry(fmt) != nullptr; }

// Finds the one format that claims an extension, given without its dot and in any letter case. It
// returns 0 for a null, empty or unclaimed extension and for one claimed by two formats. Rows
// whose ending is shared leave their extensions out, so "mol", "xyz", "out" and "dat" all give 0
// and the caller has to settle the format in another way.
int format_for_extension(const char *ext) {
    if (ext == nullptr || *ext == '\0')
        return 0;
    const size_t n = std::strlen(ext);
    int found = 0;
    for (const FormatEntry &e : FORMATS) {
        // Walks the list item by item without copying it; a row with no list is skipped at once.
        // For "sd" against "sdf;sd", the first item has length 3 and fails, then p moves past the
        // semicolon and the second item matches.
        for (const char *p = e.extensions; p != nullptr && *p != '\0';) {
            const char *end = std::strchr(p, ';');
            const size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
            // Lengths are compared first, so that "sd" cannot match the start of "sdf" and the
            // character comparison stays within both strings.
            if (len == n && strncasecmp_ascii(p, ext, n)) {
                // A second format with the same extension makes the answer ambiguous, and 0 is
                // returned instead of letting table order decide. Because 0 also stands for
                // nothing found yet, no row with an extension list may use 0 as its format code.
                if (found != 0 && found != e.fmt)
                    return 0;
                found = e.fmt;
            }
            // After the last item p lands on the terminator, which ends the loop.
            p = end != nullptr ? end + 1 : p + len;
        }
    }
    return found;
}

// False both for a code without a row and for a row without a reader, such as MM2, which can only
// be written.
bool format_readable(int fmt) {
    const FormatEntry *e = format_entry(fmt);
    return e != nullptr && e->read != nullptr;
}

// A save label does not imply a writer: the Mopac and Gaussian input rows have labels and patterns
// for saving but a null writer, so ask here before calling write.
bool format_writable(int fmt) {
    const FormatEntry *e = format_entry(fmt);
    return e != nullptr && e->write != nullptr;
}

// Reads record n of the current input file through the row's reader and returns what that reader
// returns. An unknown or write-only format gives 0 with no message from here. Rows for
// single-structure files may ignore n, so a successful return does not prove that a record n
// exists.
int read_format_record(int fmt, int n, int merge) {
    const FormatEntry *e = format_entry(fmt);
    if (e == nullptr || e->read == nullptr)
        return 0;
    // Every message of the read names the file, whichever command reads
    // it (File > Open, the movie player, the multi-structure tools).
    char path[2 * FILE_NAME_CHARS + 2];
    // The path comes from the global indir and inname, so both must be set before the call. The
    // buffer has room for two parts of FILE_NAME_CHARS characters and two characters more.
    join_path(indir, inname, path, sizeof path);
    // This has to be a named local: a temporary would be destroyed at the end of its own
    // statement, before the reader runs. As it is, it lives until the reader has returned, and
    // path, declared earlier, outlives it.
    const MessageFile named(path);
    return e->read(n, merge);
}
