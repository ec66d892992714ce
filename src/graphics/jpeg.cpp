// JPEG compression of frames through libjpeg (API 62), with an error manager
// that returns to the caller instead of ending the program.
#include "graphics/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "graphics/imagefile.h"

namespace {

// Carries a fatal libjpeg error back to the function that started the work: compress and
// read_jpeg_file arm jump with setjmp, and error_exit fills message and jumps there.
struct ErrorManager {
    // Must stay the first member: libjpeg keeps only a pointer to it, which error_exit casts back
    // to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this handler to return, so it leaves by longjmp. The text is formatted
// first, while cinfo is still intact.
void error_exit(j_common_ptr cinfo)
{
    ErrorManager* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// Keeps warnings out of stderr; the image is still written.
void output_message(j_common_ptr) {}

// Compression into an open stream; empty on success. The stream is not closed.
std::string compress(FILE* f, const unsigned char* rgb, int width, int height, int quality)
{
    jpeg_compress_struct cinfo;
    ErrorManager err;
    // Zeroed so that jpeg_destroy_compress finds no memory manager to release if creation itself
    // fails.
    std::memset(&cinfo, 0, sizeof cinfo);
    // The handlers are installed before jpeg_create_compress, which can already raise an error.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = error_exit;
    err.pub.output_message = output_message;
    err.message[0] = '\0';
    // setjmp gives 0 on the first pass; a later error arrives here with 1.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return std::string("JPEG compression failed: ") + err.message;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Chooses its defaults from in_color_space, so that is set before, and sets a quality of its
    // own, so ours is set after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg advances next_scanline itself. With a width of 4, row 2 starts at byte 2 * 4 * 3
        // = 24.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return {};
}

} // namespace

std::vector<unsigned char> flip_rows(const unsigned char* bottom_first, int bytes_per_row, int height)
{
    std::vector<unsigned char> out(static_cast<size_t>(bytes_per_row) * (height > 0 ? height : 0));
    // Row i comes from row height - 1 - i: with 3 rows, output row 0 is input row 2. A height of
    // zero or less gives an empty result.
    for (int i = 0; i < height; ++i)
        std::memcpy(&out[static_cast<size_t>(i) * bytes_per_row],
                    bottom_first + static_cast<size_t>(height - 1 - i) * bytes_per_row, static_cast<size_t>(bytes_per_row));
    return out;
}

std::string write_jpeg_file(const std::string& path, const unsigned char* rgb, int width, int height, int quality)
{
    if (width <= 0 || height <= 0)
        return "The picture is empty: the view has no area to save.";
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;
    ImageFile out(path);
    if (out.stream() == nullptr)
        return "Cannot create " + path;
    std::string why = compress(out.stream(), rgb, width, height, quality);
    if (!why.empty())
        return why;   // the temporary is removed
    // Reached only after complete compression, so a failed one leaves an existing target as it
    // was.
    if (!out.commit())
        return "Cannot write " + path;
    return {};
}

// Failures are reported in error, with rgb left empty.
DecodedJpeg read_jpeg_file(const std::string& path)
{
    DecodedJpeg d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        d.error = "cannot open " + path;
        return d;
    }
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = error_exit;
    err.pub.output_message = output_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        d.error = err.message;
        d.rgb.clear();
        return d;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // Set after jpeg_read_header, which picks a default, and before decompression starts; the
    // three bytes per pixel below depend on it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is read after jpeg_start_decompress, which settles it.
    d.width = static_cast<int>(cinfo.output_width);
    d.height = static_cast<int>(cinfo.output_height);
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &d.rgb[static_cast<size_t>(cinfo.output_scanline) * d.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return d;
}
