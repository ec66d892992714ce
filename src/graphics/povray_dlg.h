// The POV-Ray export dialogs and the Save Graphic command that opens them.
#pragma once

// Runs the POVRAY dialog; on OK writes the scene and returns write_povray's
// result, otherwise the dialog's result (0).
int open_povray_dialog();

// Picture kinds of the Save Graphic file dialog.
enum { IMAGE_JPEG = 1, IMAGE_POVRAY = 2 };
// The save dialog of pictures ("JPEG (*.jpg)", "POVRAY (*.pov)"): on OK sets
// outdir and outname and the kind (by the filter, or by a typed extension)
// and returns 1; 0 when cancelled.
int choose_image_file(int* kind);

// File > Save Graphic: a JPEG of the view at quality 100, or the POVRAY
// dialog with the export settings reset. Nothing happens when the file
// dialog is cancelled.
void save_graphic(int unused);
