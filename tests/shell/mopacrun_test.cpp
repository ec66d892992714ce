// Compute > Mopac's knowledge of MOPAC: where it is looked for, the names of
// the files a run leaves, the end of a run and its heat of formation. The
// MOPAC files in tests/data/shell are those MOPAC 22.0.6 wrote here for
// mopac22_methanol.inp (`mopac mopac22_methanol.inp`, renamed from
// methanol.inp.*): MOPAC 22 names its results after the whole input name.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/mopacrun.h"

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string SHELL_DATA = std::string(VX_TEST_DATA) + "/shell";

TEST(MopacRun, LooksOnThePathThenInTheInstallFolders)
{
    const std::vector<std::string> c =
        mopac_candidates("C:\\windows\\system32;\"D:\\Tools\\\";;C:\\bin\\", "C:\\Program Files",
                         "C:\\Program Files (x86)", "C:\\Users\\me\\AppData\\Local");
    const std::vector<std::string> want = {
        "C:\\windows\\system32\\mopac.exe",
        "C:\\windows\\system32\\MOPAC2016.exe",
        "D:\\Tools\\mopac.exe",
        "D:\\Tools\\MOPAC2016.exe",
        "C:\\bin\\mopac.exe",
        "C:\\bin\\MOPAC2016.exe",
        "C:\\Program Files\\MOPAC\\bin\\mopac.exe",
        "C:\\Program Files\\MOPAC\\bin\\MOPAC2016.exe",
        "C:\\Program Files\\MOPAC\\mopac.exe",
        "C:\\Program Files\\MOPAC\\MOPAC2016.exe",
        "C:\\Program Files (x86)\\MOPAC\\bin\\mopac.exe",
        "C:\\Program Files (x86)\\MOPAC\\bin\\MOPAC2016.exe",
        "C:\\Program Files (x86)\\MOPAC\\mopac.exe",
        "C:\\Program Files (x86)\\MOPAC\\MOPAC2016.exe",
        "C:\\Users\\me\\AppData\\Local\\Programs\\MOPAC\\bin\\mopac.exe",
        "C:\\Users\\me\\AppData\\Local\\Programs\\MOPAC\\bin\\MOPAC2016.exe",
        "C:\\MOPAC\\mopac.exe",
        "C:\\MOPAC\\MOPAC2016.exe",
    };
    EXPECT_EQ(c, want);
    EXPECT_EQ(first_existing(c, [](const std::string& p) { return p.find("Program Files\\MOPAC\\MOPAC2016") != std::string::npos; }),
              "C:\\Program Files\\MOPAC\\MOPAC2016.exe");
    EXPECT_EQ(first_existing(c, [](const std::string&) { return false; }), "");
    EXPECT_EQ(candidate_folders(mopac_candidates("", "", "", "")), "C:\\MOPAC");
    EXPECT_EQ(candidate_folders(mopac_candidates("C:\\bin", "C:\\PF", "", "")),
              "C:\\bin; C:\\PF\\MOPAC\\bin; C:\\PF\\MOPAC; C:\\MOPAC");
}

TEST(MopacRun, ResultNamesOfMopac22AndEarlier)
{
    EXPECT_EQ(mopac_result_names("job 1.inp", ".arc"), (std::vector<std::string>{"job 1.inp.arc", "job 1.arc"}));
    EXPECT_EQ(mopac_result_names("job", ".out"), (std::vector<std::string>{"job.out"}));
    EXPECT_EQ(mopac_result_names("C:\\a.b\\job", ".out"), (std::vector<std::string>{"C:\\a.b\\job.out"}));
}

// The recorded run: complete, with its heat of formation in both files; the
// output cut before its end is not complete; a text without a heat has none.
TEST(MopacRun, EndAndHeatOfFormationOfARecordedRun)
{
    const std::string out = slurp(SHELL_DATA + "/mopac22_methanol.inp.out");
    const std::string arc = slurp(SHELL_DATA + "/mopac22_methanol.inp.arc");
    ASSERT_FALSE(out.empty());
    ASSERT_FALSE(arc.empty());
    EXPECT_TRUE(mopac_output_complete(out));
    EXPECT_FALSE(mopac_output_complete(out.substr(0, out.find("JOB ENDED"))));
    double hof = 0;
    ASSERT_TRUE(mopac_heat_of_formation(out, &hof));
    EXPECT_DOUBLE_EQ(hof, -51.89873);
    hof = 0;
    ASSERT_TRUE(mopac_heat_of_formation(arc, &hof));
    EXPECT_DOUBLE_EQ(hof, -51.89873);
    EXPECT_FALSE(mopac_heat_of_formation(" HEAT OF FORMATION\n = 3\n", &hof));
    EXPECT_FALSE(mopac_heat_of_formation("nothing here", &hof));
}

} // namespace
