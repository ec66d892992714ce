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

#include "base/filestate.h"
#include "formats/vrx.h"
#include "base/fileformats.h"
#include "formats/vrx_records.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/program.h"
#include "model/toolstate.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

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

// Every table of the structure and of the records a native file carries,
// and the rest of the process state, through the program's resets.
inline void reset_structure_state() { vxtest::reset_process_state(); }

// A scratch directory for one test, removed afterwards; indir and outdir point into it.
class ScratchDir : public vxtest::ScratchDir {
public:
    ScratchDir() : vxtest::ScratchDir("vrx")
    {
        std::snprintf(indir, sizeof indir, "%s", str().c_str());
        std::snprintf(outdir, sizeof outdir, "%s", str().c_str());
    }
};

// Reads structure n of a file with VRXFIN.
inline int read_file(const std::string& dir, const std::string& name, int n, int merge)
{
    std::snprintf(indir, sizeof indir, "%s", dir.c_str());
    std::snprintf(inname, sizeof inname, "%s", name.c_str());
    return VRXFIN(n, merge);
}

} // namespace vrxtest
