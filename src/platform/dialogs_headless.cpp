// Headless file dialogs and questions: each answer comes from the headless
// script, and the file names are those the test put into indir/inname or
// outdir/outname beforehand.
#include "ui/filedialogs.h"
#include "files/dispatch.h"
#include "base/filestate.h"
#include "platform/headless.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"

#include <string>

namespace {
// Stands in for the file dialogs by recording each question in the shown list and then taking the
// next scripted answer. The open and save routines settle the names already in place after an
// answer of 1, and otherwise return 0 before touching them. The remaining choosers share one
// helper, apart from the program chooser and the structure list, which record their own text. An
// empty script answers 1, which these routines take as acceptance or as the first choice.
std::string documents_dir;
} // namespace

void headless::set_documents_dir(const std::string& dir) { documents_dir = dir; }

// The pointer belongs to the stored string, so it holds until the folder is set again.
const char* user_documents_dir() { return documents_dir.c_str(); }

int choose_input_file()
{
    headless::shown().push_back({"question", "open", "Open"});
    if (headless::next_answer() != 1)
        return 0;
    settle_chosen_input(infmt);
    return 1;
}

int choose_output_file()
{
    headless::shown().push_back({"question", "save", "Save"});
    if (headless::next_answer() != 1)
        return 0;
    // The name is settled before it enters the recent list, and a cancelled dialog reaches neither
    // step.
    settle_chosen_output(outfmt);
    add_recent_output_file();
    return 1;
}

int ask_file_exists()
{
    headless::shown().push_back({"question", "The file exists.", "File Exists"});
    // The answer goes back unreduced, so a script can pass values other than 0 and 1.
    return headless::next_answer();
}

void open_strexist_dialog()
{
    headless::shown().push_back({"question", "A structure already exists.", "Structure Exists"});
    // The result travels through fileio.strexist instead of a return value; any answer but 1
    // stores 0.
    fileio.strexist = headless::next_answer() == 1 ? 1 : 0;
}

int pick_structure(const std::vector<std::string>& titles)
{
    std::string all;
    for (const std::string& t : titles)
        all += t + "\n";
    headless::shown().push_back({"question", all, "Structure List"});
    // The answer is not checked against the number of titles, so the script must name a valid
    // choice.
    return headless::next_answer();
}

int choose_program_file(const char* title)
{
    headless::shown().push_back({"question", "program", title != nullptr ? title : "Open"});
    return headless::next_answer() == 1 ? 1 : 0;
}

namespace {
int scripted(const char* what)
{
    headless::shown().push_back({"question", what, "File"});
    return headless::next_answer() == 1 ? 1 : 0;
}
} // namespace

int choose_batch_input() { return scripted("batch input"); }
int choose_batch_output() { return scripted("batch output"); }
int choose_analyze_input() { return scripted("analyze input"); }
int choose_vib_file()
{
    if (!scripted("vibration file"))
        return 0;
    // Set after acceptance, so cancelling leaves outfmt as it was.
    outfmt = 7;
    return 1;
}
int choose_restart_input() { return scripted("restart input"); }
int choose_out_file() { return scripted("out file"); }
int choose_avi_file() { return scripted("avi file"); }
