// Helpers of the force-field set-up tests: fixture paths, scratch files, a
// captured log and a reset of every table the tests touch.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "base/filestate.h"
#include "platform/headless.h"
#include "shell/program.h"
#include "support/scratch_dir.h"
#include "support/termfixture.h"
#include "base/status.h"

namespace fftest {

inline std::string data_path(const std::string& name) { return std::string(VX_TEST_DATA) + "/forcefield/" + name; }

using ScratchDir = vxtest::ScratchDir;

// Points the log voran.out at a scratch file for the life of the object.
class LogCapture {
public:
    LogCapture() : saved_(outfile) { outfile = file_ = std::tmpfile(); }
    ~LogCapture()
    {
        outfile = saved_;
        if (file_ != nullptr)
            std::fclose(file_);
    }
    std::string text() const
    {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            s.append(buf, n);
        std::fseek(file_, 0, SEEK_END);
        return s;
    }

private:
    FILE* saved_;
    FILE* file_;
};

// Empty parameter tables, default descriptors and switches, no messages.
inline void reset_ff_state()
{
    clear_parameters();
    reset_param_names();
    reset_ffchoice();
    reset_ff_options();
    headless::clear();
}

// An atom of a charge test: its QFX type and element.
struct CAtom {
    int type;
    int atnum;
};

// Atoms of the given QFX types and elements (type = type_qfx), one on each
// point of the x axis, bonded as given.
inline void load_typed(const std::vector<CAtom>& at, const std::vector<termfix::TBond>& bonds)
{
    std::vector<termfix::TAtom> ta;
    for (std::size_t i = 0; i < at.size(); ++i)
        ta.push_back({"X", at[i].type, static_cast<double>(i), 0.0, 0.0});
    termfix::load(ta, bonds);
    for (int i = 1; i <= natom; ++i) {
        atoms[i].atnum = at[static_cast<std::size_t>(i - 1)].atnum;
        atoms[i].type_qfx = at[static_cast<std::size_t>(i - 1)].type;
    }
}

// The shipped QFX file loaded from the project's data folder, its types
// copied into the QFX column (the readers make atoms from them).
inline void load_shipped_qfx()
{
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
}

inline int count_shown(const std::string& kind, const std::string& text, const std::string& caption)
{
    int n = 0;
    for (const headless::Shown& s : headless::shown())
        n += s.kind == kind && s.text == text && s.caption == caption;
    return n;
}

} // namespace fftest
