// The parsed form of a standard parameter file kept on disk: after a clean
// read (no line skipped) the tables are written to an image file in a
// folder chosen by the caller, keyed by the parameter file's size and a
// hash of its bytes; the next load of the same file (a new process) copies
// the image back instead of parsing the text. Any difference in the file,
// in the program's table layout or in the image itself makes the image
// unusable and the file is parsed as before (and the image written anew).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The folder of the images; empty (the default) keeps no images.
extern char param_image_dir[260];

// What a read did besides filling the tables: the shared switches and
// settings its lines set, so that an image sets them too.
struct ParamReadEffects {
    int forcefield = 0;     // a "forcefield" line: ffparm is set from ffname
    int dielectric = 0;     // a "dielectric" line (value in dielectric_value)
    double dielectric_value = 0.0;
    int vdw_words = 0;      // words set, bits: 1 vdwtype, 2 radiustype, 4 radiussize, 8 radiusrule,
                            // 16 epsilonrule, 32 the force-field name
    int use_lj = 0, use_buck = 0, use_mmffvdw = 0, use_bgauss = 0;
    int clean = 0;          // 1 when every keyword line was stored (none skipped, no table full)
};

// Of the last read_parameter_stream.
const ParamReadEffects& last_param_read_effects();
// The summary lines the reader prints after a load.
void print_param_summary();

// The 64-bit hash of a byte string that keys an image.
std::uint64_t param_image_hash(std::string_view bytes);

// The tables as an image body (the state a clear and a read of one file
// leave), and back: apply_param_image clears the tables and fills them from
// body; false (tables cleared only when the body passed its checks) when the
// body is damaged or made by another table layout.
std::string param_image_body(const ParamReadEffects& effects);
bool apply_param_image(std::string_view body);

// Loads the standard file at path from its image in param_image_dir when
// one matches the file's bytes: the tables, switches and summary as a read
// of the file gives them. False when there is no usable image.
bool load_param_image(const char* path);
// Writes the image of the tables just read from path (after a clean read).
void save_param_image(const char* path);
// Loads done from an image since start-up.
extern int param_image_loads;
