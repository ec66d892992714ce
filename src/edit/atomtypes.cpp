// Atom-type list and Set Atom Type over the parameter tables and the type
// columns of the selected atoms. Both reload parameter files, as each force
// field's type names live only in its own file.
#include "edit/atomtypes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "forcefield/ffield.h"
#include "forcefield/typing/typing.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/toolstate.h"
#include "ui/msgbox.h"

// Reads and edits the per-force-field type columns of atoms, checking each new number against the
// parameter tables of its own force field. The tables serve one force field at a time, so a file
// is loaded before its types are looked up, and the edit reloads the QFX file when it is done. A
// row index runs through the whole edit: it picks the entry here, the column in the atom and the
// dialog field. Row 0 has to stay QFX, because the edit takes element and mass from that row.
const SetTypeRow settype_rows[SETTYPE_ROWS] = {
    {"QFX Type:", FF_QFX, "QFX"},          {"MM3 Type:", FF_MM3, "MM3"},
    {"MMFF94 Type:", FF_MMFF94, "MMFF94"}, {"AMBER Type:", FF_AMBER, "AMBER"},
    {"Opls AA Type:", FF_OPLSAA, "OPLS-AA"},
};

namespace {

bool listed_field(int ff) { return ff == FF_MM3 || ff == FF_MMFF94 || ff == FF_AMBER || ff == FF_OPLSAA; }

// The type column of row r (0..SETTYPE_ROWS-1) of atom a.
int& column(int a, int r) { return *ff_type_column(atoms[a], settype_rows[r].ffcode); }

// The field as a whole integer; false for an empty or other text.
bool read_int(const char* text, int* value)
{
    if (text == nullptr)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // end still equals text when there were no digits, and anything left after the trailing blanks
    // refuses the field: "12 " gives 12, while "12a" and "1.5" fail. The range test comes before
    // the cast, so the value fits an int.
    if (end == text || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// A slot is a type only when it stores its own number, so gaps in the numbering fail. The range is
// tested first because t indexes the table.
bool known_type(int t) { return t >= 1 && t < MAXPRMTYPE && atomprm[t].type == t; }

void load_for_row(int ff)
{
    if (ffchoice.ffparm != ff)
        show_status(load_ff_params(ff));
}

} // namespace

std::vector<AtomTypeLine> atom_type_lines(int reload)
{
    const int ff = ffchoice.ffsel;
    if (listed_field(ff) || (reload && ff == FF_QFX))
        show_status(load_ff_params(ff));
    std::vector<AtomTypeLine> lines;
    for (int t = 1; t < MAXPRMTYPE; ++t)
        if (atomprm[t].type > 0) {
            char text[48];
            std::snprintf(text, sizeof text, "%d %s", atomprm[t].type, atomprm[t].description);
            lines.push_back({atomprm[t].type, text});
        }
    return lines;
}

int pick_atom_type(int type)
{
    // Tests ffparm, the tables now loaded, because known_type looks the number up in them.
    if (ffchoice.ffparm != FF_QFX || !known_type(type))
        return 0;
    toolmode = TOOL_ELEMENT;
    toolstate.drawtype = type;
    toolstate.pickkind = 0;
    return 1;
}

void close_atom_type_list()
{
    if (ffchoice.ffsel != FF_QFX)
        show_status(load_ff_params(FF_QFX));
}

int atom_type_column(int a, int r)
{
    if (a < 1 || a > natom || r < 0 || r >= SETTYPE_ROWS)
        return 0;
    return column(a, r);
}

int apply_atom_types(const int old[SETTYPE_ROWS], const char* const fields[SETTYPE_ROWS])
{
    int value[SETTYPE_ROWS];
    bool change[SETTYPE_ROWS];
    char names[SETTYPE_ROWS][8] = {};
    int mass_atnum = 0;
    float mass = 0.0f;
    // Every row is checked against its own file before any atom changes.
    for (int r = 0; r < SETTYPE_ROWS; ++r) {
        // When read_int fails, value[r] stays unset; the && and the change flag keep it from being
        // read later.
        change[r] = read_int(fields[r], &value[r]) && value[r] != old[r];
        if (!change[r])
            continue;
        load_for_row(settype_rows[r].ffcode);
        if (!known_type(value[r])) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "%d is not a %s atom type.\nNo type was changed.", value[r],
                          settype_rows[r].field);
            show_error(msg, "Set Atom Type");
            // The refused row may have brought in its own file, so the QFX tables go back before
            // returning.
            load_for_row(FF_QFX);
            return 0;
        }
        // Name, element and mass are copied now, since loading the next changed row's file
        // replaces the tables they come from.
        type_name(value[r], names[r]);
        if (r == 0) {
            mass_atnum = atomprm[value[r]].atnum;
            mass = atomprm[value[r]].mass;
        }
    }
    for (int k = 1; k <= natom && k < MAXATOM; ++k) {
        const int a = selected[k];
        // An invalid entry is skipped and does not end the scan, so gaps in the selection are
        // allowed.
        if (a < 1 || a > natom)
            continue;
        for (int r = 0; r < SETTYPE_ROWS; ++r) {
            if (!change[r])
                continue;
            column(a, r) = value[r];
            // Each changed row overwrites the name, so the last one wins: with rows 0 and 3
            // changed, the atom ends up with the AMBER name.
            std::snprintf(atoms[a].name, sizeof atoms[a].name, "%s", names[r]);
            if (ffchoice.fftyped == settype_rows[r].ffcode)
                atoms[a].type = value[r];
            // A QFX type names the element too.
            if (r == 0 && mass_atnum > 0) {
                atoms[a].atnum = mass_atnum;
                atoms[a].mass = mass;
            }
        }
    }
    show_status(load_ff_params(FF_QFX));
    return 1;
}
