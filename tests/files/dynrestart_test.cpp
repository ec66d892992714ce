// Dynamics restart files: a written pair reads back to the same state, a
// damaged or short file is refused with a message and changes nothing, and
// existing restart files are replaced only when the user says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "files/dynrestart.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

// The file's text with its line ends as "\n" (Windows writes "\r\n").
std::string slurp(const std::string& path)
{
    // Binary mode passes the bytes through untranslated, so the loop below decides what is
    // dropped. It removes each carriage return, which lets the tests search for text such as
    // "dynam.str 30\n" on either platform.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    std::string text;
    for (char c : s.str())
        if (c != '\r')
            text += c;
    return text;
}

// Starts each test with the same 24 atoms, known dynamics arrays and settings, and an empty
// scratch folder as both input and output directory. The tables are globals, so TearDown empties
// them again for the next test.
class DynRestart : public vxtest::StateTest {
protected:
    vxtest::ScratchDir dir{"dynrestart"};

    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        headless::clear();
        empty_structure_tables();
        // inname gets a full path two lines down, so the input directory has to be empty while the
        // structure is read.
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_DATA) + "/calc/water8.sdf").c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        ASSERT_EQ(natom, 24);
        // Has to follow read_sdf. The restart files go to the folder of the structure read, so
        // without this step they would be written into the test data folder.
        std::snprintf(indir, sizeof indir, "%s", dir.str().c_str());
        std::snprintf(outdir, sizeof outdir, "%s", dir.str().c_str());
        // A marker value: ReadsBackWhatItWrote checks that writing a restart leaves the user's
        // output name alone.
        std::snprintf(outname, sizeof outname, "%s", "mine.vrx");
        alloc_dynamics_arrays();
        // Values with every bit in use, so a lossy write shows.
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < 3; ++k) {
                // The argument differs for each atom and component, so swapped rows or columns
                // show up as well. Atom 1 with k = 0 gives sin(4) * 7.123..., about -5.391. Atoms
                // count from 1.
                dynstate.vel[i][k] = std::sin(1.0 + i * 3 + k) * 7.123456789012345;
                dynstate.acc[i][k] = std::cos(2.0 + i * 3 + k) * 1234.56789012345;
                dynstate.accold[i][k] = std::sin(3.0 + i * 7 + k) * 987.654321098765;
            }
        // The run length of 20000 bounds the saved step: the steps written by these tests lie
        // inside it, and the damaged case with 90000 does not. The values 310 and 305 differ so
        // that exchanging them would be noticed.
        dynset = DynSettings{20000, 0, 0, 1, 10, 1, 0.002f, 0.5f, 310.0f, 305.0f, 0.001f, 1.5f};
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, with the base class last.
        free_dynamics_arrays();
        empty_structure_tables();
        vxtest::StateTest::TearDown();
    }
};

TEST_F(DynRestart, ReadsBackWhatItWrote)
{
    // Plain auto makes copies here, which the comparison needs because the arrays are freed before
    // the read.
    const auto vel = dynstate.vel, acc = dynstate.acc, accold = dynstate.accold;
    std::vector<double> xyz;
    for (int i = 1; i <= natom; ++i)
        xyz.insert(xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    const DynSettings set = dynset;
    ASSERT_EQ(write_dynamics_restart(777), 1);
    EXPECT_STREQ(outname, "mine.vrx");

    // Another structure and other settings in memory, then the read.
    empty_structure_tables();
    free_dynamics_arrays();
    // Default settings replace the ones written, so the values compared at the end have to come
    // from the file.
    dynset = DynSettings{};
    int step = 0;
    ASSERT_EQ(read_dynamics_restart(&step), 1);
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_EQ(step, 777);
    ASSERT_EQ(natom, 24);
    // The velocities and both acceleration arrays are compared without a tolerance: a restarted
    // run has to go on from the same numbers, and a single lost digit fails here.
    EXPECT_EQ(dynstate.vel, vel);
    EXPECT_EQ(dynstate.acc, acc);
    EXPECT_EQ(dynstate.accold, accold);
    for (int i = 1; i <= natom; ++i) {
        // Coordinates get a tolerance, unlike the arrays above. 5e-5 is the most that rounding to
        // four decimals can shift a value: 1.23456 becomes 1.2346, a shift of 4e-5. In xyz, atom 1
        // fills places 0 to 2 and atom 24 fills 69 to 71.
        EXPECT_NEAR(atoms[i].x, xyz[3 * (i - 1)], 5e-5);
        EXPECT_NEAR(atoms[i].y, xyz[3 * (i - 1) + 1], 5e-5);
        EXPECT_NEAR(atoms[i].z, xyz[3 * (i - 1) + 2], 5e-5);
    }
    EXPECT_EQ(dynset.runlength, set.runlength);
    EXPECT_EQ(dynset.sample, set.sample);
    EXPECT_EQ(dynset.sampletime, set.sampletime);
    EXPECT_EQ(dynset.timestep, set.timestep);
    EXPECT_EQ(dynset.inittemp, set.inittemp);
    EXPECT_EQ(dynset.bathtemp, set.bathtemp);
    EXPECT_EQ(dynset.equiltime, set.equiltime);
    // After the read, the structure file of the pair is the current input file.
    EXPECT_STREQ(inname, "dynam.str");
}

TEST_F(DynRestart, FilesGoToTheStructuresFolderWhereverItWasSaved)
{
    // The structure came from one folder and was saved into another: the
    // restart files go beside the structure read, and are read back there.
    vxtest::ScratchDir saved{"dynrestart_saved"};
    // Only the output directory moves; indir still names the first folder, and both the write and
    // the read have to follow it.
    std::snprintf(outdir, sizeof outdir, "%s", saved.str().c_str());
    ASSERT_EQ(write_dynamics_restart(5), 1);
    EXPECT_TRUE(std::ifstream(dir.file("dynam.rst")).good());
    EXPECT_TRUE(std::ifstream(dir.file("dynam.str")).good());
    EXPECT_FALSE(std::ifstream(saved.file("dynam.rst")).good());
    int step = 0;
    ASSERT_EQ(read_dynamics_restart(&step), 1) << headless::last("error").text;
    EXPECT_EQ(step, 5);
    // An input name that carries its own folder, with no input directory.
    std::remove(dir.file("dynam.rst").c_str());
    // Both files have to go before the second write. Otherwise it would find an existing pair, and
    // the check for dynam.rst could pass on the old file.
    std::remove(dir.file("dynam.str").c_str());
    indir[0] = '\0';
    // No water.vrx is ever created: just the folder part of the name matters here.
    std::snprintf(inname, sizeof inname, "%s", dir.file("water.vrx").c_str());
    ASSERT_EQ(write_dynamics_restart(6), 1);
    EXPECT_TRUE(std::ifstream(dir.file("dynam.rst")).good());
    ASSERT_EQ(read_dynamics_restart(&step), 1) << headless::last("error").text;
    EXPECT_EQ(step, 6);
}

TEST_F(DynRestart, RefusesDamagedFilesAndKeepsTheStructure)
{
    ASSERT_EQ(write_dynamics_restart(50), 1);
    const std::string good = slurp(dir.file("dynam.rst"));
    // Start of the third line, which holds the structure file name and the saved step. Two lines
    // of settings come before it and the rows of numbers follow it.
    const size_t line3 = good.find("dynam.str");
    // Start of the last row. The search begins one character before the final newline, so it finds
    // the newline that ends the row before. For "a\nbc\n", of size 5, it starts at 3, finds 1 and
    // gives 2, the place of b.
    const size_t last_line = good.rfind('\n', good.size() - 2) + 1;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"short: last row missing", good.substr(0, last_line)},
        {"short: cut inside a row", good.substr(0, good.size() - 10)},
        {"one row too many", good + "1.0 2.0 3.0\n"},
        {"a word among the numbers", good.substr(0, last_line) + "1.0 x 3.0\n"},
        {"settings line short", "20000 0 0 1 10\n" + good.substr(good.find('\n') + 1)},
        {"time step 0", good.substr(0, good.find('\n') + 1) + "0.0 0 300 300 0.001 1\n" + good.substr(line3)},
        {"path in the structure name", good.substr(0, line3) + "../dynam.str 50\n" +
                                           good.substr(good.find('\n', line3) + 1)},
        {"missing structure file", good.substr(0, line3) + "other.str 50\n" + good.substr(good.find('\n', line3) + 1)},
        {"saved step beyond the run", good.substr(0, line3) + "dynam.str 90000\n" +
                                          good.substr(good.find('\n', line3) + 1)},
        {"infinite velocity", good.substr(0, line3) + "dynam.str 50\ninf 0 0\n" +
                                  good.substr(good.find('\n', good.find('\n', line3) + 1) + 1)},
        {"velocity of 1e300", good.substr(0, line3) + "dynam.str 50\n1e300 0 0\n" +
                                  good.substr(good.find('\n', good.find('\n', line3) + 1) + 1)},
        {"viscosity 1e300", good.substr(0, good.find('\n') + 1) + "0.001 1e300 300 300 0.001 1\n" + good.substr(line3)},
        {"start temperature 1e300", good.substr(0, good.find('\n') + 1) + "0.001 0 300 1e300 0.001 1\n" + good.substr(line3)},
        {"bath temperature 0", good.substr(0, good.find('\n') + 1) + "0.001 0 0 300 0.001 1\n" + good.substr(line3)},
        {"negative heat transfer", good.substr(0, good.find('\n') + 1) + "0.001 0 300 300 -1 1\n" + good.substr(line3)},
        {"equilibration time 1e300", good.substr(0, good.find('\n') + 1) + "0.001 0 300 300 0.001 1e300\n" + good.substr(line3)},
    };
    const double x5 = atoms[5].x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only dynam.rst is overwritten. The dynam.str written above stays intact, so each refusal
        // is due to the restart text.
        dir.write("dynam.rst", c.text);
        headless::clear();
        atoms[5].x = x5 + 1.0;   // the structure in memory differs from the file's
        // No saved step is negative here, so -1 still standing after the call proves that a
        // refused read does not touch the caller's step.
        int step = -1;
        EXPECT_EQ(read_dynamics_restart(&step), 0);
        EXPECT_EQ(step, -1);
        // Exactly one message per refusal; the clear above keeps the count from adding up over the
        // cases.
        EXPECT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").caption, "Dynam Error");
        EXPECT_EQ(natom, 24);
        // A reader that loaded dynam.str before finding the fault, and did not put the old atoms
        // back, would leave x5 here instead of x5 + 1.
        EXPECT_EQ(atoms[5].x, x5 + 1.0);
        EXPECT_EQ(dynset.runlength, 20000);
    }
    // The good file still reads.
    dir.write("dynam.rst", good);
    headless::clear();
    int step = 0;
    EXPECT_EQ(read_dynamics_restart(&step), 1) << headless::last("error").text;
    EXPECT_EQ(step, 50);
}

TEST_F(DynRestart, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo)
{
    ASSERT_EQ(write_dynamics_restart(10), 1);
    const std::string first = slurp(dir.file("dynam.rst"));
    // The folder was empty, so the first write has nothing to ask about.
    EXPECT_EQ(headless::count("question"), 0);

    // No: written under the next free name; the first pair untouched.
    headless::script_answers({0});
    std::string name;
    ASSERT_EQ(write_dynamics_restart(20, &name), 1);
    EXPECT_EQ(headless::count("question"), 1);
    EXPECT_EQ(name, "dynam1.rst");
    EXPECT_EQ(slurp(dir.file("dynam.rst")), first);
    // The new restart file has to name its own partner, dynam1.str. If it still named dynam.str, a
    // later read would join the arrays of step 20 to the structure of step 10.
    EXPECT_NE(slurp(dir.file("dynam1.rst")).find("dynam1.str 20\n"), std::string::npos);
    EXPECT_FALSE(slurp(dir.file("dynam1.str")).empty());

    // Yes: replaced.
    headless::script_answers({1});
    ASSERT_EQ(write_dynamics_restart(30, &name), 1);
    // dynam1.rst exists by now too, yet the question and the replacement concern the plain name,
    // not the pair written last.
    EXPECT_EQ(name, "dynam.rst");
    EXPECT_NE(slurp(dir.file("dynam.rst")).find("dynam.str 30\n"), std::string::npos);
}

TEST_F(DynRestart, AnUnwritableDirectoryIsReported)
{
    // The structure's folder is gone.
    std::snprintf(indir, sizeof indir, "%s", dir.file("no/such/dir").c_str());
    EXPECT_EQ(write_dynamics_restart(10), 0);
    EXPECT_EQ(headless::last("error").text, "Unable to open restart file. Dynam restart file not written");
}

} // namespace
