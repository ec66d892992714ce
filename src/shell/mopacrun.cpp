// Finding MOPAC and reading what a run left.
#include "shell/mopacrun.h"

#include <cstdlib>

// Builds the list of paths where the MOPAC program may be, picks one from it, and reads names and
// results of a run. The candidate list ties the first half together: its order is the search
// order, first_existing stops at the first path the caller's test accepts, and candidate_folders
// turns the same list back into folders for a message. The functions work on strings alone, so the
// caller supplies the existence test and the text of the output.
std::vector<std::string> mopac_candidates(const std::string& path, const std::string& program_files,
                                          const std::string& program_files_x86, const std::string& local_app_data)
{
    static const char* const programs[] = {"mopac.exe", "MOPAC2016.exe"};
    std::vector<std::string> out;
    // The order of trimming matters: outer spaces go first so that the quotes are at the ends,
    // then the quotes, then trailing separators. The entry "C:\Tools\" in quotes becomes C:\Tools
    // and adds two candidates. An entry with nothing left adds none.
    auto add_folder = [&](std::string dir) {
        while (!dir.empty() && dir.front() == ' ')
            dir.erase(dir.begin());
        while (!dir.empty() && dir.back() == ' ')
            dir.pop_back();
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
            dir.pop_back();
        if (dir.empty())
            return;
        for (const char* p : programs)
            out.push_back(dir + "\\" + p);
    };
    // An empty path still runs once, with an empty entry that add_folder drops.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = path.find(';', start);
        add_folder(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // MOPAC 22's installer puts mopac.exe into MOPAC\bin; MOPAC2016's into MOPAC.
    for (const std::string& root : {program_files, program_files_x86}) {
        if (root.empty())
            continue;
        add_folder(root + "\\MOPAC\\bin");
        add_folder(root + "\\MOPAC");
    }
    if (!local_app_data.empty())
        add_folder(local_app_data + "\\Programs\\MOPAC\\bin");
    add_folder("C:\\MOPAC");
    return out;
}

std::string first_existing(const std::vector<std::string>& candidates,
                           const std::function<bool(const std::string&)>& exists)
{
    for (const std::string& c : candidates)
        if (exists(c))
            return c;
    return std::string();
}

std::string candidate_folders(const std::vector<std::string>& candidates)
{
    std::vector<std::string> seen;
    std::string out;
    for (const std::string& c : candidates) {
        // Cuts at the last backslash, the one add_folder put before the program name.
        const std::string dir = c.substr(0, c.rfind('\\'));
        bool known = false;
        for (const std::string& s : seen)
            known = known || s == dir;
        if (known)
            continue;
        seen.push_back(dir);
        out += (out.empty() ? "" : "; ") + dir;
    }
    return out;
}

std::vector<std::string> mopac_result_names(const std::string& input, const char* ext)
{
    std::vector<std::string> out = {input + ext};
    const size_t dot = input.rfind('.');
    const size_t slash = input.find_last_of("\\/");
    // A dot inside a folder name is no extension: run.1\job gives one name, while job.inp with
    // .arc gives job.inp.arc and job.arc.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        out.push_back(input.substr(0, dot) + ext);
    return out;
}

bool mopac_output_complete(const std::string& text) { return text.find("== MOPAC DONE ==") != std::string::npos; }

bool mopac_heat_of_formation(const std::string& text, double* kcal)
{
    bool found = false;
    for (size_t at = text.find("HEAT OF FORMATION"); at != std::string::npos;
         at = text.find("HEAT OF FORMATION", at + 1)) {
        const size_t eq = text.find('=', at);
        const size_t eol = text.find('\n', at);
        // The equals sign must stand on the same line as the words, or a number from further down
        // would be taken.
        if (eq == std::string::npos || (eol != std::string::npos && eq > eol))
            continue;
        const char* start = text.c_str() + eq + 1;
        char* end = nullptr;
        const double v = std::strtod(start, &end);
        if (end == start)
            continue;
        *kcal = v;
        // The search goes on, so a later value replaces an earlier one; without any match *kcal
        // keeps what the caller put there.
        found = true;
    }
    return found;
}
