// Template libraries: the readers behind the Build menu palettes. An entry is
// read with the native reader from the program directory, merged beside the
// structure (or replacing it) and, for the chain libraries, joined to the
// structure at its attach atoms.
#include "edit/templates.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/fileio.h"
#include "base/filestate.h"
#include "build/placement.h"
#include "build/substructure.h"
#include "edit/pdbnames.h"
#include "files/keepstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/residues.h"
#include "ui/msgbox.h"
#include "ui/status.h"

namespace {

void use_library(const char* name)
{
    std::snprintf(indir, sizeof indir, "%.255s", progdir);
    std::snprintf(inname, sizeof inname, "%s", name);
    infmt = FMT_VRX;
}

// Whether the library in indir/inname opens and holds entry n; when not, the
// reader is left to say why (it opens the file again and refuses).
bool library_entry_exists(int n)
{
    char path[2 * FILE_NAME_CHARS];
    join_path(indir, inname, path, sizeof path);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        VRXFIN(n, 0);   // shows that the file cannot be opened
        return false;
    }
    char line[512];
    int found = 0;
    while (found < n && std::fgets(line, sizeof line, f) != nullptr)
        found += std::strncmp(line, "{VRX", 4) == 0 ? 1 : 0;
    std::fclose(f);
    if (found < n) {
        VRXFIN(n, 0);   // shows that the entry is not there
        return false;
    }
    return true;
}

// Reads an entry, merged (as the next free substructure) or replacing the
// structure; placed beside the old atoms when merged and `place` is set.
int read_entry(const char* library, int entry, bool merge, bool place)
{
    use_library(library);
    // A damaged library leaves the structure as it was, whatever it holds.
    std::unique_ptr<KeptStructure> kept;
    if (!merge) {
        // The entry replaces what little there is (at most one atom): the
        // reader appends, so the tables are emptied first.
        if (!library_entry_exists(entry))
            return 0;
        kept = std::make_unique<KeptStructure>();
        const ResidueList keep = reslist;   // the palette's residue list goes on
        empty_structure_tables();
        reslist = keep;
    }
    if (VRXFIN(entry, merge ? 1 : 0) != 1) {
        if (kept)
            kept->restore();
        return 0;
    }
    if (merge && place)
        place_merged_substructure();
    if (!merge)
        reset_substructures();   // the entry is the main structure, substructure 0
    return 1;
}

// The common end of every reader: types, hydrogen-bond marks, no current
// substructure, the window title.
void finish_read()
{
    show_status(type_atoms());
    if (ffterms.use_hbond)
        mark_hbond_donors();
    substr.cur = -1;
    update_title();
}

// After a join: lone pairs off, hydrogens filled in, types, one substructure.
void after_join()
{
    remove_lone_pairs(0);
    show_status(add_hydrogens());
    show_status(type_atoms());
    reset_substructures();
}

int first_flagged(uint32_t flag, int from, int to)
{
    for (int i = from; i <= to; ++i)
        if (atoms[i].flags & flag)
            return i;
    return 0;
}

int read_plain(const char* library, int id, int entries)
{
    const int entry = id - 100;
    if (entry < 1 || entry > entries)
        return 0;
    if (!read_entry(library, entry, natom > 1, true))
        return 0;
    finish_read();
    return 1;
}

} // namespace

void find_link_atoms(int* out_n, int* out_c)
{
    *out_n = 0;
    *out_c = first_flagged(AP_CTERM, 1, natom - 1);
    if (*out_c != 0)
        *out_n = first_flagged(AP_NTERM, *out_c + 1, natom - 1);
}

void find_group_anchor(int* out)
{
    const int a = first_flagged(AP_FG, 1, natom - 1);
    if (a != 0)
        *out = a;
}

int sugar_entry(int id, int anomer)
{
    if (id >= 101 && id <= 108)
        return id - 100;
    if (id >= 109 && id <= 116) {
        const int k = id - 108;
        return anomer == LINK_BETA_GLYCOSIDIC ? 2 * k + 7 : 2 * k + 8;
    }
    if (id >= 117 && id <= 125)
        return id - 92;
    return 0;
}

int aa_entry(int code)
{
    if (code >= 1 && code <= 24)
        return code;
    if (code >= CAP_ACET && code <= CAP_NH2)
        return code - 18;
    return 0;
}

int nu_entry(int id, int kind)
{
    const bool dna = kind == 0;
    switch (id) {
    case 101: return dna ? 2 : 1;
    case 102: return 7;
    case 103: return dna ? 6 : 5;
    case 104: return dna ? 4 : 3;
    case 105: return 8;
    default: return 0;
    }
}

int read_rings_template(int id) { return read_plain("rings.sst", id, RINGS_ENTRIES); }
int read_orgmet_template(int id) { return read_plain("orgmet.sst", id, ORGMET_ENTRIES); }
int read_ts_template(int id) { return read_plain("ts.sst", id, TS_ENTRIES); }

int read_fg_template(int id)
{
    const int entry = id - 100;
    if (entry < 1 || entry > FG_ENTRIES)
        return 0;
    if (!read_entry("fg.sst", entry, natom > 1, true))
        return 0;
    int anchor = 0;
    find_group_anchor(&anchor);
    if (anchor != 0) {
        // The group stands in for the atom the user picked: that atom and
        // the group's attach atom go, and their neighbours are bonded.
        selected[2] = selected[1];
        selected[1] = anchor;
        connect_substructure(LINK_ALPHA_HELIX, 0, 0.0f, 0.0f);
        after_join();
    }
    reset_substructures();
    finish_read();
    return 1;
}

int read_sugar_template(int id, int join, int anomer, int linkage, float phi, float psi)
{
    const int entry = sugar_entry(id, anomer);
    if (entry == 0)
        return 0;
    const bool merge = natom >= 1;
    if (!read_entry("su.sst", entry, merge, join == 0))
        return 0;
    if (join == 1) {
        int n = 0, c = 0;
        find_link_atoms(&n, &c);
        if (n != 0 && c != 0 && merge) {
            int att = n;
            if (linkage == 2)
                att = get_o2_atom();
            else if (linkage == 3)
                att = get_o3_atom();
            else if (linkage == 6)
                att = get_o6_atom();
            selected[1] = att;
            selected[2] = c;
            connect_substructure(anomer, 0, phi, psi);
            after_join();
        }
        reset_substructures();
    }
    finish_read();
    return 1;
}

int read_aa_template(int code, int join, int geometry)
{
    const int entry = aa_entry(code);
    if (entry == 0)
        return 0;
    const bool merge = natom >= 1;
    const int before = merge ? natom : 0;
    if (!read_entry("aa.sst", entry, merge, join == 0))
        return 0;
    show_status(type_atoms());
    // Proline and hydroxyproline close a ring through their nitrogen: phi is theirs.
    const int ringflag = (code == 16 || code == 24) ? 1 : 0;
    // The new residue's PDB names: the next number of the chain it joins
    // (a cap at the amino end the number before), else residue 1 of a new chain.
    char chain = '\0';
    int resseq = 1;
    int joined_to = 0, term = 0, group = 0, n = 0, c = 0;
    if (code >= CAP_ACET) {
        term = first_flagged(code <= CAP_FORM ? AP_NTERM : AP_CTERM, 1, natom);
        find_group_anchor(&group);
        if (term != 0 && group != 0)
            joined_to = atoms[term].iat[0];
    } else if (join == 1) {
        find_link_atoms(&n, &c);
        if (n != 0 && c != 0)
            joined_to = atoms[c].iat[0];
    }
    const PdbLabel chain_end = joined_to >= 1 ? pdb_label(joined_to) : PdbLabel{};
    if (chain_end.built) {
        chain = chain_end.chain;
        resseq = chain_end.resseq + (code == CAP_ACET || code == CAP_FORM ? -1 : 1);
    } else {
        chain = free_pdb_chain();
    }
    name_amino_template(before + 1, natom, code, chain, resseq);
    if (code >= CAP_ACET) {
        if (term != 0 && group != 0) {
            selected[1] = term;
            selected[2] = group;
            connect_substructure(geometry, ringflag, 0.0f, 0.0f);
            after_join();
        }
    } else if (join == 1) {
        if (n != 0 && c != 0) {
            selected[1] = n;
            selected[2] = c;
            connect_substructure(geometry, ringflag, 0.0f, 0.0f);
            after_join();
        }
    }
    // The hydrogens the join and the hydrogen fill made anew.
    name_all_new_hydrogens();
    finish_read();
    return 1;
}

int read_nu_template(int id, int kind, int join, int helix)
{
    (void)helix;
    const int entry = nu_entry(id, kind);
    if (entry == 0)
        return 0;
    if (!read_entry("nu.sst", entry, natom >= 1, join == 0))
        return 0;
    finish_read();
    return 1;
}

int read_hetero_template(int entry)
{
    if (entry < 1)
        return 0;
    if (!read_entry("hetero.sst", entry, natom >= 2, true))
        return 0;
    // The library holds elements, not types: the typer gives them.
    finish_read();
    return 1;
}

int read_hetero_titles(std::vector<std::string>& titles)
{
    titles.clear();
    use_library("hetero.sst");
    char path[2 * FILE_NAME_CHARS];
    join_path(indir, inname, path, sizeof path);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        char msg[2 * FILE_NAME_CHARS + 64];
        std::snprintf(msg, sizeof msg, "Cannot open the file %s", path);
        show_error(msg, "Heterocycles");
        return 0;
    }
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "{VRX", 4) != 0)
            continue;
        char word[64] = "";
        if (std::sscanf(line, "{VRX %63s", word) == 1)
            titles.emplace_back(word);
        else
            titles.emplace_back("");
    }
    std::fclose(f);
    return 1;
}
