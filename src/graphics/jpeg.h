// JPEG pictures of the view: the byte layout of a captured frame and the
// compression of RGB rows into a file through libjpeg.
#pragma once

#include <string>
#include <vector>

// Width of a saved or recorded frame: the client width cut down to a
// multiple of 4, so 3-byte pixel rows need no padding.
inline int frame_width(int client_width) { return client_width > 0 ? client_width & ~3 : 0; }

// Rows of a frame read bottom row first (as OpenGL reads), turned into rows
// top row first (as a JPEG stores them); bytes_per_row each.
std::vector<unsigned char> flip_rows(const unsigned char* bottom_first, int bytes_per_row, int height);

// Compresses width x height RGB pixels (3 bytes each, top row first) at
// quality 1..100 with baseline tables into the file at path. The file is
// written beside the target first and takes its place only when complete.
// Empty on success, else the reason (nothing is left behind).
std::string write_jpeg_file(const std::string& path, const unsigned char* rgb, int width, int height, int quality);

// A JPEG file decoded to RGB rows, top first (for checks of what was written).
struct DecodedJpeg {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::string error;   // empty when decoded
};
DecodedJpeg read_jpeg_file(const std::string& path);
