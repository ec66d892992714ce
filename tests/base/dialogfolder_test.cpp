// The folders the file dialogs open in: the structure's own folder, else the
// last one the dialog's kind took, else the user's documents folder, and the
// program's folder never while another is known; a program started in its
// own folder reads and writes in the documents folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/dialogfolder.h"
#include "base/filestate.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

class DialogFolder : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        for (const char* d : {"prog", "docs", "mine", "last"})
            std::filesystem::create_directory(root_.path() / d);
    }
    void TearDown() override
    {
        headless::set_documents_dir("");
        structure_dir.clear();
        StateTest::TearDown();
    }
    std::string dir(const char* name) const { return (root_.path() / name).string(); }
    vxtest::ScratchDir root_{"dialogfolder"};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(indir)> keep_indir_{indir};
    vxtest::SavedValue<decltype(outdir)> keep_outdir_{outdir};
};

TEST_F(DialogFolder, TheSameFolderWhateverItsSpelling)
{
    const std::string prog = dir("prog");
    EXPECT_TRUE(same_folder(prog, prog));
    EXPECT_TRUE(same_folder(prog, prog + "/"));
    EXPECT_TRUE(same_folder(prog, (root_.path() / "mine" / ".." / "prog").string()));
    EXPECT_FALSE(same_folder(prog, dir("docs")));
    EXPECT_FALSE(same_folder(prog, ""));
    EXPECT_FALSE(same_folder("", ""));
    // Folders not on this disk: by their text, case and separators aside.
    EXPECT_TRUE(same_folder("C:\\Program Files\\Voranex", "c:/program files/voranex/"));
    EXPECT_FALSE(same_folder("C:\\Program Files\\Voranex", "C:\\Users\\me\\Documents"));
}

TEST_F(DialogFolder, NeverTheProgramFolderWhileAnotherIsKnown)
{
    const std::string prog = dir("prog"), docs = dir("docs"), mine = dir("mine"), last = dir("last");
    const std::string prog_spelt = prog + "/";   // the program folder written otherwise
    const struct {
        const char* what;
        std::string own, last, documents, want;
    } cases[] = {
        {"the structure's own folder first", mine, last, docs, mine},
        {"no file: the folder last taken", "", last, docs, last},
        {"no file, last in the program folder: documents", "", prog, docs, docs},
        {"the file in the program folder is passed over", prog_spelt, last, docs, last},
        {"both in the program folder: documents", prog, prog_spelt, docs, docs},
        {"no documents folder named: the folder last taken", prog, prog, "", prog},
        {"documents is the program folder: the folder last taken", "", prog, prog, prog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose_dialog_folder(c.own, c.last, prog, c.documents), c.want);
    }
}

TEST_F(DialogFolder, StartedInItsOwnFolderTheProgramWorksInDocuments)
{
    const std::string prog = dir("prog"), docs = dir("docs"), mine = dir("mine");
    EXPECT_EQ(start_folder(prog, prog, docs), docs);
    EXPECT_EQ(start_folder(prog + "/", prog, docs), docs);
    EXPECT_EQ(start_folder(mine, prog, docs), mine) << "started elsewhere: that folder";
    EXPECT_EQ(start_folder(prog, prog, ""), prog) << "no documents folder named";

    // The program's state: indir and outdir at start-up, then the folder
    // each dialog opens in.
    std::snprintf(workdir, sizeof workdir, "%s", prog.c_str());
    std::snprintf(progdir, sizeof progdir, "%s", prog.c_str());
    headless::set_documents_dir(docs);
    reset_file_state();
    EXPECT_EQ(std::string(indir), docs);
    EXPECT_EQ(std::string(outdir), docs);
    structure_dir.clear();
    EXPECT_EQ(dialog_folder(outdir), docs);
    structure_dir = mine;
    EXPECT_EQ(dialog_folder(outdir), mine);
    EXPECT_EQ(dialog_folder(indir), mine);
}

} // namespace
