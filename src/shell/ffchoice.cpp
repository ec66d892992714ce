// Force Field menu choices.
#include "shell/ffchoice.h"

#include "../resources/resource.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/typing.h"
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
    ffchoice.ffsel = ff;
    if (ff == FF_QFX) {
        ffchoice.elecmode = ELEC_QQ;
        // QFX needs its lone pairs, and they are counted and placed only
        // while its parameters are the ones loaded. The atoms the structure
        // has keep their numbers and positions: only what is missing is
        // added, so a choice of force field never changes the molecule.
        if (ffchoice.ffparm != FF_QFX)
            show_status(load_ff_params(FF_QFX));
        show_status(complete_hydrogens());
        show_status(type_atoms());
        rebuild_bond_list();
    } else if (ff == FF_MM3) {
        ffchoice.elecmode = ELEC_DPDP;
    }
}
