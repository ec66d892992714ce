// Tinker coordinate files and Chem-3D files. Both list each atom's neighbours
// by serial number; the readers look serials up (they need not run 1..N),
// check the whole file before making atoms, and give the bonds their orders
// from their lengths afterwards.
#include "formats/tinker.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typing.h"
#include "forcefield/params/params.h"
#include "formats/convent.h"
#include "formats/record.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {

constexpr int MAX_FILE_ATOMS = 20000;
const char* const TINKER_CAPTION = "File Read Error";
const char* const CHEM3D_CAPTION = "Chem-3D File";

// The symbol makeatom gets for an atom name: a type name of the loaded
// parameter file as it stands, else the element the name begins with.
std::string symbol_of_name(const std::string& name)
{
    for (int t = 1; t < MAXPRMTYPE; ++t)
        if (name == atomprm[t].symbol)
            return name;
    std::string letters;
    for (char c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || letters.size() == 2)
            break;
        letters += c;
    }
    auto known = [](const std::string& s) {
        if (s.empty())
            return std::string();
        std::string e(1, static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
        if (s.size() > 1)
            e += static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
        return element_number(e.c_str()) > 0 ? e : std::string();
    };
    // "Cl" and "CL" are chlorine; "CA" or "C=" fall back to the first letter.
    if (letters.size() == 2 && std::islower(static_cast<unsigned char>(letters[1])) && !known(letters).empty())
        return known(letters);
    if (letters.size() == 2 && (letters == "CL" || letters == "BR") )
        return known(letters);
    return known(letters.substr(0, 1));
}

// The element an atom of that symbol is made of: a type name of the loaded
// parameter file names its type's element, else the element symbol.
int element_of_symbol(const std::string& symbol)
{
    for (int t = 1; t < MAXPRMTYPE; ++t)
        if (symbol == atomprm[t].symbol)
            return atomprm[t].atnum;
    return element_number(symbol.c_str());
}

struct Parsed {
    Record rec;
    std::vector<int> serial;                 // per atom
    std::vector<std::vector<int>> nbr;       // neighbour serials per atom
};

// Bonds from the neighbour lists, each pair once; a serial that is not in
// the file is a fault.
bool link_by_serial(Parsed& p, ReadFault* fault)
{
    std::map<int, int> pos;
    for (size_t k = 0; k < p.serial.size(); ++k)
        if (!pos.emplace(p.serial[k], static_cast<int>(k) + 1).second) {
            fault->what = "Two atoms have the same serial number";
            return false;
        }
    for (size_t k = 0; k < p.nbr.size(); ++k)
        for (int m : p.nbr[k]) {
            auto it = pos.find(m);
            if (it == pos.end()) {
                fault->what = "A neighbour number names no atom of the file";
                return false;
            }
            const int a = static_cast<int>(k) + 1, b = it->second;
            if (a < b)
                p.rec.bonds.push_back({a, b, 1});
            else if (a == b) {
                fault->what = "An atom names itself as its neighbour";
                return false;
            } else {
                // Listed from the higher atom only: bond it as well.
                bool listed = false;
                for (int back : p.nbr[static_cast<size_t>(b - 1)])
                    listed = listed || back == p.serial[k];
                if (!listed)
                    p.rec.bonds.push_back({b, a, 1});
            }
        }
    return true;
}

int commit_connection_table(Parsed& p, int merge, const char* caption)
{
    ReadFault fault;
    if (!link_by_serial(p, &fault) || !check_record(p.rec, &fault)) {
        report_refused(caption, fault);
        return 0;
    }
    const int first = commit_record(p.rec, merge);
    assign_multiple_bonds(first, natom);
    return 1;
}

const char* written_symbol(int i) { return atoms[i].atnum > 0 ? element_symbol(atoms[i].atnum - 1) : "Du"; }

// Type of atom i in the column of force field code f.
// QFX, OPLS-UA and the codes without a column write the active types.
int type_in_column(int i, int f)
{
    const int* column = f == FF_QFX || f == FF_OPLSUA ? nullptr : ff_type_column(atoms[i], f);
    return column != nullptr ? *column : atoms[i].type;
}

int read_count_line(LineSource& src, const char* caption, int* n)
{
    std::vector<std::string> w;
    if (src.next())
        w = split_words(src.text());
    if (w.empty() || !parse_int(w[0], 1, MAX_FILE_ATOMS, n)) {
        report_refused(caption, {src.overlong() ? "A line is longer than 1000 characters"
                                                : "Error reading number of atoms. File will not be read. Please check file type",
                                 src.lineno()});
        return 0;
    }
    return 1;
}

} // namespace

int read_tinker(int, int merge)
{
    FilePtr f = open_input_file(TINKER_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    int na = 0;
    if (!read_count_line(src, TINKER_CAPTION, &na))
        return 0;
    Parsed p;
    auto refuse = [&](const char* what) {
        report_refused(TINKER_CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : what, src.lineno()});
        return 0;
    };
    for (int i = 0; i < na; ++i) {
        if (!src.next())
            return refuse("The file holds fewer atom lines than its count");
        std::vector<std::string> w = split_words(src.text());
        int s = 0;
        double box = 0;
        if (i == 0 && w.size() == 6 && !parse_int(w[0], 1, 1000000000, &s) && parse_real(w[0], &box)) {
            // The periodic box line of a Tinker file: passed over.
            --i;
            continue;
        }
        RecAtom a;
        int type = 0;
        if (w.size() < 6 || !parse_int(w[0], -1000000000, 1000000000, &s) || !parse_real(w[2], &a.x) ||
            !parse_real(w[3], &a.y) || !parse_real(w[4], &a.z) || !parse_int(w[5], -1000000000, 1000000000, &type))
            return refuse("An atom line could not be read");
        if (w.size() > 6 + MAXIAT)
            return refuse("An atom has more than 15 neighbours");
        std::vector<int> nb;
        for (size_t k = 6; k < w.size(); ++k) {
            int m = 0;
            if (!parse_int(w[k], -1000000000, 1000000000, &m))
                return refuse("A neighbour number could not be read");
            if (m != 0)
                nb.push_back(m);
        }
        a.symbol = symbol_of_name(w[1]);
        if (a.symbol.empty())
            return refuse("An atom name names no element or atom type");
        p.rec.atoms.push_back(a);
        p.serial.push_back(s);
        p.nbr.push_back(nb);
    }
    f.reset();
    return commit_connection_table(p, merge, TINKER_CAPTION);
}

int write_tinker()
{
    std::vector<int> number;
    const int nwritten = writer_atom_numbers(number, false);
    const int ff = ffchoice.fftyped;
    // Type names come from the loaded parameter file when it is the active
    // column's; the file is not reloaded, so saving changes nothing.
    const bool names = ff != FF_QFX && ffchoice.ffparm == ff;
    SaveFile f = open_output_file(TINKER_CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    char name[101];
    std::snprintf(name, sizeof name, "%s", title);
    if (char* lf = std::strpbrk(name, "\r\n"))
        *lf = '\0';
    std::fprintf(out, "%6d  %s\n", nwritten, name);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        if (ff == FF_QFX || ff == 0) {
            std::fprintf(out, "%6d  %3s%12.3f%12.3f%12.3f%9d", number[i], written_symbol(i), atoms[i].x, atoms[i].y,
                         atoms[i].z, atoms[i].type);
        } else {
            const int t = type_in_column(i, ff);
            const char* tn = (names && t > 0 && t < MAXPRMTYPE && atomprm[t].symbol[0] != '\0' && atomprm[t].symbol[0] != ' ')
                                 ? atomprm[t].symbol
                                 : written_symbol(i);
            std::fprintf(out, "%6d  %-3s%12.3f%12.3f%12.3f%9d", number[i], tn, atoms[i].x, atoms[i].y, atoms[i].z, t);
        }
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j != 0 && j <= natom && number[j] != 0 && atoms[i].bo[k] != 9)
                std::fprintf(out, "%6d", number[j]);
        }
        std::fprintf(out, "\n");
    }
    return f.commit() ? 1 : 0;
}

int read_chem3d(int, int merge)
{
    FilePtr f = open_input_file(CHEM3D_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    int na = 0;
    if (!read_count_line(src, CHEM3D_CAPTION, &na))
        return 0;
    auto refuse = [&](const char* what) {
        report_refused(CHEM3D_CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : what, src.lineno()});
        return 0;
    };
    Parsed p;
    p.rec.loaded_types = true;   // a type code is the loaded field's
    for (int i = 0; i < na; ++i) {
        if (!src.next())
            return refuse("The file holds fewer atom lines than its count");
        std::vector<std::string> w = split_words(src.text());
        RecAtom a;
        int s = 0, type = 0;
        if (w.size() < 6 || !parse_int(w[1], -1000000000, 1000000000, &s) || !parse_real(w[2], &a.x) ||
            !parse_real(w[3], &a.y) || !parse_real(w[4], &a.z) || !parse_int(w[5], -1000000000, 1000000000, &type))
            return refuse("An atom line could not be read");
        if (w.size() > 6 + MAXIAT)
            return refuse("An atom has more than 15 neighbours");
        std::vector<int> nb;
        for (size_t k = 6; k < w.size(); ++k) {
            int m = 0;
            if (!parse_int(w[k], -1000000000, 1000000000, &m))
                return refuse("A neighbour number could not be read");
            if (m != 0)
                nb.push_back(m);
        }
        a.symbol = symbol_of_name(w[0]);
        if (a.symbol.empty())
            return refuse("An atom name names no element or atom type");
        // The type code is filed in the loaded force field's column when it
        // is a type of the atom's element there. The symbol names the element:
        // a type of another element (or none the loaded file has) is passed
        // over, and the atom takes its element's type, as the other readers
        // give an atom named by its element.
        a.type = (type > 0 && type < MAXPRMTYPE && a.symbol == w[0] && atomprm[type].type == type &&
                  atomprm[type].atnum == element_of_symbol(a.symbol))
                     ? type
                     : 0;
        p.rec.atoms.push_back(a);
        p.serial.push_back(s);
        p.nbr.push_back(nb);
    }
    f.reset();
    return commit_connection_table(p, merge, CHEM3D_CAPTION);
}

int write_chem3d()
{
    std::vector<int> number;
    const int nwritten = writer_atom_numbers(number, false);
    // Neighbour numbers stand in five columns each.
    if (nwritten > 9999) {
        show_error("A Chem-3D file holds at most 9999 atoms. The file was not written.", CHEM3D_CAPTION);
        return 0;
    }
    if (!coordinates_fit(number, 12, 6)) {
        show_error("A coordinate is too large for a Chem-3D file. The file was not written.", CHEM3D_CAPTION);
        return 0;
    }
    SaveFile f = open_new_output_file(CHEM3D_CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    std::fprintf(out, " %-5d\n", nwritten);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        std::fprintf(out, "  %-4s%2d%12.6f%12.6f%12.6f%5d", written_symbol(i), number[i], atoms[i].x, atoms[i].y,
                     atoms[i].z, atoms[i].type);
        int j_count = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j != 0 && j <= natom && number[j] != 0 && atoms[i].bo[k] != 9) {
                std::fprintf(out, "%5d", number[j]);
                ++j_count;
            }
        }
        for (int k = j_count; k < 8 && j_count < 7; ++k)
            std::fprintf(out, "    0");
        std::fprintf(out, "\n");
    }
    return f.commit() ? 1 : 0;
}
