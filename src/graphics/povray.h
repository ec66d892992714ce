// POV-Ray scene export: the export settings, POV-Ray's colour and finish
// names, and the writer of the scene description (spheres or blob
// components for atoms, half-cylinders for bonds, an optional stereo pair).
#pragma once

#include <array>
#include <cstdio>
#include <vector>

constexpr int POV_NENTRIES = 87;    // colour records: atomic numbers 0..86 or substructure keys 1..32
constexpr int POV_NCOLOURS = 129;   // names of POV-Ray's colors.inc
constexpr int POV_NFINISHES = 14;   // finish names
constexpr int POV_NSUBKEYS = 32;    // substructure keys 1..32

// One colour record of the export.
struct PovEntry {
    int radius_done;   // the radius of this atomic number has been declared
    int rowkey;        // key shown in row k of the dialog's atom list (k = this record's index)
    int colour;        // index into pov_colours
    int finish;        // index into pov_finishes
    int tex_done;      // the texture of this substructure key has been declared
};

// Export settings, reset by set_povray_defaults before every export.
struct PovSet {
    int blob;          // atoms written as blob components
    int cpk;           // space-filling spheres
    int ballstick;     // small spheres and bond cylinders
    int stick;         // bond cylinders with joint spheres
    int bkgcolour;     // index into pov_colours of the background
    int stereo;        // write a stereo pair
    int floor;         // write a floor plane
    float bondradius;  // Bond_Radius
    float atomfactor;  // Radius_Scale before the style correction
    float transmit;    // transmittance of the blob textures, 0..1
    std::array<PovEntry, POV_NENTRIES> povent;   // by atomic number or substructure key
};
extern PovSet povset;

struct PovColour {
    char name[28];     // POV-Ray colour name, as written in the scene
    float r, g, b;     // 0..1, for the dialog swatches only
};
extern const std::array<PovColour, POV_NCOLOURS> pov_colours;
extern const std::array<const char*, POV_NFINISHES> pov_finishes;

// Indices of the colours and finishes the defaults use.
enum {
    POVCOL_BLUE = 3,
    POVCOL_WHITE = 126,
    POVFIN_METALLIC = 7,
    POVFIN_PLASTIC = 11,
};

// Every povset field to its default; the colour records by element, or by
// substructure in label mode 'm'.
void set_povray_defaults();

// Writes the scene of the current structure to outdir/outname. Returns 1
// when the whole file was written; 0 (after a warning box) when the file
// cannot be created or written.
int write_povray();
// The scene text itself, into an open stream.
void write_povray_stream(FILE* f);

// Substructure key of an atom: b + 1 for its lowest substructure bit b in
// 1..31, else 1.
int pov_substructure_key(int atom);
// True when the scene colours atoms by substructure (label mode 'm').
bool pov_colour_by_substructure();

// The dialog's atom list: one key per element present (atomic number) or
// per substructure key present, in order of first appearance; lone pairs
// left out. Also stores each row's key in povent[row].rowkey.
std::vector<int> povray_list_keys();
// Text of a list row for its key: the element symbol or "SS<key>".
void povray_row_text(int key, char* text, int size);
// The colour record of a key (nullptr when the key has none, e.g. above 86).
PovEntry* povray_entry(int key);
