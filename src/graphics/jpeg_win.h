// The view saved as a JPEG picture.
#pragma once

// Writes a fresh frame of the view (width cut to a multiple of 4) at the
// quality to outdir\outname. 1 when written; 0 after telling the user why not.
int write_jpeg(int quality);
