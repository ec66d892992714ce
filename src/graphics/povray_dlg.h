// The POV-Ray export dialogs and the Save Graphic command that opens them.
#pragma once

// Runs the POVRAY dialog; on OK writes the scene and returns write_povray's
// result, otherwise the dialog's result (0).
int open_povray_dialog();

// File > Save Graphic: asks for the .pov file, resets the export settings
// and runs the POVRAY dialog. Nothing happens when the file dialog is cancelled.
void save_graphic(int unused);
