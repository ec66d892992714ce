// Force Field menu choices.
#include "shell/ffchoice.h"

#include "../resources/resource.h"
#include "calc/derived.h"
#include "calc/fieldatoms.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"

int force_field_of_command(int id)
{
    switch (id) {
    case CMD_FF_QFX: return FF_QFX;
    case CMD_FF_MM3: return FF_MM3;
    case CMD_FF_MMFF94: return FF_MMFF94;
    case CMD_FF_OPLSUA: return FF_OPLSUA;
    case CMD_FF_OPLSAA: return FF_OPLSAA;
    default: return 0;
    }
}

void choose_force_field(int ff)
{
    const int before = ffchoice.ffsel, atoms_before = natom;
    ffchoice.ffsel = ff;
    if (ff == FF_QFX) {
        ffchoice.elecmode = ELEC_QQ;
        // QFX takes explicit hydrogens: what another field's set-up took out
        // comes back as it was, and a structure without its hydrogens (a
        // skeleton) is completed. A switch of field never adds atoms the
        // structure did not have: lone pairs come back only where they were.
        if (ffchoice.ffparm != FF_QFX)
            show_status(load_ff_params(FF_QFX));
        restore_field_atoms();
        show_status(complete_hydrogens(false));
        show_status(type_atoms());
        rebuild_bond_list();
    } else if (ff == FF_MM3) {
        ffchoice.elecmode = ELEC_DPDP;
    }
    // The status bar names the dielectric constant the next calculation
    // takes: the one of this field's parameter file, unless the user set one.
    if (ffchoice.dielc_user == 0)
        ffchoice.dielectric = standard_dielectric(ff, ffchoice.dielectric);
    // The figures shown were computed under the field before.
    if (ff != before || natom != atoms_before)
        derived_changed(Change::FIELD);
}
