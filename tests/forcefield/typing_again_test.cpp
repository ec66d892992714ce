// Typing a structure that is already typed changes nothing: a file read
// (which types it) and typed again for a calculation has the types the
// window shows for it after File > Open.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/format_table.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/saved_value.h"

namespace {

using Columns = std::array<int, 7>;
constexpr int RECORDS = 1000;

std::vector<Columns> columns()
{
    std::vector<Columns> c;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        c.push_back({a.atnum, a.type, a.type_qfx, a.type_mm3, a.type_mmff, a.type_amber, a.type_oplsaa});
    }
    return c;
}

class TypingAgain : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s/../../data", VX_TEST_DATA);
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};

    // Reads record n of the file as File > Open does: under the QFX tables
    // loaded at start, the reader typing what it reads, then the field
    // chosen and the structure typed for it. 0 when there is no record n.
    bool read_typed(const std::string& path, int fmt, int n, int ff)
    {
        load_ff_params(FF_QFX);
        empty_structure_tables();
        const std::filesystem::path p(path);
        std::snprintf(indir, sizeof indir, "%s", p.parent_path().string().c_str());
        std::snprintf(inname, sizeof inname, "%s", p.filename().string().c_str());
        if (read_format_record(fmt, n, 0) != 1 || natom == 0)
            return false;
        load_ff_params(ff);
        type_atoms();
        return true;
    }
};

// The oxygens of a phosphate drawn O-: MM3's charged oxygen (47, with its
// -0.5 charge row), not the uncharged P=O oxygen (7), however often typed.
TEST_F(TypingAgain, ChargedPhosphateOxygensStayMm3Oxyanions)
{
    ASSERT_TRUE(read_typed(std::string(VX_TEST_DATA) + "/formats/charged/c109.pdb", format_for_extension("pdb"), 1,
                           FF_MM3));
    const std::vector<int> once{atoms[5].type, atoms[6].type};
    EXPECT_EQ(once, (std::vector<int>{47, 47}));
    type_atoms();
    EXPECT_EQ((std::vector<int>{atoms[5].type, atoms[6].type}), once);
    // the P=O oxygen and the ester oxygen keep their own types
    EXPECT_EQ(atoms[4].type, 7);
    EXPECT_EQ(atoms[2].type, 159);
}

// The charged structures (PDB, MOL2 and the SD set), every force field:
// the second typing gives each atom the types of the first. (The whole
// test data, every PDB, SD and MOL2 record, types the same twice as well;
// typing it all takes minutes.)
TEST_F(TypingAgain, EveryFileAndFieldTypesTheSameTwice)
{
    const std::array<int, 7> fields{FF_QFX, FF_MM2TEST, FF_MM3, FF_AMBER, FF_MMFF94, FF_OPLSUA, FF_OPLSAA};
    std::vector<std::string> files;
    const std::string dir = std::string(VX_TEST_DATA) + "/formats/";
    files.push_back(dir + "charged_set.sdf");
    for (const auto& e : std::filesystem::directory_iterator(dir + "charged")) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".pdb" || ext == ".sdf" || ext == ".sd" || ext == ".mol" || ext == ".mol2"))
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 15u);
    int checked = 0;
    for (const std::string& f : files) {
        const int fmt = format_for_extension(std::filesystem::path(f).extension().string().substr(1).c_str());
        if (fmt == 0)
            continue;
        for (int ff : fields) {
            for (int n = 1; n <= RECORDS; ++n) {
                if (!read_typed(f, fmt, n, ff))
                    break;
                const std::vector<Columns> once = columns();
                type_atoms();
                const std::vector<Columns> twice = columns();
                ++checked;
                if (once == twice)
                    continue;
                for (std::size_t i = 0; i < std::min(once.size(), twice.size()); ++i)
                    if (once[i] != twice[i])
                        ADD_FAILURE() << f << " record " << n << " field " << ff << " atom " << i + 1 << ": "
                                      << once[i][1] << "/" << once[i][3] << "/" << once[i][4] << " then "
                                      << twice[i][1] << "/" << twice[i][3] << "/" << twice[i][4];
                if (once.size() != twice.size())
                    ADD_FAILURE() << f << " record " << n << " field " << ff << ": " << once.size() << " atoms, then "
                                  << twice.size();
            }
        }
    }
    EXPECT_GT(checked, 7 * 20);
}

} // namespace
