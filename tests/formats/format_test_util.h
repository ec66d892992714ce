// Helpers of the exchange-format tests: input and output file names, a
// snapshot of the structure tables, and the reference dumps made by
// tests/tools/format_refs.py.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "base/filestate.h"
#include "base/fileformats.h"
#include "formats/qfx_types.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/program.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace fmttest {

inline std::string data_path(const std::string& name) { return std::string(VX_TEST_DATA) + "/formats/" + name; }

inline void set_input(const std::string& path)
{
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
}

inline void set_output(const std::string& path, int append = 0)
{
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s", path.c_str());
    set_append_flag(append);
}

// A file of the test's own in the temporary folder, removed when it ends.
struct TempFile {
    vxtest::ScratchDir dir{"fmt"};
    std::string path;
    explicit TempFile(const std::string& stem) : path(dir.file("vx_fmt_" + stem + "_" + std::to_string(::getpid())))
    {
    }
    void write(const std::string& text) const
    {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    // The text with CR LF line ends (as files written on Windows have them)
    // turned into LF, so that expected texts are written one way.
    std::string read() const
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        std::string raw = s.str(), text;
        for (size_t k = 0; k < raw.size(); ++k)
            if (!(raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n'))
                text += raw[k];
        return text;
    }
};

// Clean tables, the small QFX type table, no messages, title "Untitled".
inline void reset_all()
{
    empty_structure_tables();
    testqfx::load();
    headless::clear();
    set_append_flag(0);
    reset_title();
}

// What a test leaves behind: empty structure and parameter tables.
inline void clear_all()
{
    empty_structure_tables();
    clear_parameters();
    headless::clear();
    set_append_flag(0);
    reset_title();
}

// Tests that start from the reset process state with the small QFX type
// table, and leave the reset state behind.
class FormatTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        testqfx::load();
    }
};

// Everything a failed read must leave as it was.
struct Snapshot {
    int natom;
    std::vector<Atom> atoms;
    std::string title;
    int rescount;
    explicit Snapshot()
    {
        natom = ::natom;
        for (int i = 0; i <= ::natom + 2 && i < MAXATOM; ++i)
            atoms.push_back(::atoms[i]);
        title = ::title;
        rescount = reslist.count;
    }
    bool same_as_now() const
    {
        if (natom != ::natom || title != ::title || rescount != reslist.count)
            return false;
        for (size_t i = 0; i < atoms.size(); ++i)
            if (std::memcmp(&atoms[i], &::atoms[i], sizeof(Atom)) != 0)
                return false;
        return true;
    }
};

// Writes text to a file named name and reads structure n of it with read,
// no merge: what read returns.
inline int read_written(int (*read)(int, int), const char* name, const std::string& text, int n = 1)
{
    TempFile f(name);
    f.write(text);
    set_input(f.path);
    return read(n, 0);
}

// Reads text (in a file named after stem) as structure n with read, no merge,
// and expects it refused: 0, one error box, and the structure and title
// ("before") as they were.
inline void expect_read_refused(int (*read)(int, int), const char* stem, const std::string& text, int n,
                                const char* what)
{
    std::snprintf(title, sizeof title, "%s", "before");
    Snapshot before;
    EXPECT_EQ(read_written(read, stem, text, n), 0) << what;
    EXPECT_EQ(headless::count("error"), 1) << what;
    EXPECT_TRUE(before.same_as_now()) << what;
}

// Sorted (lower, higher, order) bonds of atoms first..last, numbered from first.
inline std::vector<std::tuple<int, int, int>> bonds_of(int first, int last)
{
    std::vector<std::tuple<int, int, int>> b;
    for (int i = first; i <= last; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j > i && j <= last)
                b.emplace_back(i - first + 1, j - first + 1, atoms[i].bo[k]);
        }
    std::sort(b.begin(), b.end());
    return b;
}

// One record of a reference dump: atoms (atomic number, charge or residue)
// and bonds.
struct RefRecord {
    int natom = 0;
    int nres = 0;
    std::vector<std::array<int, 2>> atoms;         // atomic number, formal charge
    std::vector<std::string> resnames;             // PDB dumps
    std::vector<std::tuple<int, int, int>> bonds;  // "B i j order"
    std::vector<std::pair<int, int>> links;        // "C i j"
};

inline std::vector<RefRecord> read_ref(const std::string& path)
{
    std::vector<RefRecord> recs;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "REC") {
            int r;
            recs.emplace_back();
            s >> r >> recs.back().natom;
        } else if (tag == "ATOMS") {
            std::string w;
            recs.emplace_back();
            s >> recs.back().natom >> w >> recs.back().nres;
        } else if (tag == "A" && !recs.empty()) {
            std::vector<std::string> w;
            std::string x;
            while (s >> x)
                w.push_back(x);
            if (w.size() == 2) {
                recs.back().atoms.push_back({std::stoi(w[0]), std::stoi(w[1])});
            } else if (w.size() == 3) {
                recs.back().atoms.push_back({std::stoi(w[1]), 0});
                recs.back().resnames.push_back(w[2]);
            }
        } else if (tag == "B" && !recs.empty()) {
            int a, b, o;
            s >> a >> b >> o;
            recs.back().bonds.emplace_back(a, b, o);
        } else if (tag == "C" && !recs.empty()) {
            int a, b;
            s >> a >> b;
            recs.back().links.emplace_back(a, b);
        }
    }
    return recs;
}

} // namespace fmttest
