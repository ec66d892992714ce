// Assign Sym: the point-group search on a copy of the structure.
#include "analysis/symmetry.h"

#include "base/status.h"
#include "calc/pointgroup.h"
#include "model/atoms.h"

void assign_symmetry(int flag)
{
    if (flag != 0 || natom < 1)
        return;
    double** t = alloc_sym_table();
    copy_atoms_to_table(t);
    char name[8] = "";
    Status report;
    find_point_group(0, name, t, &report);
    free_sym_table(t);
    show_status(report);
}

void assign_symmetry_command(int)
{
    if (natom > 1)
        assign_symmetry(0);
}
