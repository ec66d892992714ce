// The pi option dialogs' behaviour over the dialog-item seam.
#include "shell/piopts.h"

#include "calc/calc.h"
#include "forcefield/typing/piatoms.h"
#include "model/atoms.h"
#include "ui/msgbox.h"

namespace {

// Turns clicks in two pi dialogs into state and redraws the check marks from that state, so the
// buttons of a pair cannot disagree. The pi atom dialog keeps its choice in d.mode and acts on it
// at OK. The options dialog writes each choice to pistuf at the click, so OK has only the
// multiplicity left to read and check.
void show_qfx_options(DlgHandle dlg)
{
    set_dlg_check(dlg, QFXOPT_RHF, pistuf.scf == 1);
    set_dlg_check(dlg, QFXOPT_UHF, pistuf.scf != 1);
    set_dlg_check(dlg, QFXOPT_HUCKEL, pistuf.huckel == 1);
    set_dlg_check(dlg, QFXOPT_FULLSCF, pistuf.huckel != 1);
    set_dlg_check(dlg, QFXOPT_NONPLANAR, pistuf.planar != 1);
    set_dlg_check(dlg, QFXOPT_PLANAR, pistuf.planar == 1);
}

int count_pi_atoms()
{
    int n = 0;
    // Atoms are numbered from 1, so the loop runs up to and including natom.
    for (int i = 1; i <= natom; ++i)
        n += (atoms[i].flags & AF_PI) != 0;
    return n;
}

} // namespace

void piselect_init(DlgHandle dlg, PiSelectDialog& d)
{
    d.mode = 0;
    set_dlg_check(dlg, PISEL_ALL, 1);
    set_dlg_check(dlg, PISEL_SELECTED, 0);
}

DlgAction piselect_command(DlgHandle dlg, PiSelectDialog& d, int id)
{
    switch (id) {
    case PISEL_ALL:
    case PISEL_SELECTED:
        d.mode = id == PISEL_ALL ? 0 : 1;
        set_dlg_check(dlg, PISEL_ALL, d.mode == 0);
        set_dlg_check(dlg, PISEL_SELECTED, d.mode == 1);
        return DLG_STAY;
    case DLG_OK:
        // The mode goes over as it stands: 0 for all atoms, 1 for the selected ones.
        mark_pi_atoms(d.mode);
        return DLG_CLOSE;
    case DLG_CANCEL: return DLG_CLOSE;
    default: return DLG_STAY;
    }
}

void qfxopt_init(DlgHandle dlg)
{
    show_qfx_options(dlg);
    set_dlg_text(dlg, QFXOPT_MULT, "1");
}

DlgAction qfxopt_command(DlgHandle dlg, int id)
{
    switch (id) {
    case QFXOPT_RHF: pistuf.scf = 1; break;
    case QFXOPT_UHF: pistuf.scf = 2; break;
    case QFXOPT_HUCKEL: pistuf.huckel = 1; break;
    case QFXOPT_FULLSCF: pistuf.huckel = 0; break;
    case QFXOPT_NONPLANAR: pistuf.planar = 0; break;
    case QFXOPT_PLANAR: pistuf.planar = 1; break;
    case DLG_OK: {
        const int mult = get_dlg_int(dlg, QFXOPT_MULT);
        if (mult > 1)
            pistuf.mult = mult;
        // A structure without pi atoms has no pi system to check against.
        const int npi = count_pi_atoms();
        // The multiplicity must stay below the pi atom count: with 4 pi atoms, 3 passes and 4
        // keeps the dialog open.
        if (npi > 0 && npi <= pistuf.mult) {
            show_error(" Multiplicity is to large for this pi system", "Error");
            return DLG_STAY;
        }
        return DLG_CLOSE;
    }
    case DLG_CANCEL:
        pistuf.planar = 1;
        pistuf.scf = 1;
        pistuf.huckel = 0;
        pistuf.mult = 1;
        show_qfx_options(dlg);
        return DLG_CLOSE;
    default: return DLG_STAY;
    }
    // Only the option buttons get here, since the other cases return.
    show_qfx_options(dlg);
    return DLG_STAY;
}
