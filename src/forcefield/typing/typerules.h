// Rule-based atom typing: the QFX, MM3, MMFF94, OPLS-UA and OPLS-AA type
// columns of every atom from its element, neighbours, bond orders, small
// rings and aromaticity.
#pragma once

#include "base/status.h"

// Types atoms 1..natom in place, then activates ffparm's column (FField). The
// status carries the messages of the small-ring tables and of FField.
Status apply_typing_rules();
