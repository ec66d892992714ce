// The end of a conformer-search command: the message box and the final
// minimization of the lowest conformer.
#include "shell/kqfxcmd.h"

#include "calc/report.h"
#include "calc/setup.h"
#include "search/kqfx.h"
#include "shell/calcrun.h"
#include "ui/msgbox.h"

void finish_kqfx_command(const KqfxOutcome& out)
{
    if (!out.message.empty()) {
        if (out.done)
            show_info(out.message.c_str(), out.caption.c_str());
        else
            show_error(out.message.c_str(), out.caption.c_str());
    }
    if (out.reminimize) {
        quietflag = 1;
        run_calculation(JOB_MINIMIZE);
        quietflag = 0;
    }
}
