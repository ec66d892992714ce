// Save Graphic's JPEG picture and the movie player's frame pictures: the
// view drawn afresh, read back and compressed.
#include "graphics/jpeg_win.h"

#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/fileio.h"
#include "graphics/capture_win.h"
#include "graphics/jpeg.h"
#include "ui/msgbox.h"

int write_jpeg(int quality)
{
    int w = 0, h = 0;
    const std::vector<unsigned char> gl = capture_frame(PixelLayout::RGB, &w, &h);
    char path[520];
    join_path(outdir, outname, path, sizeof path);
    std::string why;
    if (gl.empty()) {
        why = "The picture is empty: the view has no area to save.";
    } else {
        const std::vector<unsigned char> rows = flip_rows(gl.data(), 3 * w, h);
        why = write_jpeg_file(path, rows.data(), w, h, quality);
    }
    if (!why.empty()) {
        show_error(why.c_str(), "Save Graphic");
        return 0;
    }
    return 1;
}
