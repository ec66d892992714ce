// Shared set-up of the reader fuzz targets: the input goes to a file that the
// reader opens by name, a small structure is present before each read, and
// after it the neighbour slots must still be symmetric.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/filestate.h"
#include "base/fileformats.h"
#include "formats/format_table.h"
#include "formats/qfx_types.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace fuzzcommon {

// The structure a merging read finds on screen: an H and a C, bonded, in
// substructure 1.
inline void place_merge_structure()
{
    makeatom(1, 0, 0, 0, "");
    makeatom(6, 1.4, 0, 0, "");
    make_bond(1, 2, 1);
    substr.cur = 1;
}

inline std::string scratch(const char* stem)
{
    return std::string("/tmp/vx_fuzz_") + stem + "_" + std::to_string(::getpid());
}

// Empties the tables a read fills, touching only the records in use.
inline void clear_tables_in_use()
{
    for (int i = 0; i <= natom + 1 && i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = 0;
    substr = Substructures{{}, {}, -1};
    reslist.count = 0;
    title[0] = '\0';
    headless::clear();
}

inline void prepare(const std::string& in, const uint8_t* data, size_t size)
{
    static bool loaded = false;
    if (!loaded) {
        testqfx::load();
        loaded = true;
    }
    FILE* f = std::fopen(in.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", in.c_str());
    // Clearing only the records in use keeps each run short.
    static bool emptied = false;
    if (!emptied) {
        empty_structure_tables();
        emptied = true;
    }
    clear_tables_in_use();
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.5, 0, 0, "O");
    make_bond(1, 2, 1);
}

// Bonds between two different atoms of the table, each stored in one slot
// of both atoms with one valid order (1..4, 9 coordinated); natom below limit.
inline void check_bonds(int limit)
{
    if (natom < 0 || natom >= limit)
        std::abort();
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j == 0)
                continue;
            if (j < 1 || j > natom || j == i)
                std::abort();
            const int o = atoms[i].bo[k];
            if (!((o >= 1 && o <= 4) || o == 9))
                std::abort();
            int back = 0;
            for (int s = 0; s < MAXIAT; ++s)
                back += atoms[j].iat[s] == i && atoms[j].bo[s] == atoms[i].bo[k];
            if (back != 1)
                std::abort();
        }
}

inline void check_tables() { check_bonds(MAXATOM); }

// The structure as bytes: the atom records in use, the atom count, the
// substructure slots, the residue list and the title. A read that fails must
// leave all of it as it was.
struct TableBytes {
    std::string bytes;
    int natom = ::natom;
    TableBytes()
    {
        add(&::natom, sizeof ::natom);
        if (::natom > 0 && ::natom < MAXATOM)
            add(&::atoms[1], sizeof(Atom) * static_cast<size_t>(::natom));
        add(&::substr, sizeof ::substr);
        add(&::reslist.count, sizeof ::reslist.count);
        if (::reslist.count > 0 && ::reslist.count <= MAXRES) {
            add(::reslist.index, sizeof(int) * static_cast<size_t>(::reslist.count));
            add(::reslist.restype, sizeof(int) * static_cast<size_t>(::reslist.count));
            add(::reslist.first_atom, sizeof(int) * static_cast<size_t>(::reslist.count));
        }
        add(::title, std::strlen(::title));
    }
    void add(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
};

// The invariants of one read: valid symmetric bonds in every case; a read
// that failed (r != 1) said why and left the structure byte for byte as it
// was, so the atom count changes only when a read succeeds. A read that
// succeeded read something: the table changed and holds atoms, and a merge
// kept the atoms before it and added to them (unless empty_ok: a native
// file may hold an empty structure).
inline void check_read(const TableBytes& before, int r, int limit, int merge = 0, bool empty_ok = false)
{
    check_bonds(limit);
    if (r == 1) {
        if (empty_ok)
            return;
        if (natom < 1 || TableBytes().bytes == before.bytes)
            std::abort();
        if (merge && natom <= before.natom)
            std::abort();
        return;
    }
    if (TableBytes().bytes != before.bytes)
        std::abort();
    if (headless::count("error") == 0)
        std::abort();
}

// What a structure is made of that a file of a format may keep, without
// the atoms' order (the PDB writer lists the atoms residue by residue): per
// atom (lone pairs and dummies left out) its element, formal charge and the
// sum of its bond orders, sorted, and the number of bonds between them.
struct Chemistry {
    std::vector<std::array<int, 3>> atoms;   // element, formal charge, sum of bond orders
    int bonds = 0;
    Chemistry()
    {
        for (int i = 1; i <= ::natom; ++i) {
            if (::atoms[i].atnum <= 0)
                continue;
            int v = 0;
            for (int k = 0; k < MAXIAT; ++k) {
                const int j = ::atoms[i].iat[k];
                if (j < 1 || j > ::natom || ::atoms[j].atnum <= 0 || ::atoms[i].bo[k] == 9)
                    continue;
                v += ::atoms[i].bo[k];
                bonds += j > i;
            }
            atoms.push_back({::atoms[i].atnum, static_cast<int>(::atoms[i].fcharge), v});
        }
        std::sort(atoms.begin(), atoms.end());
    }
    std::vector<int> elements() const
    {
        std::vector<int> e;
        for (const auto& a : atoms)
            e.push_back(a[0]);
        return e;
    }
    std::vector<int> charges() const   // the non-zero ones, sorted
    {
        std::vector<int> q;
        for (const auto& a : atoms)
            if (a[1] != 0)
                q.push_back(a[1]);
        std::sort(q.begin(), q.end());
        return q;
    }
};

// A structure written in a format and read back keeps what the format keeps
// (its format table entry says): the atoms always; the bonds, their orders
// and the formal charges where the format keeps them. A reader of a format
// without charges makes none of its own.
inline void check_kept(const Chemistry& want, const Chemistry& got, int fmt)
{
    const FormatEntry* e = format_entry(fmt);
    if (e == nullptr || got.elements() != want.elements())
        std::abort();
    const std::vector<int> qw = want.charges(), qg = got.charges();
    if (!std::includes(qw.begin(), qw.end(), qg.begin(), qg.end()))
        std::abort();
    if (e->formal_charges && qg != qw)
        std::abort();
    if (e->bond_orders && got.bonds != want.bonds)
        std::abort();
    if (e->bond_orders && e->formal_charges && got.atoms != want.atoms)
        std::abort();
}

// Read whole or refused. After a read of structure n that made k atoms,
// the lines of the file that hold the new atoms' coordinates (in order, in
// Angstrom or in bohr) are found; when every atom has a line of its own,
// the file is damaged there in the ways files are found damaged -- a row in
// the middle blanked, split at its middle by a line break, its first word
// replaced, and the file cut inside the last row's last number -- and each
// damaged file, read again the same way, must be refused or make k atoms
// again: never fewer. read(n, merge) reads indir/inname.
inline std::vector<std::string> split_at_line_ends(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t k = 0; k <= text.size(); ++k)
        if (k == text.size() || text[k] == '\n') {
            out.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    return out;
}

inline bool line_holds(const std::string& line, double x, double y, double z)
{
    const double want[3] = {x, y, z};
    for (double scale : {1.0, 1.0 / 0.52917721092}) {
        int found = 0;
        size_t k = 0;
        while (found < 3 && k < line.size()) {
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
                ++k;
            const size_t start = k;
            while (k < line.size() && line[k] != ' ' && line[k] != '\t')
                ++k;
            const std::string w = line.substr(start, k - start);
            char* end = nullptr;
            const double v = std::strtod(w.c_str(), &end);
            if (!w.empty() && *end == '\0' && w.find('.') != std::string::npos &&
                std::fabs(v - want[found] * scale) < 2e-3 * (1 + std::fabs(v)))
                ++found;
        }
        if (found == 3)
            return true;
    }
    return false;
}

// The damaging of whole_or_refused on a text held in memory: read(damaged)
// sets the table up as before the first read (atoms 1..first-1 as they
// were) and reads the damaged text; seed chooses the row damaged.
template <class Read>
void whole_or_refused_text(const std::string& text, int first, int seed, Read read)
{
    const int k = natom - first + 1;
    if (k < 3 || k > 200)
        return;
    if (text.find('\r') != std::string::npos || text.find('\0') != std::string::npos)
        return;
    const std::vector<std::string> lines = split_at_line_ends(text);
    // The rows read: k lines standing together, one atom to a line, in
    // order. A file may hold the same coordinates in more than one such run
    // (an earlier geometry printed again, or a block under a heading the
    // reader does not take); the table read is one of them. The last is
    // damaged: a cut inside an earlier run would remove the table read
    // itself, and the reader would rightly read what is left before it.
    std::vector<size_t> at;   // the line of each new atom
    for (size_t start = 0; start + static_cast<size_t>(k) <= lines.size(); ++start) {
        bool run = true;
        for (int i = first; run && i <= natom; ++i)
            run = line_holds(lines[start + static_cast<size_t>(i - first)], atoms[i].x, atoms[i].y, atoms[i].z);
        if (!run)
            continue;
        at.clear();
        for (int i = 0; i < k; ++i)
            at.push_back(start + static_cast<size_t>(i));
    }
    if (at.empty())
        return;
    auto join = [&](const std::vector<std::string>& l) {
        std::string s;
        for (size_t j = 0; j < l.size(); ++j)
            s += l[j] + (j + 1 < l.size() ? "\n" : "");
        return s;
    };
    const size_t mid = at[1 + seed % (at.size() - 2)];
    std::vector<std::string> damaged;
    std::vector<std::string> l = lines;
    l[mid] = "";
    damaged.push_back(join(l));
    const size_t gap = lines[mid].find(' ', lines[mid].find_first_not_of(' ') + lines[mid].size() / 3);
    if (gap != std::string::npos) {
        l[mid] = lines[mid].substr(0, gap) + "\n" + lines[mid].substr(gap);
        damaged.push_back(join(l));
    }
    const size_t word = lines[mid].find_first_not_of(' ');
    const size_t word_end = lines[mid].find(' ', word);
    if (word_end != std::string::npos) {
        l[mid] = lines[mid].substr(0, word) + "junk" + lines[mid].substr(word_end);
        damaged.push_back(join(l));
    }
    // The cut: inside the last number of the last row.
    std::string head;
    for (size_t j = 0; j < at.back(); ++j)
        head += lines[j] + "\n";
    const std::string& last = lines[at.back()];
    const size_t end = last.find_last_not_of(" \t");
    if (end != std::string::npos && end > 0 && std::isdigit(static_cast<unsigned char>(last[end])))
        damaged.push_back(head + last.substr(0, end));
    for (const std::string& d : damaged) {
        const int r = read(d);
        if (r == 1 && natom - first + 1 < k) {
            std::fprintf(stderr, "read with %d of %d atoms:\n%s\n", natom - first + 1, k, d.c_str());
            std::abort();
        }
    }
}

inline void whole_or_refused(const uint8_t* data, size_t size, int n, int merge, int first, int (*read)(int, int))
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = scratch("whole");
    whole_or_refused_text(text, first, size > 2 ? data[2] : 0, [&](const std::string& d) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        std::fwrite(d.data(), 1, d.size(), f);
        std::fclose(f);
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", path.c_str());
        for (int i = first; i <= natom + 1 && i < MAXATOM; ++i)
            clear_atom_record(i);
        natom = first - 1;
        headless::clear();
        substr.cur = merge ? 1 : -1;
        return read(n, merge);
    });
}

// One input through an exchange-format reader, as structure 1..3 and merged
// or not as its first two bytes say, then through the writer of the format.
// With fmt, a structure that was read and written must read back as the
// same chemistry (check_kept); with whole, a read must also be whole or
// refused (whole_or_refused), which reads the damaged copies first: for
// formats whose files show a lost row (a count, an end line that a blank
// does not stand for, atom lines that stand together as in PDB and Schakal).
inline int read_then_write(const char* stem, const uint8_t* data, size_t size, int (*read)(int, int),
                           int (*write)(), int fmt = 0, bool whole = false)
{
    const std::string in = scratch((std::string(stem) + "_in").c_str());
    const std::string out = scratch((std::string(stem) + "_out").c_str());
    int n = size > 0 ? 1 + data[0] % 3 : 1;
    int merge = size > 1 ? data[1] % 2 : 0;
    prepare(in, data, size);
    substr.cur = merge ? 1 : -1;
    const TableBytes before;
    const int r = read(n, merge);
    check_read(before, r, MAXATOM, merge);
    // Readers add to the table; File > Open empties it first.
    if (whole && r == 1 && natom > before.natom)
        whole_or_refused(data, size, n, merge, before.natom + 1, read);
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s", out.c_str());
    set_append_flag(0);
    std::remove(out.c_str());
    const int written = write();
    if (fmt != 0 && r == 1 && written == 1) {
        const Chemistry want;
        clear_tables_in_use();
        std::snprintf(inname, sizeof inname, "%s", out.c_str());
        // Single-structure readers take structure 1 whatever n says.
        if (read(1, 0) != 1)
            std::abort();   // what a writer wrote reads back
        check_bonds(MAXATOM);
        check_kept(want, Chemistry(), fmt);
    }
    return 0;
}

// The text a writer makes, in memory.
template <class Write>
std::string write_text(Write write)
{
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    write(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// Runs a reader on text held in memory.
template <class Read>
int read_text(const std::string& text, Read read)
{
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (f == nullptr)
        return 0;
    int r = read(f);
    std::fclose(f);
    return r;
}

} // namespace fuzzcommon
