// AMBER charges: residues matched to the AMBER library take the charges of
// their amberchrg block (internal amino acids) or of the library template
// (termini, caps, water, ions); atoms of no residue are reported and take
// their formal charges and the bond increments of the parameter file.
#include "forcefield/assign/kcharge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "forcefield/params/params.h"
#include "forcefield/typing/ambertyping.h"
#include "model/atoms.h"

namespace {

// The block of residue code `code`: the rows from the first of that code up
// to the first row of another code. {-1, -1} when the file has none.
std::pair<int, int> block_rows(int code)
{
    int start = -1;
    for (int r = 0; r < amberchrgprm.count; ++r)
        if (amberchrgprm.row[static_cast<std::size_t>(r)].rescode == code) {
            start = r;
            break;
        }
    if (start < 0)
        return {-1, -1};
    int end = start;
    while (end < amberchrgprm.count && amberchrgprm.row[static_cast<std::size_t>(end)].rescode == code)
        ++end;
    return {start, end};
}

// Residue code and message of every block that lacks a place.
std::vector<std::pair<int, std::string>> short_blocks()
{
    std::vector<std::pair<int, std::string>> problems;
    std::map<int, bool> seen;
    for (const AmberTemplate& tp : amber_templates()) {
        if (tp.block <= 0 || seen[tp.block])
            continue;
        seen[tp.block] = true;
        const std::pair<int, int> rows = block_rows(tp.block);
        if (rows.first < 0)
            continue;
        std::vector<std::string> labels;
        for (const AmberTemplateAtom& a : tp.atoms)
            if (std::find(labels.begin(), labels.end(), a.label) == labels.end())
                labels.emplace_back(a.label);
        std::string missing;
        for (const std::string& l : labels) {
            bool found = false;
            for (int r = rows.first; r < rows.second && !found; ++r)
                found = l == amberchrgprm.row[static_cast<std::size_t>(r)].atname;
            if (!found)
                missing += (missing.empty() ? "" : " ") + l;
        }
        if (!missing.empty()) {
            char msg[300];
            std::snprintf(msg, sizeof msg, "The amberchrg block of residue code %d has %d places, %d are needed "
                          "(missing: %s).", tp.block, rows.second - rows.first, static_cast<int>(labels.size()),
                          missing.c_str());
            problems.emplace_back(tp.block, msg);
        }
    }
    return problems;
}

} // namespace

std::vector<std::string> check_amber_charge_blocks()
{
    std::vector<std::string> out;
    for (const auto& p : short_blocks())
        out.push_back(p.second);
    return out;
}

std::vector<char> amber_residue_charges(Status& st)
{
    std::vector<char> charged(static_cast<std::size_t>(natom) + 1, 0);
    const AmberResidueMatch m = match_amber_residues();
    const std::vector<AmberTemplate>& tpl = amber_templates();
    // A block that lacks a place is refused as a whole: its residues take the
    // library's charges, and the user is told once.
    std::map<int, bool> refused;
    for (const auto& p : short_blocks()) {
        refused[p.first] = true;
        st.warn(p.second + " Its residues take the charges of the built-in AMBER library.", "Assign Amber");
    }
    for (int i = 1; i <= natom; ++i) {
        if (m.templ[i] < 0)
            continue;
        const AmberTemplate& tp = tpl[m.templ[i]];
        const AmberTemplateAtom& ta = tp.atoms[m.place[i]];
        double q = ta.charge;
        if (tp.block > 0 && !refused[tp.block]) {
            const std::pair<int, int> rows = block_rows(tp.block);
            for (int r = rows.first; r >= 0 && r < rows.second; ++r)
                if (std::strcmp(ta.label, amberchrgprm.row[static_cast<std::size_t>(r)].atname) == 0) {
                    q = amberchrgprm.row[static_cast<std::size_t>(r)].charge;
                    break;
                }
        }
        atoms[i].charge = q;
        charged[i] = 1;
    }
    if (m.residues > 0 && m.unmatched_atoms > 0) {
        char msg[300];
        std::snprintf(msg, sizeof msg, "%d atoms in %d groups match no AMBER residue (the first is atom %d): "
                      "they take their formal charges and the bond charge increments.",
                      m.unmatched_atoms, m.unmatched_pieces, m.first_unmatched);
        st.warn(msg, "Assign Amber");
    }
    return charged;
}
