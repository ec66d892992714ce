// Fuzz target of one reader of the format table, chosen at build time
// (-DFUZZ_FMT=FMT_...): the quantum-chemistry readers, the LAMMPS dump and
// any other format without a target of its own. The input is the file; its
// first two bytes also choose structure 1..3 and whether the read merges.
// Beyond the invariants of every read (symmetric bonds; a refused read says
// why and leaves the structure byte for byte), a read that succeeds holds
// every atom the file declares where it declares a count: the LAMMPS
// "ITEM: NUMBER OF ATOMS", the MOPAC archive's formula line ("= n atoms"),
// the aux file's element list (ATOM_EL[n]) and the checkpoint file's
// "Number of atoms". And every read is whole or refused: the rows of what
// was read, blanked, split, damaged or cut, never read with atoms missing.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fmtcodes.h"
#include "forcefield/typing/makeatom.h"   // used by fuzz_common.h
#include "fuzz/fuzz_common.h"
#include "formats/format_table.h"
#include "formats/lammps.h"

#ifndef FUZZ_FMT
#error "FUZZ_FMT names the format code of the reader"
#endif

namespace {

// The lines of the file as the readers' line source gives them: a line
// ends at a line feed, a carriage return and line feed, or a carriage return
// alone, and its text at its first NUL byte (the rest of that line is not
// read) -- so a count a reader cannot see is no count it must honour, and
// one it does see is one.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    bool any = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n')
                ++k;
            out.push_back(line.substr(0, line.find('\0')));
            line.clear();
            any = false;
            continue;
        }
        line += c;
        any = true;
    }
    if (any)
        out.push_back(line.substr(0, line.find('\0')));
    return out;
}

// A whole word as a count 1..19,999; -1 otherwise.
int count_word(const std::string& w)
{
    if (w.empty() || w.size() > 6)
        return -1;
    for (char c : w)
        if (c < '0' || c > '9')
            return -1;
    const int v = std::atoi(w.c_str());
    return v >= 1 && v < 20000 ? v : -1;
}

// The words of a line as the readers split them: at blanks and tabs only.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> w;
    size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t'))
            ++k;
        const size_t start = k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t')
            ++k;
        if (k > start)
            w.push_back(line.substr(start, k - start));
    }
    return w;
}

// The atom count structure 1 of the file declares; -1 when it declares
// none that the reader must honour (or more than one, which leaves the
// choice to the reader).
int declared_atoms(int fmt, const std::string& text)
{
    const std::vector<std::string> lines = lines_of(text);
    // A dump declares its first frame's count in the frame's own layout:
    // "ITEM: TIMESTEP", the step, "ITEM: NUMBER OF ATOMS", the count.
    if (fmt == FMT_LAMMPS) {
        if (lines.size() < 4 || words(lines[0]) != std::vector<std::string>{"ITEM:", "TIMESTEP"} ||
            words(lines[2]) != std::vector<std::string>{"ITEM:", "NUMBER", "OF", "ATOMS"})
            return -1;
        const std::vector<std::string> c = words(lines[3]);
        return c.size() == 1 ? count_word(c[0]) : -1;
    }
    int found = -1, times = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string> w = words(lines[k]);
        // "Empirical Formula: C3 H6 O  =    10 atoms": after the equals sign
        // the count and "atoms".
        if (fmt == FMT_MOPAC_ARC && w.size() >= 2 && w[0] == "Empirical" && w[1] == "Formula:" &&
            lines[k].find('=') != std::string::npos) {
            const std::vector<std::string> after = words(lines[k].substr(lines[k].find('=') + 1));
            if (after.size() == 2 && after[1] == "atoms") {
                found = count_word(after[0]);
                ++times;
            }
        }
        if (fmt == FMT_MOPAC_AUX && !w.empty() && w[0].rfind("ATOM_EL[", 0) == 0) {
            const size_t a = w[0].find('['), b = w[0].find(']');
            found = b != std::string::npos && b > a + 1 ? count_word(w[0].substr(a + 1, b - a - 1)) : -1;
            ++times;
        }
        // "Number of atoms                            I              3"
        if (fmt == FMT_GAUSS_FCHK && lines[k].rfind("Number of atoms", 0) == 0) {
            found = w.size() >= 5 && w[3] == "I" ? count_word(w[4]) : -1;
            ++times;
        }
    }
    return times == 1 ? found : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string in = fuzzcommon::scratch("table_in");
    const int n = size > 0 ? 1 + data[0] % 3 : 1;
    const int merge = size > 1 ? data[1] % 2 : 0;
    fuzzcommon::prepare(in, data, size);
    if (FUZZ_FMT == FMT_LAMMPS)
        read_lammps_frame(1);   // no dump stream left open on the last input
    substr.cur = merge ? 1 : -1;
    const fuzzcommon::TableBytes before;
    const int r = read_format_record(FUZZ_FMT, n, merge);
    fuzzcommon::check_read(before, r, MAXATOM, merge);
    if (r == 1 && n == 1) {
        const int declared = declared_atoms(FUZZ_FMT, std::string(reinterpret_cast<const char*>(data), size));
        // A replace read either empties the table itself or finds it
        // emptied by its caller (File > Open, the movie player) and adds
        // the atoms it read to what is there.
        const bool whole = natom - before.natom == declared || (merge == 0 && natom == declared);
        if (declared > 0 && !whole)
            std::abort();
    }
    // Read whole or refused: the rows of what was read, damaged, must not
    // read with fewer atoms; each damaged copy is
    // read again from its first frame (a dump stays open at the frame it
    // read).
    if (r == 1 && natom > before.natom)
        fuzzcommon::whole_or_refused(data, size, n, merge, before.natom + 1, [](int k, int m) {
            if (FUZZ_FMT == FMT_LAMMPS)
                read_lammps_frame(1);
            return read_format_record(FUZZ_FMT, k, m);
        });
    return 0;
}
