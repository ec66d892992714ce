// The DOCK dialog's work on dockset and the docking commands after it.
#include "shell/docksettings.h"

#include <cstdio>

#include "files/dispatch.h"
#include "model/atoms.h"
#include "ui/filedialogs.h"
#include "ui/msgbox.h"

namespace {

// Fills the docking dialog from default settings, moves checked field values into dockset, and
// starts the chosen docking run. The steps share dockset: dock_init resets it, OK overwrites it
// field by field, and dock_after_dialog starts the run after that. A refusal leaves the values
// stored before it in place, and the next opening resets them.
constexpr const char* SETUP_CAPTION = "Dock Setup";

void show_float(DlgHandle dlg, int id, float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(v));
    set_dlg_text(dlg, id, buf);
}

bool refuse(const char* text)
{
    show_error(text, SETUP_CAPTION);
    return false;
}

// A positive real field into *dst; false (with the message) otherwise.
bool read_positive(DlgHandle dlg, int id, float* dst, const char* message)
{
    const auto v = static_cast<float>(get_dlg_double(dlg, id));
    // Tested after narrowing to float, so 1e-50 becomes 0 and is refused; the negated form also
    // refuses NaN, which v <= 0 would let through.
    if (!(v > 0.0f))
        return refuse(message);
    *dst = v;
    return true;
}

bool read_fields(DlgHandle dlg)
{
    const int steps = get_dlg_int(dlg, DOCK_NOCHANGE);
    if (steps == 0)
        return refuse("You must enter the number of steps.");
    dockset.nochange = steps;
    // The && chain stops at the first refusal, so one message appears and the later fields keep
    // their old values.
    return read_positive(dlg, DOCK_DISPLACEMENT, &dockset.displacement,
                         "You must enter the XYZ dispalcement value.") &&
           read_positive(dlg, DOCK_BASEANGLE, &dockset.baseangle, "You must enter a base angle.") &&
           read_positive(dlg, DOCK_STARTTEMP, &dockset.starttemp, "You must enter a temperature.") &&
           read_positive(dlg, DOCK_COOLING, &dockset.cooling, "You must enter a Cooling Decrement.") &&
           read_positive(dlg, DOCK_ECHANGE, &dockset.echange, "You must enter a Energy Change/Cycle.");
}

} // namespace

void dock_init(DlgHandle dlg)
{
    // Must come first, since the fields are filled from dockset.
    reset_dock_settings();
    show_float(dlg, DOCK_DISPLACEMENT, dockset.displacement);
    show_float(dlg, DOCK_BASEANGLE, dockset.baseangle);
    show_float(dlg, DOCK_STARTTEMP, dockset.starttemp);
    show_float(dlg, DOCK_COOLING, dockset.cooling);
    show_float(dlg, DOCK_ECHANGE, dockset.echange);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", dockset.nochange);
    set_dlg_text(dlg, DOCK_NOCHANGE, buf);
}

int dock_command(DlgHandle dlg, int id)
{
    switch (id) {
    case 1: return read_fields(dlg) ? 1 : DOCK_DLG_STAY;
    case 2: return 0;
    default: return DOCK_DLG_STAY;
    }
}

DockOutcome dock_after_dialog(int kind, int result, void (*open_output)(const char* caption))
{
    DockOutcome out;
    if (result != 1)
        return out;
    if (natom == 0) {
        show_error("There is no structure to dock.", SETUP_CAPTION);
        return out;
    }
    // The existing-file check runs only after a file was chosen; an answer other than 1 from
    // either ends here, before the Output window opens.
    if (choose_batch_output() != 1 || check_file_exists() != 1)
        return out;
    open_output("Dock");
    out = kind == DOCK_AUTO ? run_auto_dock() : run_dynamic_dock();
    if (!out.message.empty())
        show_error(out.message.c_str(), out.caption.c_str());
    return out;
}
