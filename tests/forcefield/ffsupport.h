// Helpers of the force-field set-up tests: fixture paths, scratch files, a
// captured log and a reset of every table the tests touch.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace fftest {

inline std::string data_path(const std::string& name) { return std::string(VX_TEST_DATA) + "/forcefield/" + name; }

// A scratch directory of this process, removed at the end of the test.
class ScratchDir {
public:
    ScratchDir()
    {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("vx_ff_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& text) const
    {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string dir() const { return dir_.string(); }

private:
    std::filesystem::path dir_;
};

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
    ffname[0] = '\0';
    vdwtype[0] = radiustype[0] = radiussize[0] = radiusrule[0] = epsilonrule[0] = '\0';
    ffchoice.ffparm = FF_QFX;
    ffterms = FFTerms{};
    ffchoice.dielectric = 1.0;
    ffchoice.dielc_user = 0;
    ffchoice.elecmode = ELEC_QQ;
    hbondopt = 1;
    headless::clear();
}

inline int count_shown(const std::string& kind, const std::string& text, const std::string& caption)
{
    int n = 0;
    for (const headless::Shown& s : headless::shown())
        n += s.kind == kind && s.text == text && s.caption == caption;
    return n;
}

} // namespace fftest
