// The set-up dialogs that File > Save opens for the quantum-chemistry
// inputs; each writes the file on OK. The modal ones return 1 after OK and
// 0 after Cancel; GAUSDAT is modeless and returns 1 when it is shown.
#pragma once

int open_mopdat_dialog();
int open_gausdat_dialog();
int open_gamesdat_dialog();
int open_hondodat_dialog();
int open_adfdat_dialog();
int open_pqsdat_dialog();
int open_qchemdat_dialog();

// The writer (or set-up dialog) of a quantum-chemistry input format code;
// nullptr for other codes.
using QmWriter = int (*)();
QmWriter qm_input_writer(int fmt);
