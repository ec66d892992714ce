// The command side of a conformer search: what the user sees when a search
// has ended (its message box, and the lowest conformer minimized again).
#pragma once

struct KqfxOutcome;

// Shows the outcome's message, then, when asked, minimizes the current
// structure (the lowest conformer) with the report quiet, as the search's
// own end does.
void finish_kqfx_command(const KqfxOutcome& out);
