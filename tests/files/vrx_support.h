// Shared set-up of the structure-file tests: every table a native read or
// write touches put into its start state, files read whole, and a scratch
// directory per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <chrono>

#include "base/filestate.h"
#include "files/vrx.h"
#include "base/fileformats.h"
#include "files/vrx_records.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/program.h"
#include "model/toolstate.h"

namespace vrxtest {

inline std::string data_path(const std::string& name) { return std::string(VX_TEST_DATA) + "/files/" + name; }

// The text of a file with its line ends as LF (the Windows build writes CRLF).
inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::erase(text, '\r');
    return text;
}

inline void spit(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Every table of the structure and of the records a native file carries.
inline void reset_structure_state()
{
    empty_structure_tables();
    reset_file_records();
    ffchoice.dielectric = 1.0;
    lptype = 20;
    toolstate = ToolState{0, 1, 0, 0, 0, 0, 1.0f};
    std::snprintf(title, sizeof title, "%s", "Untitled");
    set_append_flag(0);
    clear_parameters();
    headless::clear();
}

// A scratch directory for one test, removed afterwards; indir and outdir point into it.
class ScratchDir {
public:
    ScratchDir()
    {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("vx_" + std::string(t->test_suite_name()) + "_" + t->name() + "_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::snprintf(indir, sizeof indir, "%s", path_.string().c_str());
        std::snprintf(outdir, sizeof outdir, "%s", path_.string().c_str());
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads structure n of a file with VRXFIN.
inline int read_file(const std::string& dir, const std::string& name, int n, int merge)
{
    std::snprintf(indir, sizeof indir, "%s", dir.c_str());
    std::snprintf(inname, sizeof inname, "%s", name.c_str());
    return VRXFIN(n, merge);
}

} // namespace vrxtest
