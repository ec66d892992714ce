// POV-Ray scene export: the settings and their defaults, the colour and
// finish names of POV-Ray's include files, and the scene writer used by
// Save Graphic and the movie player.
#include "graphics/povray.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "base/fileio.h"
#include "base/filestate.h"
#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "graphics/display.h"
#include "ui/msgbox.h"

PovSet povset;

// colors.inc in alphabetical order (Mica, an alias of Black kept for
// textures.inc, is not offered). The grey steps and Orange carry one
// trailing blank, as the scenes have always been written.
const std::array<PovColour, POV_NCOLOURS> pov_colours = {
    PovColour{"Aquamarine", 0.439216f, 0.858824f, 0.576471f},   // 0
    PovColour{"BakersChoc", 0.36f, 0.2f, 0.09f},   // 1
    PovColour{"Black", 0.0f, 0.0f, 0.0f},   // 2
    PovColour{"Blue", 0.0f, 0.0f, 1.0f},   // 3
    PovColour{"BlueViolet", 0.62352f, 0.372549f, 0.623529f},   // 4
    PovColour{"Brass", 0.71f, 0.65f, 0.26f},   // 5
    PovColour{"BrightGold", 0.85f, 0.85f, 0.1f},   // 6
    PovColour{"Bronze", 0.55f, 0.47f, 0.14f},   // 7
    PovColour{"Bronze2", 0.65f, 0.49f, 0.24f},   // 8
    PovColour{"Brown", 0.647059f, 0.164706f, 0.164706f},   // 9
    PovColour{"CadetBlue", 0.372549f, 0.623529f, 0.623529f},   // 10
    PovColour{"Clear", 1.0f, 1.0f, 1.0f},   // 11
    PovColour{"CoolCopper", 0.85f, 0.53f, 0.1f},   // 12
    PovColour{"Copper", 0.72f, 0.45f, 0.2f},   // 13
    PovColour{"Coral", 1.0f, 0.498039f, 0.0f},   // 14
    PovColour{"CornflowerBlue", 0.258824f, 0.258824f, 0.435294f},   // 15
    PovColour{"Cyan", 0.0f, 1.0f, 1.0f},   // 16
    PovColour{"DarkBrown", 0.36f, 0.25f, 0.2f},   // 17
    PovColour{"DarkGreen", 0.184314f, 0.309804f, 0.184314f},   // 18
    PovColour{"DarkOliveGreen", 0.309804f, 0.309804f, 0.184314f},   // 19
    PovColour{"DarkOrchid", 0.6f, 0.196078f, 0.8f},   // 20
    PovColour{"DarkPurple", 0.53f, 0.12f, 0.47f},   // 21
    PovColour{"DarkSlateBlue", 0.119608f, 0.137255f, 0.556863f},   // 22
    PovColour{"DarkSlateGray", 0.184314f, 0.309804f, 0.309804f},   // 23
    PovColour{"DarkSlateGrey", 0.184314f, 0.309804f, 0.309804f},   // 24
    PovColour{"DarkTan", 0.59f, 0.41f, 0.31f},   // 25
    PovColour{"DarkTurquoise", 0.439216f, 0.576471f, 0.858824f},   // 26
    PovColour{"DarkWood", 0.52f, 0.37f, 0.26f},   // 27
    PovColour{"DimGray", 0.329412f, 0.329412f, 0.329412f},   // 28
    PovColour{"DimGrey", 0.329412f, 0.329412f, 0.329412f},   // 29
    PovColour{"DkGreenCopper", 0.29f, 0.46f, 0.43f},   // 30
    PovColour{"DustyRose", 0.52f, 0.39f, 0.39f},   // 31
    PovColour{"Feldspar", 0.82f, 0.57f, 0.46f},   // 32
    PovColour{"Firebrick", 0.556863f, 0.137255f, 0.137255f},   // 33
    PovColour{"Flesh", 0.96f, 0.8f, 0.69f},   // 34
    PovColour{"ForestGreen", 0.137255f, 0.556863f, 0.137255f},   // 35
    PovColour{"Gold", 0.8f, 0.498039f, 0.196078f},   // 36
    PovColour{"Goldenrod", 0.858824f, 0.858824f, 0.439216f},   // 37
    PovColour{"Gray", 0.752941f, 0.752941f, 0.752941f},   // 38
    PovColour{"Gray05 ", 0.05f, 0.05f, 0.05f},   // 39
    PovColour{"Gray10 ", 0.1f, 0.1f, 0.1f},   // 40
    PovColour{"Gray15 ", 0.15f, 0.15f, 0.15f},   // 41
    PovColour{"Gray20 ", 0.2f, 0.2f, 0.2f},   // 42
    PovColour{"Gray25 ", 0.25f, 0.25f, 0.25f},   // 43
    PovColour{"Gray30 ", 0.3f, 0.3f, 0.3f},   // 44
    PovColour{"Gray35 ", 0.35f, 0.35f, 0.35f},   // 45
    PovColour{"Gray40 ", 0.4f, 0.4f, 0.4f},   // 46
    PovColour{"Gray45 ", 0.45f, 0.45f, 0.45f},   // 47
    PovColour{"Gray50 ", 0.5f, 0.5f, 0.5f},   // 48
    PovColour{"Gray55 ", 0.55f, 0.55f, 0.55f},   // 49
    PovColour{"Gray60 ", 0.6f, 0.6f, 0.6f},   // 50
    PovColour{"Gray65 ", 0.65f, 0.65f, 0.65f},   // 51
    PovColour{"Gray70 ", 0.7f, 0.7f, 0.7f},   // 52
    PovColour{"Gray75 ", 0.75f, 0.75f, 0.75f},   // 53
    PovColour{"Gray80 ", 0.8f, 0.8f, 0.8f},   // 54
    PovColour{"Gray85 ", 0.85f, 0.85f, 0.85f},   // 55
    PovColour{"Gray90 ", 0.9f, 0.9f, 0.9f},   // 56
    PovColour{"Gray95 ", 0.95f, 0.95f, 0.95f},   // 57
    PovColour{"Green", 0.0f, 1.0f, 0.0f},   // 58
    PovColour{"GreenCopper", 0.32f, 0.49f, 0.46f},   // 59
    PovColour{"GreenYellow", 0.576471f, 0.858824f, 0.439216f},   // 60
    PovColour{"Grey", 0.752941f, 0.752941f, 0.752941f},   // 61
    PovColour{"HuntersGreen", 0.13f, 0.37f, 0.31f},   // 62
    PovColour{"IndianRed", 0.309804f, 0.184314f, 0.184314f},   // 63
    PovColour{"Khaki", 0.623529f, 0.623529f, 0.372549f},   // 64
    PovColour{"Light_Purple", 0.87f, 0.58f, 0.98f},   // 65
    PovColour{"LightBlue", 0.74902f, 0.847059f, 0.847059f},   // 66
    PovColour{"LightGray", 0.658824f, 0.658824f, 0.658824f},   // 67
    PovColour{"LightGrey", 0.658824f, 0.658824f, 0.658824f},   // 68
    PovColour{"LightSteelBlue", 0.560784f, 0.560784f, 0.737255f},   // 69
    PovColour{"LightWood", 0.91f, 0.76f, 0.65f},   // 70
    PovColour{"LimeGreen", 0.196078f, 0.8f, 0.196078f},   // 71
    PovColour{"Magenta", 1.0f, 0.0f, 1.0f},   // 72
    PovColour{"MandarinOrange", 0.89f, 0.47f, 0.2f},   // 73
    PovColour{"Maroon", 0.556863f, 0.137255f, 0.419608f},   // 74
    PovColour{"Med_Purple", 0.73f, 0.16f, 0.96f},   // 75
    PovColour{"MediumAquamarine", 0.196078f, 0.8f, 0.6f},   // 76
    PovColour{"MediumBlue", 0.196078f, 0.196078f, 0.8f},   // 77
    PovColour{"MediumForestGreen", 0.419608f, 0.556863f, 0.137255f},   // 78
    PovColour{"MediumGoldenrod", 0.917647f, 0.917647f, 0.678431f},   // 79
    PovColour{"MediumOrchid", 0.576471f, 0.439216f, 0.858824f},   // 80
    PovColour{"MediumSeaGreen", 0.258824f, 0.435294f, 0.258824f},   // 81
    PovColour{"MediumSlateBlue", 0.498039f, 0.0f, 1.0f},   // 82
    PovColour{"MediumSpringGreen", 0.498039f, 1.0f, 0.0f},   // 83
    PovColour{"MediumTurquoise", 0.439216f, 0.858824f, 0.858824f},   // 84
    PovColour{"MediumVioletRed", 0.858824f, 0.439216f, 0.576471f},   // 85
    PovColour{"MediumWood", 0.65f, 0.5f, 0.39f},   // 86
    PovColour{"MidnightBlue", 0.184314f, 0.184314f, 0.309804f},   // 87
    PovColour{"Navy", 0.137255f, 0.137255f, 0.556863f},   // 88
    PovColour{"NavyBlue", 0.137255f, 0.137255f, 0.556863f},   // 89
    PovColour{"NeonBlue", 0.3f, 0.3f, 1.0f},   // 90
    PovColour{"NeonPink", 1.0f, 0.43f, 0.78f},   // 91
    PovColour{"NewMidnightBlue", 0.0f, 0.0f, 0.61f},   // 92
    PovColour{"NewTan", 0.92f, 0.78f, 0.62f},   // 93
    PovColour{"OldGold", 0.81f, 0.71f, 0.23f},   // 94
    PovColour{"Orange ", 1.0f, 0.5f, 0.0f},   // 95
    PovColour{"OrangeRed", 1.0f, 0.25f, 0.0f},   // 96
    PovColour{"Orchid", 0.858824f, 0.439216f, 0.858824f},   // 97
    PovColour{"PaleGreen", 0.560784f, 0.737255f, 0.560784f},   // 98
    PovColour{"Pink", 0.737255f, 0.560784f, 0.560784f},   // 99
    PovColour{"Plum", 0.917647f, 0.678431f, 0.917647f},   // 100
    PovColour{"Quartz", 0.85f, 0.85f, 0.95f},   // 101
    PovColour{"Red", 1.0f, 0.0f, 0.0f},   // 102
    PovColour{"RichBlue", 0.35f, 0.35f, 0.67f},   // 103
    PovColour{"Salmon", 0.435294f, 0.258824f, 0.258824f},   // 104
    PovColour{"Scarlet", 0.55f, 0.09f, 0.09f},   // 105
    PovColour{"SeaGreen", 0.137255f, 0.556863f, 0.419608f},   // 106
    PovColour{"SemiSweetChoc", 0.42f, 0.26f, 0.15f},   // 107
    PovColour{"Sienna", 0.556863f, 0.419608f, 0.137255f},   // 108
    PovColour{"Silver", 0.9f, 0.91f, 0.98f},   // 109
    PovColour{"SkyBlue", 0.196078f, 0.6f, 0.8f},   // 110
    PovColour{"SlateBlue", 0.0f, 0.498039f, 1.0f},   // 111
    PovColour{"SpicyPink", 1.0f, 0.11f, 0.68f},   // 112
    PovColour{"SpringGreen", 0.0f, 1.0f, 0.498039f},   // 113
    PovColour{"SteelBlue", 0.137255f, 0.419608f, 0.556863f},   // 114
    PovColour{"SummerSky", 0.22f, 0.69f, 0.87f},   // 115
    PovColour{"Tan", 0.858824f, 0.576471f, 0.439216f},   // 116
    PovColour{"Thistle", 0.847059f, 0.74902f, 0.847059f},   // 117
    PovColour{"Turquoise", 0.678431f, 0.917647f, 0.917647f},   // 118
    PovColour{"Very_Light_Purple", 0.94f, 0.81f, 0.99f},   // 119
    PovColour{"VeryDarkBrown", 0.35f, 0.16f, 0.14f},   // 120
    PovColour{"Violet", 0.309804f, 0.184314f, 0.309804f},   // 121
    PovColour{"VioletRed", 0.8f, 0.196078f, 0.6f},   // 122
    PovColour{"VLightGray", 0.8f, 0.8f, 0.8f},   // 123
    PovColour{"VLightGrey", 0.8f, 0.8f, 0.8f},   // 124
    PovColour{"Wheat", 0.847059f, 0.847059f, 0.74902f},   // 125
    PovColour{"White", 1.0f, 1.0f, 1.0f},   // 126
    PovColour{"Yellow", 1.0f, 1.0f, 0.0f},   // 127
    PovColour{"YellowGreen", 0.6f, 0.8f, 0.196078f},   // 128
};

// Stored finish numbers index this list, so its order must agree with the POVFIN_ constants.
// "Plastic" is declared by write_povray_stream itself.
const std::array<const char*, POV_NFINISHES> pov_finishes = {
    "Dull", "F_MetalA", "F_MetalB", "F_MetalC", "F_MetalD", "F_MetalE", "Metal",
    "Metallic_Finish", "Phong_Dull", "Phong_Glossy", "Phong_Shiny", "Plastic", "Shiny", "SilverFinish",
};

namespace {

constexpr int LONE_PAIR_TYPE = 20;
// Larger than any coordinate expected, so the first atom replaces every side of the box.
constexpr float BOX_START = 9999999.0f;
// Keeps the camera from moving too close to a small molecule.
constexpr float MIN_VIEW_DISTANCE = 30.0f;

// Index of a colour by its name without the trailing blank.
int colour_index(const char* name)
{
    const size_t n = std::strlen(name);
    for (int i = 0; i < POV_NCOLOURS; ++i) {
        const char* c = pov_colours[i].name;
        // Equal first characters are not enough: the name must end there, or end after one blank.
        // "Gray60" finds "Gray60 ", but "Blue" does not stop at "BlueViolet" and "Orange" does not
        // match "OrangeRed".
        if (std::strncmp(c, name, n) == 0 && (c[n] == '\0' || (c[n] == ' ' && c[n + 1] == '\0')))
            return i;
    }
    // A misspelt name stops a debug build; with asserts off it turns white.
    assert(false && "unknown POV-Ray colour");
    return POVCOL_WHITE;
}

// k is used unchecked, so callers must keep it below POV_NENTRIES. The name is looked up once here
// and kept as an index into pov_colours.
void set_entry(int k, const char* colour, int finish)
{
    povset.povent[k].colour = colour_index(colour);
    povset.povent[k].finish = finish;
}

// Entries are indexed by atomic number. The silver fill has to come first, since the lines after
// it overwrite single elements: 6 ends as cyan plastic, while 26 keeps the silver metal look.
void set_element_defaults()
{
    for (int k = 0; k < POV_NENTRIES; ++k)
        set_entry(k, "Silver", POVFIN_METALLIC);
    for (int k : {0, 1, 2})
        set_entry(k, "Gray60", POVFIN_PLASTIC);
    set_entry(5, "Green", POVFIN_PLASTIC);
    set_entry(6, "Cyan", POVFIN_PLASTIC);
    set_entry(7, "MediumBlue", POVFIN_PLASTIC);
    set_entry(8, "Red", POVFIN_PLASTIC);
    set_entry(9, "Turquoise", POVFIN_PLASTIC);
    for (int k = 10; k <= 13; ++k)
        set_entry(k, "Silver", POVFIN_PLASTIC);
    set_entry(14, "Pink", POVFIN_PLASTIC);
    set_entry(15, "Pink", POVFIN_PLASTIC);
    set_entry(16, "Yellow", POVFIN_PLASTIC);
    set_entry(17, "ForestGreen", POVFIN_PLASTIC);
    set_entry(35, "Brown", POVFIN_PLASTIC);
    set_entry(53, "DarkPurple", POVFIN_PLASTIC);
}

// Entries are indexed by substructure key, where key 1 stands for atoms in no substructure and is
// blue, key 2 green and key 3 red. The list needs a name for each key from 0 to POV_NSUBKEYS; a
// shorter one would leave null pointers that colour_index passes to strlen.
void set_substructure_defaults()
{
    static const char* const names[POV_NSUBKEYS + 1] = {
        "Blue", "Blue", "Green", "Red", "Gray60", "Yellow", "Cyan", "MediumBlue", "Violet",
        "Turquoise", "Pink", "Yellow", "ForestGreen", "Brown", "DarkPurple", "Gray85",
        "Light_Purple", "LightBlue", "LightSteelBlue", "Magenta", "MediumBlue", "NavyBlue",
        "Orange", "RichBlue", "Scarlet", "SkyBlue", "SpringGreen", "Gray10", "Gray20", "Gray30",
        "Gray40", "Gray50", "Gray70",
    };
    for (int k = 0; k <= POV_NSUBKEYS; ++k)
        set_entry(k, names[k], POVFIN_PLASTIC);
}

// Lone pairs are never exported. They are known by their QFX type, which
// stays valid when another force field's column is active (a type 20 there
// may be an ordinary atom, e.g. a four-ring carbon of MMFF94).
bool left_out(int i) { return is_lone_pair(i) || (atoms[i].type == LONE_PAIR_TYPE && atoms[i].atnum == 0); }

// The element tables count from 0, so atomic number 6 asks for index 5.
const char* symbol_of(int i) { return element_symbol(atoms[i].atnum - 1); }

// Colour and finish names of an element or key; atoms beyond the records
// (atomic number above 86) take the metal look of the heavy elements.
const char* colour_name(int key)
{
    // The stored colour indexes pov_colours directly and must lie within it. The returned name
    // keeps its trailing blank, if it has one, and so reaches the scene that way.
    const PovEntry* e = povray_entry(key);
    return pov_colours[e != nullptr ? e->colour : colour_index("Silver")].name;
}
const char* finish_name(int key)
{
    // Same fallback as for the colour, so both halves of a heavy element's look agree.
    const PovEntry* e = povray_entry(key);
    return pov_finishes[e != nullptr ? e->finish : POVFIN_METALLIC];
}

// Texture of an atom: Texture_<symbol>, or Texture_<key> by substructure.
void texture_name(int i, bool by_sub, char* out, size_t size)
{
    // Must give the same names as write_declarations, since POV-Ray stops at an undeclared
    // identifier. Symbol C gives Texture_C and key 3 gives Texture_3.
    if (by_sub)
        std::snprintf(out, size, "Texture_%d", pov_substructure_key(i));
    else
        std::snprintf(out, size, "Texture_%s", symbol_of(i));
}

// Writes one texture declaration. The transmitted form adds povset.transmit to the pigment, where
// 0 is opaque and 1 lets all light through; the default 0.5 lets half through.
void write_texture(FILE* f, const char* name, int key, bool transmitted)
{
    std::fprintf(f, "#declare %s        = texture {\n", name);
    if (transmitted)
        std::fprintf(f, "                            pigment {color %s transmit  %4.3f}\n", colour_name(key),
                     povset.transmit);
    else
        std::fprintf(f, "                            pigment {color %s}\n", colour_name(key));
    std::fprintf(f, "                            finish { %s } }\n", finish_name(key));
}

// Writes the opaque texture for a key and, for blob scenes, the see-through one whose name ends in
// b. Callers guard against writing a key twice through tex_done.
void write_substructure_texture(FILE* f, int key)
{
    char name[32];
    std::snprintf(name, sizeof name, "Texture_%d", key);
    write_texture(f, name, key, false);
    // Blob components refer to a transmitted variant of each texture.
    if (povset.blob) {
        std::snprintf(name, sizeof name, "Texture_%db", key);
        write_texture(f, name, key, true);
    }
    std::fprintf(f, " \n");
}

// Walks the atoms once and declares each texture and radius at its first use. By element, both go
// out together when the element is new. By substructure, textures follow the keys while radii
// still follow the elements, so the two are tracked apart.
void write_declarations(FILE* f, bool by_sub)
{
    // Separate from povent because that array stops at POV_NENTRIES and heavier elements must be
    // declared just once too.
    std::array<char, NELEMENTS + 2> radius_done{};
    // Flags left by an earlier export would suppress declarations in this one.
    for (PovEntry& e : povset.povent)
        e.radius_done = e.tex_done = 0;
    for (int i = 1; i <= natom; ++i) {
        if (left_out(i))
            continue;
        const int z = atoms[i].atnum;
        // Atomic numbers outside 0 to NELEMENTS get no declaration, which also keeps the index
        // inside radius_done.
        const bool new_element = z >= 0 && z <= NELEMENTS && !radius_done[z];
        const char* sym = symbol_of(i);
        if (!by_sub) {
            if (new_element) {
                char name[32];
                std::snprintf(name, sizeof name, "Texture_%s", sym);
                write_texture(f, name, z, false);
                // By element the transmitted variant is written in every style, though only blob
                // components refer to it.
                std::snprintf(name, sizeof name, "Texture_%sb", sym);
                write_texture(f, name, z, true);
                std::fprintf(f, "#declare    Radius_%s      = %5.3f;\n", sym, element_vdw_radius(z - 1));
                std::fprintf(f, " \n");
            }
        } else {
            // Key 1 is written at the first exported atom, whatever that atom's own key is, so
            // Texture_1 exists for atoms in no substructure.
            if (povset.povent[1].tex_done == 0) {
                write_substructure_texture(f, 1);
                povset.povent[1].tex_done = 1;
            }
            // Two atoms of one element in different substructures share one radius, so this test
            // is on the element and not on the key.
            if (new_element)
                std::fprintf(f, "#declare    Radius_%s      = %5.3f;\n", sym, element_vdw_radius(z - 1));
            const int key = pov_substructure_key(i);
            if (key > 1 && povset.povent[key].tex_done == 0) {
                write_substructure_texture(f, key);
                povset.povent[key].tex_done = 1;
            }
        }
        // Marked only after both branches have had their use of new_element.
        if (new_element) {
            radius_done[z] = 1;
            // povent covers fewer elements than radius_done, so the heavy ones are recorded in the
            // local array alone.
            if (z < POV_NENTRIES)
                povset.povent[z].radius_done = 1;
        }
    }
}

struct SceneBox {
    float xmin, xmax, ymin, ymax, zmin, zmax;
};

// Extent of the atoms' spheres, lone pairs included.
SceneBox scene_box()
{
    // In a stick scene the atoms are no larger than the bonds, so the box is taken through their
    // centres alone. A blob scene uses full radii even when stick is set too.
    const bool thin = povset.stick && !povset.blob;
    const float R = thin ? 0.0f : povset.atomfactor;
    // Starts inside out. With no atoms the extents come out negative, and write_povray_stream then
    // falls back to its smallest view distance.
    SceneBox b{BOX_START, -BOX_START, BOX_START, -BOX_START, BOX_START, -BOX_START};
    for (int i = 1; i <= natom; ++i) {
        // A van der Waals radius of 1.7 with atomfactor 1.0 reaches 1.7 to each side of the atom.
        const float r = R * static_cast<float>(element_vdw_radius(atoms[i].atnum - 1));
        const float x = static_cast<float>(atoms[i].x), y = static_cast<float>(atoms[i].y),
                    z = static_cast<float>(atoms[i].z);
        if (x - r < b.xmin) b.xmin = x - r;
        if (x + r > b.xmax) b.xmax = x + r;
        if (y - r < b.ymin) b.ymin = y - r;
        if (y + r > b.ymax) b.ymax = y + r;
        if (z - r < b.zmin) b.zmin = z - r;
        if (z + r > b.zmax) b.zmax = z + r;
    }
    return b;
}

// close_brace ends the sphere block the caller left open. write_object_sphere passes false because
// its sphere is already closed and the object block is not.
void write_translate(FILE* f, double x, double y, double z, bool close_brace)
{
    std::fprintf(f, "               translate <     %10.5f,%10.5f,%10.5f >%s\n", x, y, z, close_brace ? "}" : "");
}

// The sphere is made at the origin, scaled there and then moved. POV-Ray applies transformations
// in the order written, so a translate before the scale would shrink the atom's position as well.
void write_object_sphere(FILE* f, int i, const char* radius, const char* texture, const char* scale)
{
    std::fprintf(f, "   object {\n");
    std::fprintf(f, "          sphere  { < 0.0, 0.0, 0.0 >, %s }\n", radius);
    std::fprintf(f, "               texture   { %s }\n", texture);
    std::fprintf(f, "               scale     <     %s >\n", scale);
    write_translate(f, atoms[i].x, atoms[i].y, atoms[i].z, false);
    std::fprintf(f, "   }\n");
    std::fprintf(f, "\n");
}

// Multiplies the radius given in the sphere line: 1.7 is drawn as about 1.32.
constexpr const char* SCALE_SPHERE = "0.7782,    0.7782,    0.7782";
// Leaves the radius as written, so a Bond_Radius sphere is exactly as thick as the cylinders it
// joins.
constexpr const char* SCALE_ONE = "1.0,    1.0,    1.0";

// Writes one atom in the style that is on. cpk and ballstick are tested before blob, and whatever
// remains is drawn as stick. The caller must have ruled out lone pairs, whose textures and radii
// are not declared.
void write_atom(FILE* f, int i, bool by_sub)
{
    const char* sym = symbol_of(i);
    const int key = pov_substructure_key(i);
    char texture[32];
    texture_name(i, by_sub, texture, sizeof texture);
    char radius[48];
    std::snprintf(radius, sizeof radius, "Radius_%s *Radius_Scale", sym);
    if (povset.cpk || povset.ballstick) {
        write_object_sphere(f, i, radius, texture, SCALE_SPHERE);
    } else if (povset.blob) {
        // Both branches describe the same component and differ only in the blanks of the text. The
        // third value is the component's strength in the blob.
        if (!by_sub || key == 1)
            std::fprintf(f, "          sphere  { < 0.0, 0.0, 0.0 >, Radius_%s *Radius_Scale, StrengthVal* Radius_%s\n",
                         sym, sym);
        else
            std::fprintf(f, "          sphere  { < 0.0, 0.0, 0.0 >, Radius_%s *Radius_Scale, StrengthVal*Radius_%s \n",
                         sym, sym);
        // Elements and keys above 1 use the see-through variant, while atoms in no substructure
        // take the opaque Texture_1.
        if (!by_sub)
            std::fprintf(f, "               texture   { Texture_%sb }\n", sym);
        else if (key > 1)
            std::fprintf(f, "               texture   { Texture_%db }\n", key);
        else
            std::fprintf(f, "               texture   { Texture_1 }\n");
        std::fprintf(f, "               scale     <     %s >\n", SCALE_SPHERE);
        // A blob component is a bare sphere with no object block round it, so the translate line
        // has to close the brace.
        write_translate(f, atoms[i].x, atoms[i].y, atoms[i].z, true);
        std::fprintf(f, "\n");
    } else if (!by_sub) {
        // A sphere of bond thickness fills the gap where the cylinders of neighbouring bonds meet
        // at an angle.
        write_object_sphere(f, i, "Bond_Radius", texture, SCALE_ONE);
    } else if (key > 1) {
        // In this colouring the joint follows the element's size instead of Bond_Radius.
        // Radius_Scale is a tenth of atomfactor in a stick scene, so a radius of 1.7 is drawn as
        // 1.7 * 0.1 * 0.7782, about 0.13.
        std::fprintf(f, "          sphere  { < 0.0, 0.0, 0.0 >, Radius_%s *Radius_Scale \n", sym);
        std::fprintf(f, "               texture   { Texture_%d }\n", key);
        std::fprintf(f, "               scale     <     %s >\n", SCALE_SPHERE);
        write_translate(f, atoms[i].x, atoms[i].y, atoms[i].z, true);
        std::fprintf(f, "\n");
    } else {
        write_object_sphere(f, i, radius, "Texture_1", SCALE_SPHERE);
    }
}

// One end of the bond up to its midpoint, so that each half can wear the texture of its own atom.
void write_half_bond(FILE* f, double x1, double y1, double z1, double x2, double y2, double z2, const char* texture)
{
    std::fprintf(f, "     cylinder {<    %10.5f,%10.5f,%10.5f >\n", x1, y1, z1);
    std::fprintf(f, "               <    %10.5f,%10.5f,%10.5f > Bond_Radius\n", x2, y2, z2);
    std::fprintf(f, "              texture   { %s } }\n", texture);
}

// Writes the whole molecule as one union, so the turns and shifts at the end move atoms, bonds and
// blob together. copy is 0 for a single picture and 1 or 2 for the halves of a stereo pair;
// xextent matters only for the pair.
void write_molecule(FILE* f, bool by_sub, int copy, float xextent)
{
    std::fprintf(f, "union {\n");
    std::fprintf(f, "\n");
    // Opens the blob inside the union; every sphere up to its closing brace melts into one
    // surface.
    if (povset.blob) {
        std::fprintf(f, "blob {\n");
        std::fprintf(f, "threshold 0.35\n");
        std::fprintf(f, "// threshold (0.0 < threshold <= StrengthVal) surface falloff threshold #\n");
        std::fprintf(f, "// use 0.01 for CPK\n");
    }
    for (int i = 1; i <= natom; ++i)
        if (!left_out(i))
            write_atom(f, i, by_sub);
    // Closed before the bonds and joint spheres, which must stay solid shapes and not become blob
    // components.
    if (povset.blob)
        std::fprintf(f, "}\n");
    if (povset.ballstick || povset.stick) {
        // Stops at the size of the bond list even if nbond is larger.
        for (int k = 0; k < nbond && k < MAXBOND; ++k) {
            const int a = bondlist.ia[k], b = bondlist.ib[k];
            // Atom numbers count from 1. Bonds to lone pairs are dropped because no texture was
            // declared for such an atom.
            if (a < 1 || a > natom || b < 1 || b > natom || left_out(a) || left_out(b))
                continue;
            const Atom& A = atoms[a];
            const Atom& B = atoms[b];
            // The colours change halfway: ends at x = 1.0 and 2.5 meet at 1.75.
            const double mx = (A.x + B.x) / 2.0, my = (A.y + B.y) / 2.0, mz = (A.z + B.z) / 2.0;
            char ta[32], tb[32];
            texture_name(a, by_sub, ta, sizeof ta);
            texture_name(b, by_sub, tb, sizeof tb);
            write_half_bond(f, A.x, A.y, A.z, mx, my, mz, ta);
            write_half_bond(f, mx, my, mz, B.x, B.y, B.z, tb);
            std::fprintf(f, "\n");
        }
    }
    if (povset.blob) {
        // The joint spheres take the atom's opaque texture of the scene's colouring.
        for (int i = 1; i <= natom; ++i) {
            if (left_out(i))
                continue;
            char texture[32];
            texture_name(i, by_sub, texture, sizeof texture);
            write_object_sphere(f, i, "Bond_Radius", texture, SCALE_ONE);
        }
    }
    // Turns by zero leave the molecule as it is.
    std::fprintf(f, "  rotate    <     0.0000,    0.0000,   0.0000 >\n");
    std::fprintf(f, "  rotate    <     0.0000,    0.0000,   0.0000 >\n");
    std::fprintf(f, "  rotate    <     0.0000,    0.0000,    0.0000 >\n");
    // Each branch closes the union opened at the top, so a new copy number must do the same.
    if (copy == 0) {
        std::fprintf(f, "  translate <     0.0000,    0.0000,    0.0000 >\n");
        std::fprintf(f, "}\n");
    } else if (copy == 1) {
        // The copy is turned about the y axis first and shifted afterwards; the other order would
        // swing it round the scene's origin.
        std::fprintf(f, "  rotate    <     0.0000,    8.0000,    0.0000 >\n");
        // The minus sign is part of the text, so xextent must not be negative. Extent 10 gives a
        // shift of -6, and 6 for the second copy, which leaves a gap of about 2 between the two.
        std::fprintf(f, "  translate <     -%f,    0.0000,    0.0000 >\n", 0.6f * xextent);
        std::fprintf(f, "   }\n");
    } else {
        std::fprintf(f, "  rotate    <     0.0000,   -8.0000,    0.0000 >\n");
        std::fprintf(f, "  translate <     %f,    0.0000,    0.0000 >\n", 0.6f * xextent);
        std::fprintf(f, "   }\n");
    }
}

} // namespace

// The lowest set bit decides, so an atom in several substructures takes the first. Bits 2 and 3
// set give key 3. Bit 0 is not looked at, and an atom with no higher bit gets key 1.
int pov_substructure_key(int atom)
{
    assert(atom >= 1 && atom < MAXATOM);
    for (int b = 1; b <= 31; ++b)
        if (atoms[atom].substr & (1u << b))
            return b + 1;
    return 1;
}

bool pov_colour_by_substructure() { return labelmode == LBL_COLSUB; }

// Null for a key outside the records; colour_name and finish_name rely on that to fall back to the
// metal look.
PovEntry* povray_entry(int key)
{
    if (key < 0 || key >= POV_NENTRIES)
        return nullptr;
    return &povset.povent[key];
}

// Picks the CPK style and refills the colour entries for the colouring in force at the time of the
// call. Both colourings share povent, so after a change of label mode the entries still hold the
// looks of the other one until this runs again.
void set_povray_defaults()
{
    povset.blob = 0;
    povset.cpk = 1;
    povset.ballstick = 0;
    povset.stick = 0;
    povset.bkgcolour = POVCOL_BLUE;
    povset.stereo = 0;
    povset.floor = 1;
    povset.bondradius = 0.08f;
    povset.atomfactor = 1.0f;
    povset.transmit = 0.5f;
    for (PovEntry& e : povset.povent)
        e.radius_done = e.tex_done = 0;
    if (pov_colour_by_substructure())
        set_substructure_defaults();
    else
        set_element_defaults();
}

// Collects the keys the settings list has to show, in order of first appearance: atomic numbers 6,
// 1, 1, 8 give 6, 1, 8. Also records them in povset as a side effect, so a call changes the
// settings.
std::vector<int> povray_list_keys()
{
    const bool by_sub = pov_colour_by_substructure();
    std::vector<int> keys;
    for (int i = 1; i <= natom; ++i) {
        if (left_out(i))
            continue;
        const int key = by_sub ? pov_substructure_key(i) : atoms[i].atnum;
        bool seen = false;
        for (int k : keys)
            seen = seen || k == key;
        if (!seen)
            keys.push_back(key);
    }
    // rowkey is indexed by list row and not by key. Rows past POV_NENTRIES are returned but not
    // recorded, and records beyond the present rows keep their old values.
    for (size_t r = 0; r < keys.size() && r < static_cast<size_t>(POV_NENTRIES); ++r)
        povset.povent[r].rowkey = keys[r];
    return keys;
}

// Label for a key from povray_list_keys. It reads the label mode again, so the mode must not
// change between the two calls. Text longer than size is cut off.
void povray_row_text(int key, char* text, int size)
{
    if (pov_colour_by_substructure())
        std::snprintf(text, static_cast<size_t>(size), "SS%d", key);
    else
        std::snprintf(text, static_cast<size_t>(size), "%s", element_symbol(key - 1));
}

// Writes the scene to an open stream and leaves closing it to the caller. Everything is taken from
// povset and the atoms as they stand, with no change to the coordinates.
void write_povray_stream(FILE* f)
{
    const bool by_sub = pov_colour_by_substructure();
    std::fprintf(f, "/*\n");
    std::fprintf(f, "    POV-Ray Scene Description File written by\n");
    std::fprintf(f, "           VORANEX \n");
    std::fprintf(f, "*/ \n");
    std::fprintf(f, "#include \"colors.inc\"\n");
    std::fprintf(f, "#include \"textures.inc\"\n");
    std::fprintf(f, "#include \"metals.inc\"\n");
    // Has to precede the textures, since the default entries of light elements name this finish.
    std::fprintf(f, "#declare Plastic       = finish { phong 0.4 phong_size 40  }\n");

    write_declarations(f, by_sub);

    const bool thin = povset.stick && !povset.blob;
    std::fprintf(f, " \n");
    std::fprintf(f, "#declare Bond_Radius      = %5.3f;\n", povset.bondradius);
    // Stick scenes shrink the atoms to a tenth, so atomfactor 1.0 is written as 0.100. The test
    // for thin must agree with the one in scene_box.
    std::fprintf(f, "#declare Radius_Scale     = %5.3f;\n", thin ? povset.atomfactor * 0.1f : povset.atomfactor);
    std::fprintf(f, "#declare Bond_Truncate    = 0;\n");

    const SceneBox b = scene_box();
    // Four times the width, or eight for a stereo pair, whose copies stand side by side. A box of
    // 10 by 6 by 4 gives 40, 24 and 16, so the distance is 40, or 80 in stereo.
    const float w = (povset.stereo ? 8.0f : 4.0f) * (b.xmax - b.xmin);
    const float h = 4.0f * (b.ymax - b.ymin);
    const float d = 4.0f * (b.zmax - b.zmin);
    float dist = w;
    if (h > dist) dist = h;
    if (d > dist) dist = d;
    // A molecule 5 wide asks for 20 and gets 30.
    if (dist < MIN_VIEW_DISTANCE) dist = MIN_VIEW_DISTANCE;
    std::fprintf(f, "#declare View_Distance    = %8.2f;\n", dist);
    std::fprintf(f, " \n");

    std::fprintf(f, "global_settings { assumed_gamma 2.2 ambient_light rgb < 1, 1, 1 > }\n");
    std::fprintf(f, "camera {\n");
    // The camera stands on the z axis and looks at the origin. Nothing here moves the atoms there,
    // so the structure has to lie round the origin already.
    std::fprintf(f, "        location < 0.0 , 0.0 , View_Distance >\n");
    std::fprintf(f, "        angle     20.0\n");
    std::fprintf(f, "        up       < 0.0 , 1.0 , 0.0 >\n");
    // POV-Ray's axes are left-handed by default. The negative x makes them right-handed, so from
    // this side positive x shows on the right and the molecule is not mirrored.
    std::fprintf(f, "        right    <-1.33, 0.0 , 0.0 >\n");
    std::fprintf(f, "        look_at  < 0.0 , 0.0 , 0.0 >\n");
    std::fprintf(f, "       }\n");
    // An index outside the colour list falls back to blue instead of reading past the table.
    const int bkg = povset.bkgcolour >= 0 && povset.bkgcolour < POV_NCOLOURS ? povset.bkgcolour : POVCOL_BLUE;
    std::fprintf(f, "background { color %s }\n", pov_colours[bkg].name);

    std::fprintf(f, "light_source { < 0.0,   0.0, 100.0 >\n");
    std::fprintf(f, "      color red 1.0 green 1.0 blue 1.0 }\n");
    std::fprintf(f, "light_source { < 100.0, 100.0,   0.0 >\n");
    std::fprintf(f, "      color red 1.5 green 1.5 blue 1.5 }\n");
    // Blob scenes get a third light from straight above.
    if (povset.blob) {
        std::fprintf(f, "light_source { < 0.0, 100.0,   0.0 >\n");
        std::fprintf(f, "      color red 1.5 green 1.5 blue 1.5 }\n");
    }
    std::fprintf(f, " \n");

    if (povset.floor) {
        std::fprintf(f, "plane {\n");
        // The floor lies half a unit below the lowest sphere: ymin -3.2 gives -3.700. In stick
        // scenes ymin is the lowest atom centre.
        std::fprintf(f, "   y, %6.3f\n", b.ymin - 0.5f);
        std::fprintf(f, "   pigment { White}\n");
        std::fprintf(f, "   normal { average normal_map { [gradient x ] } }\n");
        std::fprintf(f, "}\n");
        std::fprintf(f, " \n");
    }

    if (povset.blob) {
        std::fprintf(f, " \n");
        std::fprintf(f, "// create a smooth blobby shape\n");
        // write_atom names StrengthVal in each blob component, so it has to be declared before the
        // molecule.
        std::fprintf(f, "#declare StrengthVal = 1.0; // (+ or -) strength of component's radiating density\n");
        std::fprintf(f, " \n");
    }
    std::fprintf(f, " \n");

    // Stereo writes the whole molecule twice, and both copies get the same width so that their
    // shifts mirror each other.
    if (povset.stereo) {
        write_molecule(f, by_sub, 1, b.xmax - b.xmin);
        write_molecule(f, by_sub, 2, b.xmax - b.xmin);
    } else {
        write_molecule(f, by_sub, 0, 0.0f);
    }
}

// Returns 1 when the file was saved and 0 after showing a message. The outcome rests on commit(),
// so write_povray_stream does not have to check each print.
int write_povray()
{
    SaveFile f(outdir, outname, false);
    // A file that cannot be created is reported, not fatal: the structure
    // in memory must survive a bad export name.
    if (!f) {
        char msg[2 * FILE_NAME_CHARS + 64];
        std::snprintf(msg, sizeof msg, "Cannot create the POV-Ray file %s", f.path().c_str());
        show_error(msg, "POVRAY");
        return 0;
    }
    write_povray_stream(f.get());
    // Until this succeeds the export does not count as saved. The message adds the system's
    // reason, taken from the file's error number.
    if (!f.commit()) {
        char msg[2 * FILE_NAME_CHARS + 160];
        std::snprintf(msg, sizeof msg, "Error writing the POV-Ray file %s (%s). The file was not saved.",
                      f.path().c_str(), std::strerror(f.error()));
        show_error(msg, "POVRAY");
        return 0;
    }
    return 1;
}
