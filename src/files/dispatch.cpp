// The read and write dispatch: the one read of a structure file (replace or
// merge, one pass that counts and lists the structures, the Structure List,
// the reader from the format table, and the steps after every read: bond
// list, typing, colours, fit), the existing-file question before a write,
// and the structure counts and titles of multi-structure files.
#include "files/dispatch.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "build/placement.h"
#include "base/cleantitle.h"
#include "ui/filedialogs.h"
#include "base/fileio.h"
#include "base/fmtcodes.h"
#include "base/dialogfolder.h"
#include "files/changes.h"
#include "files/keepstructure.h"
#include "formats/format_table.h"
#include "formats/ircpath.h"
#include "formats/qm/qmdialogs.h"
#include "base/linereader.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "ui/redraw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "files/newstructure.h"
#include "graphics/display.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "base/status.h"
#include "ui/msgbox.h"
#include "ui/status.h"
#include "model/toolstate.h"

FileIO fileio = {};

int get_struct_index() { return fileio.istruct; }
void set_struct_index(int i) { fileio.istruct = i; }
int get_batch_mode() { return fileio.batch; }
void set_batch_mode(int on) { fileio.batch = (on == 1) ? 1 : 0; }
int get_batch_index() { return fileio.ibatch; }
void set_batch_index(int i) { fileio.ibatch = i; }
int get_nstruct() { return fileio.nstruct; }
void set_nstruct(int n) { fileio.nstruct = n; }
int get_strexist_answer() { return fileio.strexist; }
void set_strexist_answer(int a) { fileio.strexist = a; }

namespace {
// The name of the file the current structure was read from or last saved
// to (its folder is structure_dir); empty after New.
std::string structure_name;
} // namespace

namespace {

constexpr const char* SETUP_CAPTION = "File Setup";


FilePtr open_input(const char* mode = "r")
{
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(indir, inname, path, sizeof path);
    return FilePtr(std::fopen(path, mode));
}

bool output_exists()
{
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(outdir, outname, path, sizeof path);
    FilePtr f(std::fopen(path, "r"));
    return f != nullptr;
}

void report_unreadable_format()
{
    char msg[128];
    std::snprintf(msg, sizeof msg, "Files of this format (code %d) cannot be read by this program.", infmt);
    show_error(msg, SETUP_CAPTION);
}

// The first blank-separated word of a line and the word after it.
// As sscanf "%127s %127s" reads them: a word longer than 127 characters
// goes on in the second.
void two_words(const char* line, char* w1, char* w2, size_t size)
{
    // The C locale's white space (the program sets no other), without a
    // library call for each character of every line of the file.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto word = [&](const char*& p, char* out) {
        while (*p != '\0' && space(*p))
            ++p;
        size_t n = 0;
        while (*p != '\0' && !space(*p) && n < 127) {
            if (n + 1 < size)
                out[n] = *p;
            ++n;
            ++p;
        }
        out[n + 1 < size ? n : size - 1] = '\0';
        return n;
    };
    w1[0] = w2[0] = '\0';
    if (size == 0)
        return;
    const char* p = line;
    if (word(p, w1) > 0)
        word(p, w2);
}

bool ieq(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Walks the structures of the current input file in format f, by the
// record-start test of the format's entry; calls mark with the 1-based
// structure number and the line that starts it. Returns the structure count.
// The scan reads the whole file, a block at a time.
//
// Every line the scan reads at the top of its loop also goes to each_line.
template <class Mark, class EachLine>
int scan_structures(FILE* file, int f, Mark mark, EachLine each_line)
{
    auto lines = std::make_unique<BlockLineReader>(file);
    // Every read of this scan goes through the block reader.
    auto read_line = [&](FILE*, char* buffer) { return lines->next(buffer); };
    auto line = std::make_unique<char[]>(LINE_MAX_CHARS + 1);
    char w1[128], w2[128];
    const FormatEntry* entry = format_entry(f);
    if (entry == nullptr || entry->record_start == nullptr)
        return 0;
    int n = 0;
    int models = 0;   // starts that alone count when there are any (PDB MODEL)
    int second = 0;   // starts that count only when there are no others
    while (read_line(file, line.get())) {
        const char* s = line.get();
        each_line(s);
        two_words(s, w1, w2, sizeof w1);
        const RecordStart r = entry->record_start(RecordLine{s, w1, w2});
        if (r.kind == RecordStart::NONE)
            continue;
        if (r.kind == RecordStart::SECOND) {
            ++second;
            continue;
        }
        if (r.kind == RecordStart::MODEL)
            ++models;
        mark(++n, s);
        int skip = r.skip;
        if (r.skip_by_count)
            std::sscanf(s, "%d", &skip);
        for (int k = 0; k < skip && read_line(file, line.get()); ++k) {
        }
        if (r.skip_to_short)
            while (read_line(file, line.get()) && std::strlen(line.get()) > 1) {
            }
    }
    // The structures of a PDB file with models are its models, as the reader takes them.
    if (models > 0)
        n = models;
    if (n == 0)
        n = second;
    return n;
}

bool is_mol2_molecule_line(const char* s)
{
    char w1[128], w2[128];
    two_words(s, w1, w2, sizeof w1);
    return format_entry(FMT_MOL2)->record_start(RecordLine{s, w1, w2}).kind == RecordStart::START;
}

void set_title_text(std::vector<std::string>& titles, const char* text, size_t maxlen)
{
    std::string t(text);
    if (t.size() > maxlen)
        t.resize(maxlen);
    titles.push_back(t);
}

// Adds c to a buffer of size chars holding used of them, dropping what does
// not fit; the buffer stays terminated.
void append_bounded(char* buf, int size, int& used, char c)
{
    if (used + 1 < size)
        buf[used++] = c;
    buf[used] = '\0';
}

// After a good read: the window title, a merged piece placed beside the
// rest, the hydrogen tool on when the file brought hydrogens, and the
// donor hydrogens marked while the hydrogen-bond term is on. The atoms are
// not typed yet here: the element tells a hydrogen.
void take_read_structure(int merge)
{
    update_title();
    if (merge)
        place_merged_substructure();
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 1) {
            toolstate.hydrogens = 1;
            break;
        }
    if (ffterms.use_hbond)
        mark_hbond_donors();
}

} // namespace

namespace {

// The titles that stand on lines of their own (PDB COMPND, Mol2 names, CML
// titles), gathered line by line during the count: the k-th found names
// structure k when it is set.
class TitleLines {
public:
    explicit TitleLines(int f) : f_(f) {}

    void line(const char* s)
    {
        if (mol2_name_next_) {
            // The line after a Mol2 molecule line is its name, whatever it says.
            std::string t(s);
            if (t.size() > 123)
                t.resize(123);
            found_.back() = {true, t};
            mol2_name_next_ = false;
        } else if (f_ == FMT_PDB && std::strncmp(s, "COMPND ", 7) == 0) {
            char t[13];
            std::snprintf(t, sizeof t, "%.12s", s + 7);
            clean_title(t);
            found_.push_back({true, t});
        } else if (f_ == FMT_MOL2 && is_mol2_molecule_line(s)) {
            found_.push_back({false, std::string()});
            mol2_name_next_ = true;
        } else if (f_ == FMT_CML && std::strlen(s) >= 3) {
            char w1[128], w2[128];
            two_words(s, w1, w2, sizeof w1);
            if (!ieq(w1, "<molecule"))
                return;
            char name[64], value[128];
            int pos = 10;
            std::string title;
            while (pos < 1000 && pos < static_cast<int>(std::strlen(s))) {
                pos = parse_xml_attr(pos, s, name, sizeof name, value, sizeof value);
                if (std::strcmp(name, "title") == 0) {
                    title = value;
                    break;
                }
            }
            found_.push_back({title.size() >= 2, title.substr(0, 123)});
        }
    }

    // The titles found replace the numbered ones they name.
    void apply(std::vector<std::string>& titles) const
    {
        for (size_t k = 0; k < found_.size() && k < titles.size(); ++k)
            if (found_[k].first)
                titles[k] = found_[k].second;
    }

private:
    int f_;
    bool mol2_name_next_ = false;
    std::vector<std::pair<bool, std::string>> found_;
};

// One pass over the open input file in format f: the structure count and,
// when titles is given, one title per structure for the Structure List.
int count_and_list(FILE* file, int f, std::vector<std::string>* titles)
{
    // The points of a reaction path, in order of the reaction coordinate.
    if (f == FMT_GAUSS_FCHK_IRC)
        return count_fchk_irc(file, titles);
    if (f == FMT_GAUSS_IRC) {
        const int points = count_gaussian_irc(file, titles);
        if (points >= 0 || std::fseek(file, 0, SEEK_SET) != 0)
            return std::max(points, 0);
        // An output without a path: its orientations are its structures.
    }
    if (titles == nullptr)
        return scan_structures(file, f, [](int, const char*) {}, [](const char*) {});
    titles->clear();
    TitleLines lines(f);
    const bool own_lines = f == FMT_PDB || f == FMT_MOL2 || f == FMT_CML;
    const int count = scan_structures(
        file, f,
        [&](int k, const char* s) {
            char buf[128];
            switch (f) {
            case FMT_VRX: set_title_text(*titles, std::strlen(s) > 5 ? s + 5 : "", 30); break;
            case FMT_QFX: set_title_text(*titles, std::strlen(s) > 5 ? s + 5 : "", 30); break;
            default:
                std::snprintf(buf, sizeof buf, "Struct: %d", (f == FMT_CML || f == FMT_PQS) ? k - 1 : k);
                titles->push_back(buf);
            }
        },
        [&](const char* s) {
            if (own_lines)
                lines.line(s);
        });
    // A PDB file of models has fewer structures than markers (its HEADERs).
    if (count >= 0 && titles->size() > static_cast<size_t>(count))
        titles->resize(static_cast<size_t>(count));
    lines.apply(*titles);
    return count;
}

} // namespace

void check_numfile(int f)
{
    FilePtr file = open_input();
    fileio.nstruct = file ? count_and_list(file.get(), f, nullptr) : 0;
}

void list_struct_titles(std::vector<std::string>& titles)
{
    titles.clear();
    FilePtr file = open_input();
    if (file)
        count_and_list(file.get(), infmt, &titles);
}

int parse_xml_attr(int pos, const char* text, char* name, int namesize, char* value, int valuesize)
{
    const int len = static_cast<int>(std::strlen(text));
    name[0] = value[0] = '\0';
    int n = 0, v = 0;
    while (pos < len && text[pos] == '<')
        ++pos;
    while (pos < len && text[pos] != '=') {
        if (text[pos] == ' ' || text[pos] == '>')
            return pos + 1;
        append_bounded(name, namesize, n, text[pos]);
        ++pos;
    }
    if (pos >= len)
        return 1000;
    pos += 2;   // the '=' and the opening quote
    while (pos < len && text[pos] != '"' && text[pos] != '\'') {
        append_bounded(value, valuesize, v, text[pos]);
        ++pos;
    }
    if (pos >= len)
        return 1000;
    return pos + 2;
}

namespace {

// Set when the Open dialog has chosen a file: that file joins the recent
// files once it has been read, not before (a file that fails stays out).
bool chosen_input_pending = false;

// The first lines of indir\inname, at most max_lines of them.
std::vector<std::string> first_lines(int max_lines)
{
    std::vector<std::string> lines;
    FilePtr f = open_input("rb");
    if (!f)
        return lines;
    static char line[LINE_MAX_CHARS + 1];
    while (static_cast<int>(lines.size()) < max_lines && read_line(f.get(), line))
        lines.emplace_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> w;
    size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
            ++k;
        size_t e = k;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
            ++e;
        if (e > k)
            w.push_back(line.substr(k, e - k));
        k = e;
    }
    return w;
}

bool is_integer_word(const std::string& w)
{
    size_t k = (!w.empty() && (w[0] == '-' || w[0] == '+')) ? 1 : 0;
    if (k >= w.size())
        return false;
    for (; k < w.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(w[k])))
            return false;
    return true;
}

// A Sybyl MOL file begins "%4d mol title"; an MDL molfile begins with its
// title line and has its counts line fourth.
int mol_by_content()
{
    const std::vector<std::string> lines = first_lines(4);
    if (!lines.empty()) {
        const std::vector<std::string> w = words_of(lines[0]);
        if (w.size() >= 2 && is_integer_word(w[0]) && ieq(w[1].c_str(), "mol"))
            return FMT_SYBYL;
    }
    return FMT_MDLMOL;
}

// A Tinker file's atom lines begin with the atom number, then the symbol,
// x, y, z and the type; a plain XYZ file's with the symbol.
int xyz_by_content()
{
    const std::vector<std::string> lines = first_lines(3);
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> w = words_of(lines[k]);
        if (w.size() >= 6 && is_integer_word(w[0]) && std::isalpha(static_cast<unsigned char>(w[1][0])) &&
            is_integer_word(w[5]))
            return FMT_TINKER;
    }
    return FMT_XYZ;
}

// Program output files by the program's name in their first lines; 0 when
// none is found.
int output_by_content(bool log, int filter_fmt)
{
    static const struct {
        const char* mark;
        int fmt;
    } marks[] = {{"Gaussian", FMT_GAUSS_OUT}, {"GAMESS", FMT_GAMESS_OUT}, {"HONDO", FMT_HONDO},
                 {"Amsterdam Density Functional", FMT_ADF}, {"Q-Chem", FMT_QCHEM}, {"PQS", FMT_PQS},
                 {"Jaguar", FMT_JAGUAR6}, {"MOPAC", FMT_MOPAC_OUT}};
    for (const std::string& line : first_lines(400))
        for (const auto& m : marks)
            if (line.find(m.mark) != std::string::npos)
                return (log && m.fmt == FMT_JAGUAR6)                                ? FMT_JAGUAR_LOG
                       : (m.fmt == FMT_GAUSS_OUT && filter_fmt == FMT_GAUSS_IRC) ? FMT_GAUSS_IRC
                                                                                 : m.fmt;
    return 0;
}

// A Cambridge data file's entries begin with a seven-character "#" word; a
// Schakal file has TITLE and ATOM lines.
int dat_by_content()
{
    for (const std::string& line : first_lines(50)) {
        const std::vector<std::string> w = words_of(line);
        if (w.empty())
            continue;
        if (w[0].size() == 7 && w[0][0] == '#')
            return FMT_CSD;
        if (ieq(w[0].c_str(), "TITLE") || ieq(w[0].c_str(), "ATOM") || ieq(w[0].c_str(), "CELL"))
            return FMT_SCHAKAL;
    }
    return 0;
}

// A LAMMPS dump begins with its "ITEM: TIMESTEP" line; its files are named
// by the run (dump.name, name.lammpstrj), not by one extension.
bool lammps_dump_by_content()
{
    const std::vector<std::string> lines = first_lines(1);
    return !lines.empty() && lines[0].rfind("ITEM: TIMESTEP", 0) == 0;
}

bool in_list(int fmt, std::initializer_list<int> list)
{
    return std::find(list.begin(), list.end(), fmt) != list.end();
}

} // namespace

namespace {

// The one read of indir\inname by infmt; ask = false when the user already
// chose to replace the structure. The file is opened once: that pass counts
// its structures and lists their titles, and the reader reads the same open
// file. A replacing read that fails puts the old structure back: the user
// agreed to lose it for the file's contents, not for nothing. The steps
// after a read (bond list, typing, colours, view fit) run once, here.
int read_structure_once(int merge, bool ask)
{
    if (!format_readable(infmt)) {
        report_unreadable_format();
        return 0;
    }
    // A file that cannot be opened leaves the current structure alone.
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(indir, inname, path, sizeof path);
    FilePtr file(std::fopen(path, "rb"));
    if (!file) {
        char msg[2 * FILE_NAME_CHARS + 64];
        std::snprintf(msg, sizeof msg, "Cannot open the file %s", path);
        show_error(msg, SETUP_CAPTION);
        return 0;
    }
    // From here every message the read shows names the file.
    const MessageFile named(path);
    if (ask && natom > 0 && merge == 0 &&
        (!ask_erase("This will erase all current structures.\n Are you sure you want to do this?\n") ||
         !offer_to_save_changes()))
        return 0;
    int slot = -1;
    std::unique_ptr<KeptStructure> kept;
    const Substructures substr_before = substr;
    if (merge == 0) {
        if (natom > 0)
            kept = std::make_unique<KeptStructure>();
        new_structure();
    } else {
        for (int s = 0; s < MAXSUBSTR && slot < 0; ++s)
            if (!substr.used[s])
                slot = s;
        if (slot < 0) {
            show_error("All 32 substructures are in use; the file cannot be added to this structure.",
                       SETUP_CAPTION);
            return 0;
        }
        substr.cur = slot;
        substr.used[slot] = 1;
    }

    const InputLoan loan(file.get(), path);
    int ok = 0;
    bool picked = false;
    if (format_entry(infmt)->several) {
        std::vector<std::string> titles;
        fileio.nstruct = count_and_list(file.get(), infmt, &titles);
        if (fileio.nstruct < 2) {
            ok = read_format_record(infmt, 1, merge);
        } else {
            // The Structure List: the user picks one of the file's structures.
            const int pick = pick_structure(titles);
            if (pick >= 0) {
                set_struct_index(pick);
                ok = read_format_record(infmt, pick + 1, merge);
                picked = true;
            }
        }
    } else {
        ok = read_format_record(infmt, 1, merge);
    }
    if (!ok) {
        // A refused merge leaves the substructure slots as they were, the
        // current one included.
        if (slot >= 0) {
            bool used = false;
            for (int i = 1; i <= natom && !used; ++i)
                used = (atoms[i].substr & (1u << slot)) != 0;
            if (!used)
                substr = substr_before;
        }
        if (kept) {
            kept->restore();
            update_title();
            dirty |= REDRAW_ALL;
        }
        return 0;
    }

    take_read_structure(merge);
    // A file added to the structure makes it another: the figures computed
    // on it before are not the whole's.
    if (merge != 0)
        forget_results();
    // A structure picked from the Structure List leaves no substructure current.
    if (picked)
        substr.cur = -1;
    if (natom == 0) {
        substr.cur = -1;
        substr.used[0] = 0;
    }
    rebuild_bond_list();
    // Native files carry their types, and the PDB reader types what it read
    // itself: one typing (and one ring perception) per read.
    if (infmt != FMT_VRX && infmt != FMT_PDB)
        show_status(type_atoms());
    color_atoms();
    fit_view();
    dirty |= REDRAW_ALL;
    // The summary's figures (molecular weight, XLogP) are the new structure's.
    repaint_output_window();
    note_structure_read();
    return 1;
}

int read_structure(int merge, bool ask)
{
    const bool remember = chosen_input_pending;
    chosen_input_pending = false;
    const int changed_before = structure_changed();
    const std::string dir_before = structure_dir, name_before = structure_name;
    if (!read_structure_once(merge, ask)) {
        // The structure given back is as unchanged as it was, and its file the same.
        if (!changed_before)
            note_structure_kept();
        structure_dir = dir_before;
        structure_name = name_before;
        return 0;
    }
    if (remember)
        add_recent_file();
    if (merge == 0) {
        structure_dir = indir;
        structure_name = inname;
    }
    return 1;
}

} // namespace

int read_structure_file(int merge, int field)
{
    const FieldForRead as(field);
    return read_structure(merge, true);
}

int open_structure_file()
{
    if (!choose_input_file())
        return 0;
    if (natom == 0) {
        read_structure_file(0);
    } else {
        open_strexist_dialog();
        if (fileio.strexist == 1) {
            read_structure_file(1);
        } else {
            // Delete Current: work not saved yet is offered to be saved first.
            if (!offer_to_save_changes())
                return 0;
            read_structure(0, false);
        }
    }
    // A structure in a periodic box (read with its box, or kept with one):
    // the lattice is set up and every molecule put back into the box. That
    // is the structure as read, not a change of it.
    if (pbcbox.nmol > 0) {
        const int changed_before = structure_changed();
        Status lattice;
        if (setup_lattice(lattice) != 0)
            wrap_molecules();
        show_status(lattice);
        if (!changed_before)
            note_structure_kept();
        dirty |= REDRAW_ALL;
    }
    return 1;
}

int input_format_for_file(int filter_fmt)
{
    if (lammps_dump_by_content())
        return FMT_LAMMPS;
    const char* dot = std::strrchr(inname, '.');
    if (dot == nullptr) {
        // TurboMole coordinates are named coord, coord1, ...
        return std::strncmp(inname, "coord", 5) == 0 ? FMT_TURBOMOLE : filter_fmt;
    }
    const char* ext = dot + 1;
    // An extension of one format alone names it.
    if (const int own = format_for_extension(ext); own != 0)
        return own;
    if (ieq(ext, "fchk") || ieq(ext, "fch"))
        return filter_fmt == FMT_GAUSS_FCHK_IRC ? FMT_GAUSS_FCHK_IRC : FMT_GAUSS_FCHK;
    if (ieq(ext, "mol"))
        return mol_by_content();
    if (ieq(ext, "xyz"))
        return xyz_by_content();
    if (ieq(ext, "out") || ieq(ext, "log")) {
        const bool log = ieq(ext, "log");
        const int by_content = output_by_content(log, filter_fmt);
        if (by_content != 0)
            return by_content;
        if (log ? in_list(filter_fmt, {FMT_GAUSS_OUT, FMT_JAGUAR_LOG})
                : in_list(filter_fmt, {FMT_GAUSS_OUT, FMT_GAMESS_OUT, FMT_HONDO, FMT_ADF, FMT_PQS, FMT_QCHEM,
                                       FMT_JAGUAR6}))
            return filter_fmt;
        return FMT_GAUSS_OUT;
    }
    if (ieq(ext, "dat")) {
        const int by_content = dat_by_content();
        if (by_content != 0)
            return by_content;
        return in_list(filter_fmt, {FMT_CSD, FMT_SCHAKAL}) ? filter_fmt : FMT_CSD;
    }
    return filter_fmt;
}

void settle_chosen_input(int filter_fmt)
{
    infmt = input_format_for_file(filter_fmt);
    chosen_input_pending = true;
}

namespace {

// The extension of each writable format's files, in the Save dialog's
// order: where formats share one, the first is taken for a typed name.
const struct {
    int fmt;
    const char* ext;
} kOutputExtensions[] = {
    {FMT_VRX, "vrx"},        {FMT_QFX, "qfx"},       {FMT_MM2, "mm2"},      {FMT_MM3, "mm3"},
    {FMT_ALCHEMY, "alc"},    {FMT_MDLMOL, "mol"},    {FMT_SYBYL, "mol"},    {FMT_MOL2, "mol2"},
    {FMT_MACROMODEL, "mod"}, {FMT_CHEM3D, "cc2"},    {FMT_TINKER, "xyz"},   {FMT_PDB, "pdb"},
    {FMT_PDB, "ent"},        {FMT_SDF, "sdf"},       {FMT_SDF, "sd"},       {FMT_MOPAC_INP, "inp"},
    {FMT_GAUSS_INP, "gjf"},  {FMT_GAUSS_INP, "com"}, {FMT_JAGUAR_INP, "in"}, {FMT_EHT, "dat"},
    {FMT_HONDO, "hnd"},      {FMT_ADF, "in"},        {FMT_SCHAKAL, "dat"},  {FMT_SMILES, "smi"},
    {FMT_PQS, "inp"},        {FMT_CML, "cml"},       {FMT_QCHEM, "in"},     {FMT_LAMMPS, "in"},
};

} // namespace

int output_format_for_name(const char* name, int filter_fmt)
{
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return filter_fmt;
    const char* ext = dot + 1;
    for (const auto& e : kOutputExtensions)
        if (e.fmt == filter_fmt && ieq(ext, e.ext))
            return filter_fmt;
    for (const auto& e : kOutputExtensions)
        if (ieq(ext, e.ext))
            return e.fmt;
    return filter_fmt;
}

void settle_chosen_output(int filter_fmt) { outfmt = output_format_for_name(outname, filter_fmt); }

void forget_structure_file()
{
    structure_dir.clear();
    structure_name.clear();
}

std::string proposed_save_name()
{
    std::string stem;
    if (!structure_name.empty()) {
        stem = structure_name.substr(0, structure_name.rfind('.'));
    } else {
        // The title as a file name: without the characters Windows refuses
        // in names, and without leading and trailing blanks.
        for (const char* p = title; *p != '\0' && stem.size() < 60; ++p)
            if (static_cast<unsigned char>(*p) >= 32 && std::strchr("\\/:*?\"<>|", *p) == nullptr)
                stem += *p;
        while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.'))
            stem.pop_back();
        stem.erase(0, stem.find_first_not_of(' ') == std::string::npos ? stem.size() : stem.find_first_not_of(' '));
        if (stem.empty())
            stem = "Untitled";
    }
    for (const auto& e : kOutputExtensions)
        if (e.fmt == outfmt) {
            stem += '.';
            stem += e.ext;
            break;
        }
    if (structure_dir.empty())
        return stem;
    return structure_dir + PATH_SEP + stem;
}

int named_file_format(const char* name)
{
    // The extension after the last dot: "benzene.min.vrx" is a native file.
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return 0;
    const char* ext = dot + 1;
    static const struct {
        const char* ext;
        int fmt;
    } table[] = {{"vrx", FMT_VRX}, {"qfx", FMT_QFX}, {"inp", FMT_MOPAC_INP}, {"mm3", FMT_MM3},
                 {"pdb", FMT_PDB}, {"mol", FMT_SDF},  {"sdf", FMT_SDF}};
    for (const auto& t : table)
        if (ieq(ext, t.ext))
            return t.fmt;
    return 0;
}

int open_named_file(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return 0;
    const char* cut = std::strrchr(path, '\\');
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr && (cut == nullptr || slash > cut))
        cut = slash;
    if (cut == nullptr) {
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", path);
    } else {
        std::snprintf(indir, sizeof indir, "%.*s", static_cast<int>(cut - path), path);
        std::snprintf(inname, sizeof inname, "%s", cut + 1);
    }
    const int fmt = named_file_format(inname);
    if (fmt == 0) {
        char msg[FILE_NAME_CHARS + 40];
        std::snprintf(msg, sizeof msg, "File name %s is not recognized", inname);
        show_error(msg, SETUP_CAPTION);
        return 0;
    }
    // A dropped .mol file may be a Sybyl MOL file: its first line tells.
    const char* dot = std::strrchr(inname, '.');
    infmt = (fmt == FMT_SDF && dot != nullptr && ieq(dot + 1, "mol") && mol_by_content() == FMT_SYBYL) ? FMT_SYBYL
                                                                                                     : fmt;
    return read_structure_file(0);
}

int ask_output_file() { return choose_output_file(); }

int ask_batch_input() { return choose_batch_input(); }

int check_file_exists()
{
    // Every name the user gives is checked, the one chosen after Rename too.
    while (output_exists()) {
        const int answer = ask_file_exists();
        if (answer == FILEXIST_APPEND) {
            set_append_flag(1);
            return 1;
        }
        if (answer == FILEXIST_REPLACE) {
            set_append_flag(0);
            return 1;
        }
        set_append_flag(0);
        if (!choose_output_file())
            return 0;
    }
    return 1;
}

int write_structure_file()
{
    // The quantum-chemistry inputs are written by their set-up dialogs.
    const QmWriter qm = format_writable(outfmt) ? nullptr : qm_input_writer(outfmt);
    if (!format_writable(outfmt) && qm == nullptr) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "Files of this format (code %d) cannot be written by this program.", outfmt);
        show_error(msg, SETUP_CAPTION);
        return 0;
    }
    int written = 0;
    if (qm != nullptr) {
        written = qm();
    } else {
        const FormatEntry* e = format_entry(outfmt);
        // Saving never changes the user's structure.
        std::unique_ptr<KeptStructure> kept;
        if (e->changes_structure)
            kept = std::make_unique<KeptStructure>();
        written = e->write();
        if (kept)
            kept->restore();
    }
    if (written == 1)
        note_structure_kept();
    return written;
}

void save_structure_file()
{
    if (!choose_output_file())
        return;
    set_append_flag(0);
    if (!check_file_exists())
        return;
    if (write_structure_file() == 1) {
        structure_dir = outdir;
        structure_name = outname;
    }
}

void add_recent_output_file()
{
    if (outfmt == FMT_MOPAC_INP || outfmt == FMT_GAUSS_INP || outfmt == FMT_GAMESS_INP)
        return;
    auto same = [](const RecentFile& r) { return std::strcmp(r.name, outname) == 0 && std::strcmp(r.dir, outdir) == 0; };
    if (same(mrufiles[1]))
        return;
    int top = NRECENT;   // entries 1..top-1 move down by one
    if (same(mrufiles[2]))
        top = 2;
    else if (same(mrufiles[3]))
        top = 3;
    for (int e = top; e > 1; --e)
        mrufiles[e] = mrufiles[e - 1];
    std::snprintf(mrufiles[1].name, sizeof mrufiles[1].name, "%s", outname);
    std::snprintf(mrufiles[1].dir, sizeof mrufiles[1].dir, "%s", outdir);
    mrufiles[1].format = outfmt;
    build_recent_menu();
}
