// The folders the file dialogs open in.
#include "base/dialogfolder.h"
#include "base/filestate.h"
#include "ui/filedialogs.h"

#include <cctype>
#include <filesystem>
#include <system_error>

std::string structure_dir;

namespace {

// The text of a folder name compared: lower case, one kind of separator,
// no final separator.
std::string folded(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace

bool same_folder(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    // The same text (case and separators aside) is the same folder; else the
    // file system says (a final separator can make it answer no).
    if (folded(a) == folded(b))
        return true;
    std::error_code ec;
    const auto trimmed = [](std::string t) {
        while (t.size() > 1 && (t.back() == '/' || t.back() == '\\'))
            t.pop_back();
        return std::filesystem::path(t);
    };
    const bool same = std::filesystem::equivalent(trimmed(a), trimmed(b), ec);
    return !ec && same;
}

std::string start_folder(const std::string& work, const std::string& program, const std::string& documents)
{
    if (!documents.empty() && same_folder(work, program))
        return documents;
    return work;
}

std::string dialog_folder(const char* last)
{
    return choose_dialog_folder(structure_dir, last, progdir, user_documents_dir());
}

std::string choose_dialog_folder(const std::string& own, const std::string& last, const std::string& program,
                                 const std::string& documents)
{
    for (const std::string* f : {&own, &last, &documents})
        if (!f->empty() && !same_folder(*f, program))
            return *f;
    return last;
}
