// The Dynamics dialog's work on dynset.
#include "shell/dynsettings.h"

#include <cstdio>

#include "calc/calc.h"
#include "calc/dynamics.h"
#include "files/dispatch.h"
#include "model/atoms.h"
#include "shell/dynrun.h"
#include "ui/filedialogs.h"
#include "ui/msgbox.h"

namespace {

// Moves the dynamics settings between the dialog and dynset, and starts the run once the dialog
// has ended. dynam_init stores and shows the defaults; dynam_command acts on one button at a time,
// and OK goes through read_fields, which stores each field as it is accepted. RestartMD sets the
// continuation switch instead, which dynamics_after_dialog consults before calling run_dynamics.
// The time step and equilibration time are shown in fs but kept in ps, hence the factors of 1000
// and 0.001.
constexpr const char* SETUP_CAPTION = "Dynamics Setup";

void show_float(DlgHandle dlg, int id, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%6.2f", v);
    set_dlg_text(dlg, id, buf);
}

void show_int(DlgHandle dlg, int id, int v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", v);
    set_dlg_text(dlg, id, buf);
}

void show_defaults(DlgHandle dlg)
{
    // The defaults go into dynset first, because the fields below are filled from it.
    default_dynamics_settings();
    // The field counts thousands of steps; integer division drops the rest, so 2500 would show as
    // 2.
    show_int(dlg, DYN_RUNTIME, dynset.runlength / 1000);
    show_float(dlg, DYN_TIMESTEP, static_cast<double>(dynset.timestep) * 1000.0);
    show_float(dlg, DYN_INITTEMP, static_cast<double>(dynset.inittemp));
    show_float(dlg, DYN_BATHTEMP, static_cast<double>(dynset.bathtemp));
    show_float(dlg, DYN_VISCOSITY, static_cast<double>(dynset.viscosity));
    show_float(dlg, DYN_HEATTRANSFER, static_cast<double>(dynset.heattransfer) * 1000.0);
    show_float(dlg, DYN_EQUILTIME, static_cast<double>(dynset.equiltime) * 1000.0);
    // Setting and box are cleared together, because a click on DYN_SAMPLE flips the setting
    // without reading the box.
    dynset.sample = 0;
    set_dlg_check(dlg, DYN_SAMPLE, 0);
    show_int(dlg, DYN_SAMPLETIME, dynset.sampletime);
}

// A real-valued field kept as a float; the check applies to the float.
float field_float(DlgHandle dlg, int id) { return static_cast<float>(get_dlg_double(dlg, id)); }

bool refuse(const char* text)
{
    show_error(text, SETUP_CAPTION);
    return false;
}

// Reads and checks the fields in the dialog's order; false after a refusal.
bool read_fields(DlgHandle dlg)
{
    const int runtime = get_dlg_int(dlg, DYN_RUNTIME);
    if (runtime == 0)
        return refuse("You must enter a total run time.");
    // A run time whose steps would not fit an int is held at the largest that does.
    constexpr int MAX_RUNTIME = 2147483;
    // The clamp comes before the multiplication: 2147483 * 1000 = 2147483000 still fits a 32-bit
    // int, 2147484 * 1000 would overflow.
    dynset.runlength = (runtime > MAX_RUNTIME ? MAX_RUNTIME : runtime < -MAX_RUNTIME ? -MAX_RUNTIME : runtime) * 1000;
    float v = field_float(dlg, DYN_TIMESTEP);
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(v > 0.0f))
        return refuse("You must enter a time step value.");
    // From fs to ps: 2 becomes 0.002.
    dynset.timestep = v * 0.001f;
    v = field_float(dlg, DYN_INITTEMP);
    if (!(v > 0.0f))
        return refuse("You must enter a sample temperature.");
    dynset.inittemp = v;
    v = field_float(dlg, DYN_BATHTEMP);
    if (!(v > 0.0f))
        return refuse("You must enter a bath temperature.");
    dynset.bathtemp = v;
    v = field_float(dlg, DYN_VISCOSITY);
    if (v < 0.0f)
        return refuse("You must enter a Viscosity.");
    dynset.viscosity = v * 0.1f;
    v = field_float(dlg, DYN_HEATTRANSFER);
    if (!(v > 0.0f))
        return refuse("You must enter a heat transfer number.");
    dynset.heattransfer = v * 0.001f;
    v = field_float(dlg, DYN_EQUILTIME);
    if (!(v > 0.0f))
        return refuse("You must enter an equilibration time.");
    dynset.equiltime = v * 0.001f;
    // A run whose last step still falls inside the equilibration collects
    // nothing after it: say so before it starts.
    const double last_time = (static_cast<double>(dynset.runlength) - 1.0) * static_cast<double>(dynset.timestep);
    // 1000 steps of 1 fs end at 0.999 ps, so an equilibration of 1000 fs (1 ps) brings up the
    // question. The first test leaves out one-step runs and negative run lengths.
    if (dynset.runlength > 1 && last_time <= static_cast<double>(dynset.equiltime)) {
        char q[256];
        std::snprintf(q, sizeof q,
                      "The equilibration time (%g fs) covers the whole run (%g ps): every step of the run is "
                      "equilibration.\nRun anyway?",
                      static_cast<double>(dynset.equiltime) * 1000.0,
                      static_cast<double>(dynset.runlength) * static_cast<double>(dynset.timestep));
        // Cancel keeps the dialog open, with the values above already in dynset.
        if (!ask_ok_cancel(q, SETUP_CAPTION))
            return false;
    }
    if (dynset.sample == 1) {
        const int st = get_dlg_int(dlg, DYN_SAMPLETIME);
        if (st == 0)
            return refuse("You must enter a sample time.");
        // Raises short and negative times to the minimum: 3 becomes 5.
        dynset.sampletime = st < 5 ? 5 : st;
        // Declining the file does not refuse OK: the run goes ahead without snapshots.
        if (choose_batch_output() != 1 || check_file_exists() != 1)
            dynset.sample = 0;
    }
    return true;
}

} // namespace

void dynam_init(DlgHandle dlg)
{
    // A switch still on from before would make OK continue the old run instead of starting a fresh
    // one.
    set_dynamics_restart(0);
    show_defaults(dlg);
}

int dynam_command(DlgHandle dlg, int id)
{
    switch (id) {
    case DYN_DEFAULTS:
        dynam_init(dlg);
        return DYN_DLG_STAY;
    case DYN_SAMPLE:
        // The setting itself holds the state: 0 becomes 1 and 1 becomes 0, and the box is then
        // made to match.
        dynset.sample = 1 - dynset.sample;
        set_dlg_check(dlg, DYN_SAMPLE, dynset.sample);
        return DYN_DLG_STAY;
    case DYN_RESTART:
        set_dynamics_restart(1);
        return 1;
    case 1:
        // Ends without checking the fields; dynamics_after_dialog then reports the missing
        // structure.
        if (natom == 0)
            return 1;
        if (!read_fields(dlg))
            return DYN_DLG_STAY;
        dynset.running = 1;
        return 1;
    case 2:
        return 0;
    default:
        return DYN_DLG_STAY;
    }
}

int dynamics_after_dialog(int result, void (*open_output)(const char* caption))
{
    if (result != 1)
        return -1;
    // A continuation passes even with no atoms, since run_dynamics begins by reading the restart
    // file.
    if (natom == 0 && get_dynamics_restart() == 0) {
        dynset.running = 0;
        show_error("There is no structure to run dynamics on.", "Dynam Error");
        return -1;
    }
    open_output("Dynam");
    return run_dynamics();
}
