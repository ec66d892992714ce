// The electrostatics and solvation option dialogs' effect on the settings.
#include "calc/elecopts.h"

#include <cstdio>

#include "forcefield/ffield.h"

namespace {

// Carries the choices made in three option dialogs into the shared ffchoice, ffterms and gbsa
// settings. Each init fills its controls from those settings. Each command handler takes a control
// id and returns either OPT_STAY or the id that ends the dialog. Buttons change their setting at
// once, while typed numbers are read only on OK.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;

void show_number(DlgHandle dlg, int id, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f", value);
    set_dlg_text(dlg, id, text);
}

void show_elecmode(DlgHandle dlg)
{
    const int qq = ffchoice.elecmode == ELEC_QQ ? 1 : 0;
    set_dlg_check(dlg, DPDP_CHARGES, qq);
    // The second check is the complement of the first, so exactly one is on whatever code elecmode
    // holds.
    set_dlg_check(dlg, DPDP_DIPOLES, 1 - qq);
}

void show_method(DlgHandle dlg)
{
    set_dlg_check(dlg, SOLV_STILL, gbsa.method == GB_STILL ? 1 : 0);
    set_dlg_check(dlg, SOLV_HCT, gbsa.method == GB_HCT ? 1 : 0);
}

} // namespace

void dielc_init(DlgHandle dlg) { show_number(dlg, DIELC_EDIT, ffchoice.dielectric); }

int dielc_command(DlgHandle dlg, int id)
{
    switch (id) {
    case DIELC_DEFAULT:
        ffchoice.dielc_user = 0;
        ffchoice.dielectric = ffchoice.ffsel == FF_QFX || ffchoice.ffsel == FF_MM3 ? 1.5 : 1.0;
        show_number(dlg, DIELC_EDIT, ffchoice.dielectric);
        return OPT_STAY;
    case ID_OK: {
        const double v = get_dlg_double(dlg, DIELC_EDIT);
        // A zero or negative entry leaves the old constant and dielc_user alone, yet the dialog
        // still closes.
        if (v > 0.0) {
            ffchoice.dielectric = v;
            ffchoice.dielc_user = 1;
        }
        return ID_OK;
    }
    default:
        return OPT_STAY;
    }
}

void dpdp_init(DlgHandle dlg) { show_elecmode(dlg); }

int dpdp_command(DlgHandle dlg, int id)
{
    switch (id) {
    case DPDP_CHARGES:
        ffchoice.elecmode = ELEC_QQ;
        ffterms.use_charge = 1;
        ffterms.use_dipole = 0;
        show_elecmode(dlg);
        return OPT_STAY;
    case DPDP_DIPOLES:
        // Any code but ELEC_QQ means bond dipoles; this dialog stores 0.
        ffchoice.elecmode = 0;
        ffterms.use_charge = 0;
        ffterms.use_dipole = 1;
        show_elecmode(dlg);
        return OPT_STAY;
    case ID_OK:
        return ID_OK;
    default:
        return OPT_STAY;
    }
}

void solvmodel_init(DlgHandle dlg)
{
    show_method(dlg);
    show_number(dlg, SOLV_SOLVENT, gbsa.solvent_dielectric);
    show_number(dlg, SOLV_INTERNAL, gbsa.internal_dielectric);
}

int solvmodel_command(DlgHandle dlg, int id)
{
    switch (id) {
    case SOLV_STILL:
    case SOLV_HCT:
        gbsa.method = id == SOLV_STILL ? GB_STILL : GB_HCT;
        show_method(dlg);
        return OPT_STAY;
    case ID_OK: {
        const double solvent = get_dlg_double(dlg, SOLV_SOLVENT);
        const double internal = get_dlg_double(dlg, SOLV_INTERNAL);
        // The bounds differ: 1.0 is accepted for the internal constant but not for the solvent.
        // Each entry is judged alone, so a rejected one keeps its old value while the other is
        // stored.
        if (solvent > 1.0)
            gbsa.solvent_dielectric = solvent;
        if (internal >= 1.0)
            gbsa.internal_dielectric = internal;
        ffterms.use_gbsa = 1;
        // Cancel leaves GB_NONE behind, so a later OK without a click on a method would otherwise
        // turn the term on with none chosen.
        if (gbsa.method == GB_NONE)
            gbsa.method = GB_STILL;
        return ID_OK;
    }
    case ID_CANCEL:
        ffterms.use_gbsa = 0;
        gbsa.method = GB_NONE;
        return ID_CANCEL;
    default:
        return OPT_STAY;
    }
}
