// Alchemy, Schakal, XYZ and TurboMole files. Each reader parses and checks the
// whole structure before it makes an atom; formats without bonds get theirs
// from perceive_bonds over the new atoms only.
#include "formats/coordfiles.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "build/perceive.h"
#include "formats/convent.h"
#include "formats/record.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {

// Upper limit for the atom count an Alchemy or XYZ header may claim, and for the atoms collected
// from a TurboMole block, which has no count of its own. The Alchemy reader also derives its bond
// limit from it.
constexpr int MAX_FILE_ATOMS = 20000;
const char* const LONG_LINE = "A line is longer than 1000 characters";

// "cl" or "CL" -> "Cl"; an atomic number -> its symbol; "" when no element.
std::string element_of(const std::string& word)
{
    // Atomic numbers start at 1 and element_symbol at index 0, so the word "6" asks for index 5.
    int z = 0;
    if (parse_int(word, 1, NELEMENTS, &z))
        return element_symbol(z - 1);
    if (word.empty() || word.size() > 2 || !std::isalpha(static_cast<unsigned char>(word[0])))
        return "";
    std::string s(1, static_cast<char>(std::toupper(static_cast<unsigned char>(word[0]))));
    if (word.size() == 2)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
    // The respelled word still has to be in the element table; "Du", for instance, has the right
    // shape but only passes if the table knows it.
    return element_number(s.c_str()) > 0 ? s : "";
}

// Without the test, an atom with atnum 0 would ask element_symbol for index -1.
const char* written_symbol(int i) { return atoms[i].atnum > 0 ? element_symbol(atoms[i].atnum - 1) : "Du"; }

// Returns 0 so that a reader can report and leave in one statement. When the source met an
// overlong line, that message replaces the caller's, so the user sees the cause instead of a
// consequence such as "the file ends".
int refuse(const char* caption, const LineSource& src, const char* what)
{
    report_refused(caption, {src.overlong() ? LONG_LINE : what, src.lineno()});
    return 0;
}

// ---- Alchemy ------------------------------------------------------------------

constexpr const char* ALCHEMY_NAMES[61] = {
    "",    "C3 ", "C2 ", "C2 ", "C1 ", "H  ", "O3 ", "O2 ", "N3 ", "N3 ", "N1 ", "F  ", "Cl ", "Br ", "I  ", "S1 ",
    "S1 ", "S1 ", "S1 ", "Si ", ":  ", "H  ", "C  ", "H  ", "H  ", "P  ", "B  ", "B  ", "H  ", "C2 ", "C2 ", "Ge ",
    "Sn ", "Pb ", "Se ", "Te ", "D  ", "N2 ", "S  ", "Se ", "CAR", "N4 ", "O2 ", "B3 ", "M1 ", "H  ", "O3 ", "P3 ",
    "C2 ", "C2 ", "C2 ", "C3 ", "C3 ", "O2 ", "I  ", "N3 ", "M2 ", "M3 ", "Z1 ", "Z2 ", "Du "};

const char* const ALCHEMY_CAPTION = "Error reading file";

// QFX type of an Alchemy type name; 0 when it names nothing known.
int alchemy_type(const std::string& name, std::string* symbol)
{
    // The table names are padded to three characters, so the name is padded or cut the same way:
    // "C3" becomes "C3 " and matches entry 1.
    char padded[4] = "   ";
    for (size_t k = 0; k < 3 && k < name.size(); ++k)
        padded[k] = name[k];
    // Several types share a name and the lowest index wins: "C2" gives 2 although entries 3, 29,
    // 30 and 48 to 50 read the same. The comparison is case-sensitive, so "CL" does not match "Cl
    // " here and goes on to the two-letter list below.
    for (int t = 1; t <= 60; ++t)
        if (std::strncmp(ALCHEMY_NAMES[t], padded, 3) == 0) {
            // The element goes with the type, so that a type the loaded
            // parameter file lacks still makes the right atom.
            const char* n = ALCHEMY_NAMES[t];
            // A small second letter belongs to the element symbol, a digit does not: "Cl " gives
            // Cl, "C3 " gives C. Names such as "M1 " may leave the symbol empty, which the caller
            // accepts because the type is not 0.
            std::string e(1, n[0]);
            if (std::islower(static_cast<unsigned char>(n[1])))
                e += n[1];
            *symbol = n[0] == 'C' && n[1] == 'A' ? "C" : element_of(e);
            return t;
        }
    // Two-letter elements that the first-letter rule would take for C, N, S...
    static const char* const two[] = {"CL", "BR", "SI", "SE", "SN", "NA", "LI", "MG", "ZN", "FE", "CU", "MN",
                                      "NI", "AL", "SB", "TE", "GE", "PB", "AS", "HG", "CO", "CA", "CR", "CD"};
    // The first two letters are compared without regard to case, and a third character must not be
    // a letter: "CL1" is chlorine, while a longer word that merely begins with CL is not caught
    // here.
    std::string up;
    for (char c : name.substr(0, 2))
        up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* t : two)
        if (up == t && (name.size() == 2 || !std::isalpha(static_cast<unsigned char>(name[2])))) {
            *symbol = element_of(up);
            // Type 0 together with a symbol means that the element is known but no QFX type; the
            // caller refuses only when both are missing.
            return 0;
        }
    // An element symbol as written ("Ne", "Ce"): capital and small letter.
    if (name.size() == 2 && std::isupper(static_cast<unsigned char>(name[0])) &&
        std::islower(static_cast<unsigned char>(name[1])) && !element_of(name).empty()) {
        *symbol = element_of(name);
        return 0;
    }
    // Last resort, the first letter alone. "S3", the name write_alchemy gives sulphur, is not in
    // the table and gets symbol S and type 15 this way.
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(name.empty() ? ' ' : name[0])));
    *symbol = element_of(std::string(1, first));
    switch (first) {
    case 'C': return 1;
    case 'N': return 8;
    case 'H': return 5;
    case 'O': return 6;
    case 'S': return 15;
    case 'P': return 25;
    default: break;
    }
    *symbol = element_of(name.substr(0, 1));
    return 0;
}

} // namespace

// The counts in the header drive the atom loop and then the bond loop. The atom table is touched
// only by commit_record and the flag loop after it, so a refusal at an earlier step leaves the
// present structure alone.
int read_alchemy(int merge, int* status)
{
    if (status != nullptr)
        *status = 0;
    FilePtr f = open_input_file(ALCHEMY_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    const char* const bad_count = "Error reading number of atoms. File will not be read. Please check file type";
    if (!src.next())
        return refuse(ALCHEMY_CAPTION, src, bad_count);
    int na = 0, nb = 0;
    // This local hides the global structure title; the text from the file travels in rec and does
    // not overwrite the global while parsing is still going on.
    char title[101] = "";
    {
        int nc = 0;
        char t[101] = "";
        // The three counts are required and the title is optional: a header that ends after
        // CHARGES gives 3 and passes with an empty title. The width 100 matches the 101-byte
        // buffer.
        const int got = std::sscanf(src.text(), "%d ATOMS, %d BONDS, %d CHARGES, %100[^\n]", &na, &nb, &nc, t);
        if (got < 3 || na < 1 || na > MAX_FILE_ATOMS || nb < 0 || nb > MAXIAT * MAX_FILE_ATOMS)
            return refuse(ALCHEMY_CAPTION, src, bad_count);
        std::snprintf(title, sizeof title, "%s", t);
    }
    Record rec;
    rec.title = title;
    // write_alchemy pads the title to 20 characters, so the trailing blanks are cut here.
    while (!rec.title.empty() && rec.title.back() == ' ')
        rec.title.pop_back();
    // A merge read adds to a structure that already has a title, so the file's title is not marked
    // for use then.
    rec.has_title = merge == 0;
    for (int i = 0; i < na; ++i) {
        if (!src.next())
            return refuse(ALCHEMY_CAPTION, src, "The file ends inside the atom lines");
        std::vector<std::string> w = split_words(src.text());
        RecAtom a;
        int id = 0;
        // Atom i must carry the number i + 1, because the bond lines refer to atoms by these
        // numbers. With a lost or doubled line the numbering jumps, and the file is refused
        // instead of bonding the wrong atoms. The charge in the sixth column is optional.
        if (w.size() < 5 || !parse_int(w[0], i + 1, i + 1, &id) || !parse_real(w[2], &a.x) || !parse_real(w[3], &a.y) ||
            !parse_real(w[4], &a.z) || (w.size() >= 6 && !parse_real(w[5], &a.charge)))
            return refuse(ALCHEMY_CAPTION, src, "An atom line could not be read");
        a.type = alchemy_type(w[1], &a.symbol);
        if (a.type == 20)
            a.symbol.clear();   // a lone pair
        // A type with no element, such as a lone pair or a dummy atom, passes; a name that yields
        // neither type nor element does not.
        if (a.type == 0 && a.symbol.empty())
            return refuse(ALCHEMY_CAPTION, src, "Input atom does not have valid atomic symbol or atom type");
        rec.atoms.push_back(a);
    }
    // Runs parallel to rec.bonds, one flag for each bond at the same index, so both must be
    // extended together.
    std::vector<bool> aromatic;
    for (int i = 0; i < nb; ++i) {
        if (!src.next())
            return refuse(ALCHEMY_CAPTION, src, "The file ends inside the bond lines");
        std::vector<std::string> w = split_words(src.text());
        int id = 0;
        RecBond b;
        // The bond's own number only has to be an integer and is not used further. The two atom
        // numbers must lie in 1..na.
        if (w.size() < 3 || !parse_int(w[0], -1000000000, 1000000000, &id) || !parse_int(w[1], 1, na, &b.a) ||
            !parse_int(w[2], 1, na, &b.b))
            return refuse(ALCHEMY_CAPTION, src, "A bond line could not be read");
        // A bond line without a type word counts as a single bond.
        const std::string word = w.size() > 3 ? w[3] : "SINGLE";
        if (word != "SINGLE" && word != "DOUBLE" && word != "TRIPLE" && word != "AROMATIC" && word != "AMIDE") {
            const std::string msg = "A bond line gives the unknown bond type \"" + word.substr(0, 20) + "\"";
            return refuse(ALCHEMY_CAPTION, src, msg.c_str());
        }
        // AROMATIC and AMIDE bonds enter with order 1; the aromatic ones are also flagged below
        // for kekulize.
        b.order = word == "DOUBLE" ? 2 : word == "TRIPLE" ? 3 : 1;
        rec.bonds.push_back(b);
        aromatic.push_back(word == "AROMATIC");
    }
    if (src.overlong())
        return refuse(ALCHEMY_CAPTION, src, LONG_LINE);
    // Aromatic bonds need definite orders before check_record looks at the record, so this step
    // must come first.
    kekulize(rec, aromatic);
    ReadFault fault;
    if (!check_record(rec, &fault)) {
        report_refused(ALCHEMY_CAPTION, fault);
        return 0;
    }
    f.reset();
    const int first = commit_record(rec, merge);
    // Only the atoms from first onward are new, so in a merge read the older dummy atoms keep
    // their flags.
    for (int i = first; i <= natom; ++i)
        if (atoms[i].type_qfx == 60)
            atoms[i].flags |= AP_FG;
    return 1;
}

int write_alchemy()
{
    std::vector<int> number;
    // The kept atoms are numbered 1, 2, 3 and so on without gaps, which is what read_alchemy
    // demands of the atom lines.
    const int nwritten = writer_atom_numbers(number, false);
    int nb = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            // Both atoms of a bond list each other, so j > i counts it once. This condition must
            // stay the exact opposite of the skip test in the bond loop below, or the header would
            // announce a different number of bond lines than follows.
            nb += number[i] != 0 && j > i && j <= natom && number[j] != 0 && atoms[i].bo[k] != 9;
        }
    // The columns are printed with %9.4f: 1234.5678 just fills one, 12345.6789 needs ten
    // characters and would shift the rest of the line. The check comes before the output file is
    // opened.
    if (!coordinates_fit(number, 9, 4)) {
        show_error("A coordinate is too large for an Alchemy file. The file was not written.", ALCHEMY_CAPTION);
        return 0;
    }
    SaveFile f = open_new_output_file(ALCHEMY_CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    char name[21];
    // The title shares the header line with the counts, so it is cut to 20 characters and at the
    // first line end.
    std::snprintf(name, sizeof name, "%.20s", title);
    if (char* lf = std::strpbrk(name, "\r\n"))
        *lf = '\0';
    std::fprintf(out, " %4d ATOMS, %5d BONDS,     0 CHARGES, %-20s\n", nwritten, nb, name);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        // The type name is a narrowing: types 2, 3, 29 and 30 are all written as C2 and come back
        // as type 2. Types outside the table are written by element symbol, which alchemy_type
        // also understands.
        const int t = atoms[i].type_qfx;
        char tname[4];
        if (t >= 15 && t <= 18)
            // Sulphur as Alchemy programs name it; read back as QFX type 15.
            std::snprintf(tname, sizeof tname, "%s", "S3");
        else if (t >= 1 && t <= 60 && t != 20)
            std::snprintf(tname, sizeof tname, "%.3s", ALCHEMY_NAMES[t]);
        else
            std::snprintf(tname, sizeof tname, "%s", written_symbol(i));
        // The charge column is a constant zero, in keeping with the 0 CHARGES in the header.
        std::fprintf(out, " %4d %-3s  %9.4f%9.4f%9.4f        0.0000\n", number[i], tname, atoms[i].x, atoms[i].y,
                     atoms[i].z);
    }
    int b = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (number[i] == 0 || j <= i || j > natom || number[j] == 0 || atoms[i].bo[k] == 9)
                continue;
            const int o = atoms[i].bo[k];
            // Order 1 is tested first, so a single bond stays SINGLE even at an atom of type 40.
            // For higher orders the type of atom i, the one with the lower index, is looked at
            // before the order.
            const char* word = o == 1                       ? "SINGLE  "
                               : atoms[i].type_qfx == 40 ? "AROMATIC"
                               : o == 2                     ? "DOUBLE  "
                                                            : "TRIPLE  ";
            std::fprintf(out, " %4d %5d %5d  %8s\n", ++b, number[i], number[j], word);
        }
    // Success is decided by commit(), so a save that fails at this last step returns 0.
    return f.commit() ? 1 : 0;
}

// ---- Schakal -----------------------------------------------------------------

namespace {
const char* const SCHAKAL_CAPTION = "Schakal File";
}

namespace {

// A keyword line of a Schakal file: its first word a keyword (letters
// only), and not an atom line whose keyword was lost (a label and three
// numbers after an unknown word).
bool schakal_keyword(const std::vector<std::string>& w)
{
    // Looks at w[0] without a test, so the caller must rule out an empty line first, as
    // read_schakal does.
    for (char c : w[0])
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return false;
    std::string key;
    for (char c : w[0])
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    double v = 0;
    if (key != "ATOM" && w.size() >= 5 && parse_real(w[2], &v) && parse_real(w[3], &v) && parse_real(w[4], &v))
        return false;
    return true;
}

} // namespace

int read_schakal(int, int merge)
{
    FilePtr f = open_input_file(SCHAKAL_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    Record rec;
    // What the last lines were decides, after the loop, whether a file without END may have been
    // cut: end is set by the END line, atom_last by the latest keyword line.
    bool end = false, atom_last = false;
    // The atom lines stand together: a blank line, or one that is no
    // keyword line (a row broken off, a keyword lost from an atom line),
    // with atom lines on both sides is a damaged atom line.
    int odd_line = 0;
    bool last_known = true;   // the last line's keyword is one of the format's
    while (src.next()) {
        std::vector<std::string> w = split_words(src.text());
        if (w.empty() || !schakal_keyword(w)) {
            // A blank last line is no broken keyword; any other line that lands here might be one.
            last_known = w.empty();
            // An atom line under another word than ATOM is damaged wherever it stands.
            if (!w.empty() && std::isalpha(static_cast<unsigned char>(w[0][0])))
                return refuse(SCHAKAL_CAPTION, src, "An atom line's ATOM keyword is damaged");
            // Before the first atom line a blank line is no missing atom.
            if (odd_line == 0 && !rec.atoms.empty())
                odd_line = src.lineno();
            continue;
        }
        std::string key;
        for (char c : w[0])
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        atom_last = key == "ATOM";
        last_known = key == "ATOM" || key == "TITLE" || key == "CELL";
        if (atom_last && odd_line != 0) {
            report_refused(SCHAKAL_CAPTION,
                           {"Among the atom lines a line is blank or damaged: an atom line is missing", odd_line});
            return 0;
        }
        if (!atom_last)
            odd_line = 0;   // a keyword line: what stood before it stands apart from the atoms
        // Reading stops here, so text after END is not looked at.
        if (key == "END") {
            end = true;
            break;
        }
        if (key == "TITLE") {
            // The title is taken from the raw line, not from the split words, so that runs of
            // blanks inside it survive. A later TITLE line replaces an earlier one.
            const char* p = std::strstr(src.text(), w[0].c_str()) + w[0].size();
            while (*p == ' ' || *p == '\t')
                ++p;
            rec.title = p;
            rec.has_title = merge == 0;
        } else if (key == "ATOM") {
            RecAtom a;
            if (w.size() < 5 || !parse_real(w[2], &a.x) || !parse_real(w[3], &a.y) || !parse_real(w[4], &a.z))
                return refuse(SCHAKAL_CAPTION, src, "An atom line could not be read");
            char label[16];
            std::snprintf(label, sizeof label, "%s", w[1].c_str());
            // Labels are a symbol plus a number: "CL12" is cut to "CL" and becomes "Cl", "C1"
            // becomes "C".
            norm_element(label);
            a.symbol = element_of(label);
            if (a.symbol.empty())
                return refuse(SCHAKAL_CAPTION, src, "An atom label names no element");
            rec.atoms.push_back(a);
        }
    }
    if (src.overlong())
        return refuse(SCHAKAL_CAPTION, src, LONG_LINE);
    if (rec.atoms.empty())
        return refuse(SCHAKAL_CAPTION, src, "The file holds no atoms");
    // Without END, an atom line that the file ends inside may have lost
    // digits of its last number.
    if (!end && (atom_last || !last_known) && last_line_cut(f.get()))
        return refuse(SCHAKAL_CAPTION, src, "The file ends inside an atom line, without END: it is cut short");
    // last_line_cut above still needs the open file, so it is closed only now.
    f.reset();
    return finish_without_bonds(rec, merge, SCHAKAL_CAPTION);
}

int write_schakal()
{
    std::vector<int> number;
    writer_atom_numbers(number, false);
    // Three %12.7f fields follow one another without a separator: 1234.1234567 takes the whole
    // width, and a longer number would shift the ones after it.
    if (!coordinates_fit(number, 12, 7)) {
        show_error("A coordinate is too large for a Schakal file. The file was not written.", SCHAKAL_CAPTION);
        return 0;
    }
    SaveFile f = open_output_file(SCHAKAL_CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    // A line end inside the title would start a new line in the file that the reader takes for a
    // keyword or damage, so the text stops there.
    char name[101];
    std::snprintf(name, sizeof name, "%s", title);
    if (char* lf = std::strpbrk(name, "\r\n"))
        *lf = '\0';
    std::fprintf(out, "TITLE  %s\nCELL \n", name);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        char label[16];
        // The symbol comes first and the file number after it ("Cl12"), because read_schakal gets
        // the element by cutting the label at its first digit.
        std::snprintf(label, sizeof label, "%s%d", written_symbol(i), number[i]);
        std::fprintf(out, "ATOM  %-5s %12.7f%12.7f%12.7f\n", label, atoms[i].x, atoms[i].y, atoms[i].z);
    }
    // With END present read_schakal does not have to judge whether the last atom line is complete.
    std::fprintf(out, "END \n");
    return f.commit() ? 1 : 0;
}

// ---- XYZ -----------------------------------------------------------------------

namespace {
const char* const XYZ_CAPTION = "XYZ File";
}

int read_xyz(int merge)
{
    FilePtr f = open_input_file(XYZ_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    if (!src.next())
        return refuse(XYZ_CAPTION, src, "The file is empty");
    std::vector<std::string> w = split_words(src.text());
    int na = 0;
    // Zero is let through here so that it gets its own message below; words after the count are
    // ignored.
    if (w.empty() || !parse_int(w[0], 0, MAX_FILE_ATOMS, &na))
        return refuse(XYZ_CAPTION, src, "The first line holds no atom count");
    if (na == 0)
        return refuse(XYZ_CAPTION, src, "The file holds no atoms");
    if (!src.next())
        return refuse(XYZ_CAPTION, src, "The file ends before the title line");
    Record rec;
    // The second line is the title whatever it holds, even when it is blank, so it is taken whole
    // and not split.
    rec.title = src.text();
    rec.has_title = merge == 0;
    for (int i = 0; i < na; ++i) {
        if (!src.next())
            return refuse(XYZ_CAPTION, src, "The file holds fewer atom lines than its count");
        w = split_words(src.text());
        RecAtom a;
        // Needs a name and three numbers; further columns are ignored. A blank line among the
        // counted ones has too few words and is refused.
        if (w.size() < 4 || !parse_real(w[1], &a.x) || !parse_real(w[2], &a.y) || !parse_real(w[3], &a.z))
            return refuse(XYZ_CAPTION, src, "An atom line could not be read");
        // The first word may be a symbol or an atomic number: both "C" and "6" give carbon.
        a.symbol = element_of(w[0]);
        if (a.symbol.empty())
            return refuse(XYZ_CAPTION, src, "An atom line names no element");
        rec.atoms.push_back(a);
    }
    // After the atoms: the end, blank lines, or the count line of a next
    // frame. Another atom line means the count is wrong: refused rather
    // than read without the atoms past the count.
    bool more_frames = false;
    while (src.next()) {
        w = split_words(src.text());
        if (w.empty())
            continue;
        int count = 0;
        double x = 0;
        // A single integer on its own line is taken as the count of a next frame; the scan stops
        // there, since only the first frame is read.
        if (w.size() == 1 && parse_int(w[0], 1, MAX_FILE_ATOMS, &count)) {
            more_frames = true;
            break;
        }
        if (w.size() >= 4 && !element_of(w[0]).empty() && parse_real(w[1], &x)) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "The file holds more atom lines than its count (%d)", na);
            return refuse(XYZ_CAPTION, src, msg);
        }
        // Other text after the atoms is tolerated and ends the scan.
        break;
    }
    f.reset();
    const int made = finish_without_bonds(rec, merge, XYZ_CAPTION);
    // The notice appears only when the first frame was really read, and it does not change the
    // result.
    if (made && more_frames)
        show_error("The file holds more than one structure: the first was read.", XYZ_CAPTION);
    return made;
}

// ---- TurboMole ----------------------------------------------------------------

namespace {
const char* const TURBOMOLE_CAPTION = "TurboMole File";
}

// With n below 2 the block starts at the first $coord or cycle line, whichever comes first;
// otherwise at the n-th line that begins with "cycle". Both kinds of block then go through the
// same coordinate loop.
int read_turbomole(int n, int merge)
{
    FilePtr f = open_input_file(TURBOMOLE_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    int cycles = 0;
    bool found = false;
    // found is tested before next(), so the starting line is still the current one when the loop
    // ends; the choice of cycle or $coord below reads it again.
    while (!found && src.next()) {
        std::vector<std::string> w = split_words(src.text());
        if (w.empty())
            continue;
        if (w[0] == "cycle")
            ++cycles;
        // For n = 3 the first two cycle lines raise the counter to 2 and are passed over; the
        // third matches. The counter must be raised before this comparison.
        found = n < 2 ? (w[0] == "$coord" || w[0] == "cycle") : (w[0] == "cycle" && cycles == n);
    }
    if (!found) {
        if (n < 2)
            return refuse(TURBOMOLE_CAPTION, src, "The file holds no $coord block and no cycle");
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no cycle %d", n);
        return refuse(TURBOMOLE_CAPTION, src, msg);
    }
    // The block ends at the next "$" line ("$end") or, in a cycle of a
    // gradient file, at the first gradient line (three numbers); any other
    // line that is not an atom is damage, and a file that ends inside the
    // block is cut short: either is refused rather than read in part.
    const bool cycle = split_words(src.text())[0] == "cycle";
    Record rec;
    bool ended = false;
    while (src.next()) {
        std::vector<std::string> w = split_words(src.text());
        // Must come before the general "$" test, which would take a second $coord line for a
        // regular end of the block.
        if (!w.empty() && w[0] == "$coord")
            return refuse(TURBOMOLE_CAPTION, src, "A second $coord line inside the coordinate block");
        if (!w.empty() && w[0][0] == '$') {
            ended = true;
            break;
        }
        double x = 0;
        // Coordinate lines have four words, three numbers and an element, so three words mark the
        // first gradient line. In a $coord block such a line is no end and is refused below as
        // unreadable.
        if (cycle && w.size() == 3) {
            ended = true;
            break;
        }
        RecAtom a;
        if (w.size() != 4 || !parse_real(w[0], &x) || !parse_real(w[1], &a.y) || !parse_real(w[2], &a.z))
            return refuse(TURBOMOLE_CAPTION, src, "A coordinate line could not be read");
        // The file holds bohr and the atom table angstrom; write_turbomole divides by the same
        // constant.
        a.x = x * BOHR_ANGSTROM;
        a.y *= BOHR_ANGSTROM;
        a.z *= BOHR_ANGSTROM;
        a.symbol = element_of(w[3]);
        if (a.symbol.empty())
            return refuse(TURBOMOLE_CAPTION, src, "A coordinate line names no element");
        rec.atoms.push_back(a);
        // No count is announced, so the limit is tested while reading: atom 20001 ends it.
        if (rec.atoms.size() > MAX_FILE_ATOMS)
            return refuse(TURBOMOLE_CAPTION, src, "Too many atoms");
    }
    if (src.overlong())
        return refuse(TURBOMOLE_CAPTION, src, LONG_LINE);
    if (rec.atoms.empty())
        return refuse(TURBOMOLE_CAPTION, src, "The coordinate block holds no atoms");
    if (!ended)
        return refuse(TURBOMOLE_CAPTION, src, "The file ends inside the coordinate block: it is cut short");
    // A file holds one $coord group: a second one is damage (a file pasted
    // into another), not a structure to leave unread.
    if (!cycle)
        while (src.next()) {
            // Skipped for a cycle block, where further blocks may follow in a gradient file.
            const std::vector<std::string> w = split_words(src.text());
            if (!w.empty() && w[0] == "$coord")
                return refuse(TURBOMOLE_CAPTION, src, "The file holds a second $coord group");
        }
    // The scan for a second group may have stopped at an overlong line, so the test is repeated
    // after it.
    if (src.overlong())
        return refuse(TURBOMOLE_CAPTION, src, LONG_LINE);
    f.reset();
    return finish_without_bonds(rec, merge, TURBOMOLE_CAPTION);
}

int write_turbomole()
{
    std::vector<int> number;
    writer_atom_numbers(number, false);
    // The factor makes the check apply to the values in bohr, as they are printed. The limit of 30
    // may exceed the 14 printed columns because blanks separate the fields and the reader splits
    // at blanks.
    if (!coordinates_fit(number, 30, 8, 1.0 / BOHR_ANGSTROM)) {
        show_error("A coordinate is too large for a TurboMole file. The file was not written.", TURBOMOLE_CAPTION);
        return 0;
    }
    SaveFile f = open_new_output_file(TURBOMOLE_CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    std::fprintf(out, "$coord\n");
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        // Symbols are written in small letters; element_of turns "cl" back into "Cl" on reading.
        std::string sym = written_symbol(i);
        for (char& c : sym)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::fprintf(out, " %14.8f  %14.8f  %14.8f  %2s\n", atoms[i].x / BOHR_ANGSTROM, atoms[i].y / BOHR_ANGSTROM,
                     atoms[i].z / BOHR_ANGSTROM, sym.c_str());
    }
    // read_turbomole refuses a $coord block that no "$" line closes, so this line is needed for
    // the file to read back.
    std::fprintf(out, "$end\n");
    return f.commit() ? 1 : 0;
}
